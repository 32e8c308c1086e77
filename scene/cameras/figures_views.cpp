/*
 * Keeps named view states in ordered lists, streams them and passes their changes on as events.
 * CView owns one state and turns its change callback into events; CViews listens to the views it
 * holds and reports to its own listeners. CCameras adds a current view, forwards changes of that
 * view alone and holds them back while an update is open. Reading takes two steps: read fills the
 * list without telling list listeners, then afterRead settles the current view and announces the
 * result.
 */
#include "scene/cameras/figures_views.h"

#include <algorithm>
#include <utility>

#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "core/base/list.h"
#include "core/stream/versions.h"

namespace quorix {

namespace {

// The least a stored view takes: its factory name, the length of its name, and the view state's
// class name and own fields (the observer record inside comes on top).
constexpr std::int64_t kMinViewRecordSize = (4 + 4) + 4 + (4 + 9) + 173;

// The pattern must contain %d: without it find gives npos and replace throws.
std::string ViewName(std::int32_t number) {
  std::string name(ViewNamePattern);
  name.replace(name.find("%d"), 2, std::to_string(number));
  return name;
}

}  // namespace

// ---- CView --------------------------------------------------------------------------------------

CView::CView(std::string name, INView* templ) : _info(MakeOwned<TViewInfo>()), _name(std::move(name)) {
  // A template without INViewEx leaves the fresh default state in place. The callback is hooked
  // after the copy, so filling the state raises no event.
  if (const IPtr<INViewEx> source = QueryViewEx(templ)) {
    _info->assign(*source->getViewInfo(), true);
    _info->update();
  }
  hookViewInfo();
}

// The callback captures this, so it is removed before the view goes.
CView::~CView() {
  _info->setOnChange(nullptr);
  DisconnectEventSource(this);
}

// The callback sits on the state object, not on the view, so it has to be hooked again whenever
// _info is replaced, as read does.
void CView::hookViewInfo() {
  _info->setOnChange([this](TViewInfo&) {
    for (const IPtr<IViewEvents>& target : EventTargets<IViewEvents>(this)) target->viewChanged(this);
  });
}

// Takes the name and then the state, the order write uses. If creating the state throws, the old
// state stays but the name is already the new one.
void CView::read(IClassReader& reader) {
  _name = reader.readWideString();
  // The view keeps a view state whatever happens: the one read replaces it once it is whole.
  TStreamablePtr<TViewInfo> info = reader.createObjectAs<TViewInfo>();
  _info = std::move(info);
  hookViewInfo();
}

void CView::write(IClassWriter& writer) {
  writer.writeWideString(_name);
  writer.writeVersionInfo(_info.get());
}

float2 CView::getProjectionRect() {
  const TProjection& p = *_info->projection;
  return {p.Umax - p.Umin, p.Vmax - p.Vmin};
}

// An unchanged name sends no event.
void CView::setName(std::string_view name) {
  if (name == _name) return;
  _name = name;
  for (const IPtr<IViewEvents>& target : EventTargets<IViewEvents>(this)) target->viewRenamed(this);
}

// ---- CViews -------------------------------------------------------------------------------------

CViews::~CViews() {
  // Views can outlive the list through other references, so their connections to it are cut first.
  dropViews();
  DisconnectEventSource(this);
}

bool CViews::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IViewEvents>(this, iid, obj) || AnswerFace<IFixable>(this, iid, obj) ||
         AnswerFace<IStreamableEx>(this, iid, obj) || AnswerFace<IStreamable>(this, iid, obj) ||
         AnswerFace<INViews>(this, iid, obj) || TSafeInterfacedObject::getInterface(iid, obj);
}

IPtr<IIterator<INView>> CViews::getEnumerator() {
  return make<CListIterator<INView>>(IPtr<IIterable<INView>>(this));
}

IPtr<INView> CViews::getItem(std::int32_t index) {
  if (index < 0 || index >= getCount()) throw ERangeError();
  return _views[static_cast<std::size_t>(index)];
}

// Compares by identity, not by name. Null and unknown views give -1, which insertView turns into
// position 0.
std::int32_t CViews::indexOf(INView* view) const {
  if (!view) return -1;
  const auto found = std::find(_views.begin(), _views.end(), IPtr<INView>(view));
  return found == _views.end() ? -1 : static_cast<std::int32_t>(found - _views.begin());
}

// Starts at the count plus one and goes up until a name is unused. With views 2 and 3 left it
// tries 3, finds it taken and returns the name for 4.
std::string CViews::freeName() const {
  for (auto n = static_cast<std::int32_t>(_views.size()) + 1;; ++n) {
    std::string name = ViewName(n);
    if (std::none_of(_views.begin(), _views.end(),
                     [&](const IPtr<INView>& v) { return v->getName() == name; }))
      return name;
  }
}

// The new view goes right after its template, or to the front when the template is null or not in
// the list. Listeners are told after the insertion, so the index they get is already valid.
IPtr<INView> CViews::insertView(INView* templ) {
  const IPtr<INView> view = make<CView>(freeName(), templ);
  ConnectEvents(view.get(), this, "view -> views");
  const std::int32_t index = indexOf(templ) + 1;
  _views.insert(_views.begin() + index, view);
  for (const IPtr<IViewListEvents>& target : EventTargets<IViewListEvents>(this))
    target->viewAdded(this, index);
  return view;
}

IPtr<INView> CViews::add(INView* templ) {
  return insertView(templ);
}

// The index is not checked here; callers get it from indexOf. The local pointer keeps the view
// alive after the erase for the disconnect, and listeners receive the position it used to have.
void CViews::deleteView(std::int32_t index) {
  const IPtr<INView> view = _views[static_cast<std::size_t>(index)];
  _views.erase(_views.begin() + index);
  DisconnectEvents(view.get(), this);
  for (const IPtr<IViewListEvents>& target : EventTargets<IViewListEvents>(this))
    target->viewRemoved(this, index);
}

void CViews::remove(INView* view) {
  if (const std::int32_t index = indexOf(view); index >= 0) deleteView(index);
}

// Sends no events; clear and the reading path announce one reset for the whole list instead.
void CViews::dropViews() {
  for (const IPtr<INView>& view : _views) DisconnectEvents(view.get(), this);
  _views.clear();
}

void CViews::sendViewsReset() {
  for (const IPtr<IViewListEvents>& target : EventTargets<IViewListEvents>(this)) target->viewsReset(this);
}

void CViews::clear() {
  dropViews();
  sendViewsReset();
}

void CViews::viewChanged(INView* view) {
  for (const IPtr<IViewChangeEvents>& target : EventTargets<IViewChangeEvents>(this))
    target->viewChanged(view);
}

void CViews::viewRenamed(INView* view) {
  const std::int32_t index = indexOf(view);
  for (const IPtr<IViewListEvents>& target : EventTargets<IViewListEvents>(this))
    target->viewRenamed(this, index);
}

void CViews::read(IClassReader& reader) {
  dropViews();
  const std::int32_t count = reader.readCount(kMinViewRecordSize);
  for (std::int32_t i = 0; i < count; ++i) {
    const IPtr<IInterface> record = reader.readNewInterface(nullptr);
    const IPtr<INView> view = query<INView>(record.get());
    // A record that is not a view ends the read with an exception; the views read before it remain
    // in the list.
    if (!view) throw EInvalidCast();
    ConnectEvents(view.get(), this, "view -> views");
    _views.push_back(view);
  }
  // Listeners hear of the new list in afterRead, not here.
  reader.addFixable(this);
}

void CViews::write(IClassWriter& writer) {
  writer.writeInteger(getCount());
  for (const IPtr<INView>& view : _views) writer.writeNewInterface(view.get());
}

void CViews::afterRead(IClassReader&) {
  sendViewsReset();
}

// ---- CCameras -----------------------------------------------------------------------------------

CCameras::CCameras() {
  // Set directly, so there is a current view from the start and no currentChanged event.
  _current = insertView(nullptr);
}

bool CCameras::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<INCameras>(this, iid, obj) || AnswerFace<IStructureUpdate>(this, iid, obj) ||
         CViews::getInterface(iid, obj);
}

// The new view is stored before the event, so listeners already see it as current, while the local
// pointer keeps the previous one alive during the calls. Membership in the list is not checked.
void CCameras::setCurrent(INView* view) {
  if (view == _current.get()) return;
  const IPtr<INView> previous = std::exchange(_current, IPtr<INView>(view));
  for (const IPtr<ICameraEvents>& target : EventTargets<ICameraEvents>(this))
    target->currentChanged(this, previous.get());
}

IPtr<INView> CCameras::add(INView* templ) {
  const IPtr<INView> view = CViews::add(templ);
  setCurrent(view.get());
  return view;
}

// The view that moves into the freed position becomes current, or the last one if the end was
// removed: of three views, removing index 2 selects min(2, 1) = 1. An emptied list first gets a
// default view, so the selection has something to name.
void CCameras::remove(INView* view) {
  const std::int32_t index = indexOf(view);
  if (index < 0) return;
  deleteView(index);
  if (_views.empty()) insertView(nullptr);
  setCurrent(_views[static_cast<std::size_t>(std::min(index, getCount() - 1))].get());
}

// Between the two calls the list is empty and _current still holds a dropped view; add then
// supplies a default view and makes it current.
void CCameras::clear() {
  CViews::clear();
  add(nullptr);
}

void CCameras::sendViewChanged(INView* view) {
  for (const IPtr<IViewChangeEvents>& target : EventTargets<IViewChangeEvents>(this))
    target->viewChanged(view);
}

// While locked, changes only set a flag, so a series of them ends in one event.
void CCameras::viewChanged(INView* view) {
  if (view != _current.get()) return;
  if (_lock.locked())
    _changed = true;
  else
    sendViewChanged(view);
}

void CCameras::beginUpdate() {
  _lock.lock();
}

// The flag is cleared only when unlock returns true. The event names the view that is current at
// that moment, even if another one was changed.
void CCameras::endUpdate() {
  if (_lock.unlock() && std::exchange(_changed, false)) sendViewChanged(_current.get());
}

void CCameras::read(IClassReader& reader) {
  // The current camera is one of the views being dropped; it is nil until the stored index or the
  // fix-up names one.
  _current = nullptr;
  CViews::read(reader);
  // Streams below Version540 carry no index. As with an index out of range, _current then stays
  // null and afterRead picks the first view.
  if (IsAtLeast<Version540>(reader)) {
    const std::int32_t index = reader.readInteger();
    if (index >= 0 && index < getCount()) _current = _views[static_cast<std::size_t>(index)];
  }
}

void CCameras::write(IClassWriter& writer) {
  CViews::write(writer);
  // Must use the same version test as read, or the fields after it would shift.
  if (IsAtLeast<Version540>(writer)) writer.writeInteger(getCurrentIndex());
}

// The reset goes out first, when _current may still be null. Then an empty list gets a default
// view, or a missing current becomes the first one, and currentChanged follows with no previous
// view.
void CCameras::afterRead(IClassReader& reader) {
  CViews::afterRead(reader);
  if (_views.empty())
    _current = insertView(nullptr);
  else if (!_current)
    _current = _views.front();
  for (const IPtr<ICameraEvents>& target : EventTargets<ICameraEvents>(this))
    target->currentChanged(this, nullptr);
}

IPtr<INCameras> CreateCameras() {
  return make<CCameras>();
}

// ---- The factory --------------------------------------------------------------------------------

IPtr<IInterface> ViewFactory(IInterface*) {
  // Starts with an empty name and a default state; CView::read replaces both.
  return IPtr<INView>(make<CView>(std::string(), nullptr));
}

void RegisterViewFactory() {
  GetClassFactoryRegistry().registerFactory(ViewFactory, ViewFactoryName);
}

void UnregisterViewFactory() {
  GetClassFactoryRegistry().unregister(ViewFactory);
}

}  // namespace quorix
