/*
 * Keeps two rows of tabs, a few actions and the camera menus in step with a camera list. User
 * input is written to the list or its current camera, and the event handlers, such as
 * currentChanged and viewAdded, bring the result back to the widgets. _updating is raised while
 * the code itself moves a selection, so that the tab bars' signals are not taken for user input.
 * The menus are refilled from the list after each change, and layoutRows then shares out the width
 * again. The widgets must exist before a list is set, since set_cameras rebuilds tabs, menus and
 * layout at once.
 */
#include "app/mainwindow/views_fme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "core/base/events.h"

namespace quorix {

namespace {

QString Text(const char* text) {
  return QString::fromUtf8(text);
}

struct TProjectionRow {
  const char* caption;
  const char* action;
};
// A row's position is the orientation's ordinal: setOrientation casts the index to
// TNViewOrientation and showOrientation casts it back. Reordering the rows without that type would
// pair captions with the wrong projections.
constexpr TProjectionRow ProjectionRows[TViewsFrame::ProjectionCount] = {
    {"Перспектива", "ProjectionPerspective"},
    {"Аксонометрия", "ProjectionAxonometry"},
    {"План", "ProjectionPlan"},
    {"Вид спереди", "ProjectionWallN"},
    {"Вид справа", "ProjectionWallW"},
    {"Вид сзади", "ProjectionWallS"},
    {"Вид слева", "ProjectionWallE"},
};

constexpr int EndMargin = 4;

constexpr char CameraRowHint[] = "Камеры | Сменить текущую камеру.";
constexpr char ProjectionRowHint[] = "Виды | Изменения текущей проекции.";

// Splits the hint at its first bar: what stands before it becomes the tooltip, the rest the status
// tip. Without a bar indexOf gives -1, and both get the whole text.
void SetHint(QWidget* widget, const char* hint) {
  const QString text = Text(hint);
  const qsizetype bar = text.indexOf('|');
  widget->setToolTip(text.left(bar));
  widget->setStatusTip(text.mid(bar + 1));
}

}  // namespace

// The delete button on the selected camera tab, drawn in three states: normal, under the mouse,
// pressed. Like any button it fires only when released over itself.
class TCameraDeleteButton final : public QAbstractButton {
 public:
  static constexpr int GlyphSize = 12;

  explicit TCameraDeleteButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("CameraDeleteGlyph");
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
  }
  QSize sizeHint() const override { return {GlyphSize, GlyphSize}; }
  // 0 normal, 1 under the mouse, 2 pressed.
  int glyphState() const {
    // Down is tested first because a pressed button normally has the mouse over it as well.
    if (isDown()) return 2;
    return underMouse() ? 1 : 0;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int state = glyphState();
    if (state > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette().color(state == 2 ? QPalette::Dark : QPalette::Midlight));
      painter.drawRoundedRect(rect(), 2, 2);
    }
    painter.setPen(QPen(palette().color(state == 2 ? QPalette::BrightText : QPalette::ButtonText), 1.5));
    // Three pixels come off each side, so at the size of 12 the cross fills the middle 6 by 6.
    const QRect cross = rect().adjusted(3, 3, -3, -3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    // glyphState is read only while painting, so entering or leaving has to ask for a repaint to
    // change the look.
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }
};

// The camera row: the selected tab carries the delete button; a right click opens the popup.
class TCameraTabSet final : public TBetterTabSet {
 public:
  explicit TCameraTabSet(TViewsFrame* frame) : TBetterTabSet(frame), _frame(frame) {
    setObjectName("cameraTab");
    setElideMode(Qt::ElideRight);
    _button = new TCameraDeleteButton(this);
    _button->hide();
    connect(_button, &QAbstractButton::clicked, this, [this] {
      // The tab is looked up from where the button stands at the moment of the click. An index
      // stored when it was placed would go stale once tabs before it are added or removed.
      const int tab = tabAt(_button->geometry().center());
      if (tab >= 0) _frame->deleteCamera(tab);
    });
    // This connection does not look at _updating: the button has to follow the selection whether
    // the user or the code moved it.
    connect(this, &QTabBar::currentChanged, this, [this](int) { placeButton(); });
  }

  TCameraDeleteButton* button() const { return _button; }
  // QTabBar frees the widgets of a removed tab: the button is taken off first.
  void removeCameraTab(int index) {
    if (tabButton(index, QTabBar::RightSide) == _button) setTabButton(index, QTabBar::RightSide, nullptr);
    // Removing the selected tab moves the selection, and currentChanged then has placeButton put
    // the button on the new tab, or hide it when none is left.
    removeTab(index);
  }
  // Puts the button on the selected tab, taking it off the one it was on.
  void placeButton() {
    const int current = currentIndex();
    // All tabs are searched, as the one that carries the button may have shifted since it was
    // placed.
    for (int i = 0; i < count(); ++i) {
      if (i != current && tabButton(i, QTabBar::RightSide) == _button)
        setTabButton(i, QTabBar::RightSide, nullptr);
    }
    if (current < 0) {
      _button->hide();
      return;
    }
    if (tabButton(current, QTabBar::RightSide) != _button) setTabButton(current, QTabBar::RightSide, _button);
    _button->show();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    TBetterTabSet::mouseReleaseEvent(event);
    // The popup opens at the mouse, but its delete and rename commands work on the current camera,
    // not on a tab looked up from the click.
    if (event->button() == Qt::RightButton) _frame->cameraPopup()->popup(event->globalPosition().toPoint());
  }

 private:
  TViewsFrame* _frame;
  TCameraDeleteButton* _button;
};

TViewsFrame::TViewsFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("ViewsFrame");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _projectionTab = new TBetterTabSet(this);
  _projectionTab->setObjectName("ProjectionTab");
  _projectionTab->setShape(QTabBar::RoundedSouth);
  _projectionTab->setExpanding(false);
  _projectionTab->setDrawBase(false);
  SetHint(_projectionTab, ProjectionRowHint);
  _cameraTab = new TCameraTabSet(this);
  _cameraTab->setShape(QTabBar::RoundedSouth);
  _cameraTab->setExpanding(false);
  SetHint(_cameraTab, CameraRowHint);
  _toolbar = new QToolBar(this);
  _toolbar->setObjectName("ViewsToolbar");
  _toolbar->setIconSize(QSize(16, 16));
  layout->addWidget(_projectionTab);
  layout->addStretch(1);
  layout->addWidget(_cameraTab);
  layout->addWidget(_toolbar);

  auto makeAction = [this](const char* name, const char* caption) {
    auto* made = new QAction(Text(caption), this);
    made->setObjectName(name);
    return made;
  };
  _cameraAdd = makeAction("CameraAdd", "Добавить камеру");
  _cameraDelete = makeAction("CameraDelete", "Удалить камеру");
  _cameraRename = makeAction("CameraRename", "Изменить имя камеры...");
  connect(_cameraAdd, &QAction::triggered, this, [this] { CameraAddExecute(); });
  connect(_cameraDelete, &QAction::triggered, this, [this] { CameraDeleteExecute(); });
  connect(_cameraRename, &QAction::triggered, this, [this] { CameraRenameExecute(); });
  // The toolbar gets an action of its own, so it can show "+" while the popup shows the full
  // caption of _cameraAdd.
  QAction* addButton = _toolbar->addAction(_cameraAdd->text());
  addButton->setObjectName("ViewAddButton");
  addButton->setText("+");
  addButton->setToolTip(_cameraAdd->text());
  // The trigger is forwarded rather than handled twice. While _cameraAdd is disabled, with no list
  // set, forwarding has no effect.
  connect(addButton, &QAction::triggered, _cameraAdd, &QAction::trigger);

  // An action group is exclusive by default, so checking one projection unchecks the one before.
  auto* projections = new QActionGroup(this);
  for (int i = 0; i < ProjectionCount; ++i) {
    _projectionTab->addTab(Text(ProjectionRows[i].caption));
    QAction* projection = makeAction(ProjectionRows[i].action, ProjectionRows[i].caption);
    projection->setCheckable(true);
    projection->setData(i);
    projections->addAction(projection);
    connect(projection, &QAction::triggered, this, [this, i] { setOrientation(i); });
    _projections[i] = projection;
  }
  // A tab selected by showOrientation arrives with _updating raised and is not written back to the
  // camera.
  connect(_projectionTab, &QTabBar::currentChanged, this, [this](int index) {
    if (!_updating) setOrientation(index);
  });

  _cameraPopup = new QMenu(this);
  _cameraPopup->setObjectName("CameraPopup");
  _cameraPopup->addActions({_cameraAdd, _cameraDelete, _cameraRename});
  _cameraPopup->addSeparator();
  _cameraItem = _cameraPopup->addMenu(Text("Камера"));
  _cameraItem->setObjectName("cameraItem");
  _projectionItem = _cameraPopup->addMenu(Text("Вид"));
  _projectionItem->setObjectName("ProjectionItem");
  _projectionItem->addActions(projections->actions());

  _cameraTab->onEditing = [](int) { return true; };
  // The new name goes to the view first and is then read back into text, so the tab shows the name
  // the view really holds. Without a list, or for a tab beyond its end, the text stays as typed.
  _cameraTab->onEdited = [this](int tab, QString& text) {
    if (!_cameras || tab >= _cameras->getCount()) return;
    const IPtr<INView> view = _cameras->getItem(tab);
    view->setName(text.toStdString());
    text = QString::fromStdString(view->getName());
    // The tab takes its new text after this: the rows are laid out again then.
    QTimer::singleShot(0, this, [this] { layoutRows(); });
  };
  // On the selected tab the editor must leave the delete button free: its right edge moves 17
  // pixels to the left, 12 for the glyph and 5 for the gap. Other tabs have no button and keep
  // their width.
  _cameraTab->onGetEditRect = [this](int tab, QRect& rect) {
    if (tab == _cameraTab->currentIndex()) rect.setRight(rect.right() - (TCameraDeleteButton::GlyphSize + 5));
    rect.translate(0, 1);
  };
  // The clicked tab becomes the list's current camera. The index needs its check because QTabBar
  // reports -1 once the last tab is gone.
  connect(_cameraTab, &QTabBar::currentChanged, this, [this](int index) {
    if (_updating || !_cameras || index < 0 || index >= _cameras->getCount()) return;
    _cameras->setCurrent(_cameras->getItem(index).get());
  });
  // Comes last because it uses the tabs, the menus and the actions made above. With no list yet it
  // leaves the three camera actions disabled.
  rebuildCameraTabs();
}

TViewsFrame::~TViewsFrame() {
  // Leaves the list's events while the child widgets still exist: the list may outlive the frame,
  // and the rebuild in set_cameras still touches the tabs and menus.
  set_cameras(nullptr);
  // The outside menu is not a child of the frame and would go on listing cameras. The QPointer is
  // null when that menu was destroyed first.
  if (_menuitem) _menuitem->clear();
  _cameraItem->clear();
}

TBetterTabSet* TViewsFrame::cameraTab() const {
  return _cameraTab;
}

// Finds just the actions whose parent is the frame itself. "ViewAddButton" belongs to the toolbar
// and gives null, as does an unknown name.
QAction* TViewsFrame::action(const char* name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TViewsFrame::set_cameras(INCameras* cameras) {
  // Setting the same list again must not connect its events a second time.
  if (cameras == _cameras.get()) return;
  // Disconnecting comes before the assignment, while _cameras still refers to the old list.
  if (_cameras) DisconnectEvents(_cameras.get(), static_cast<ICameraEvents*>(this));
  _cameras = cameras;
  if (_cameras) ConnectEvents(_cameras.get(), static_cast<ICameraEvents*>(this), "Cameras -> ViewsFrame");
  rebuildCameraTabs();
  // rebuildCameraTabs leaves the projection row alone; this brings it to the orientation of the
  // new list's current camera.
  showCurrent();
}

void TViewsFrame::set_menuitem(QMenu* menu) {
  // The menu being replaced is emptied, since later rebuilds no longer reach it. A null menu is
  // accepted and just ends the outside listing.
  if (_menuitem) _menuitem->clear();
  _menuitem = menu;
  rebuildMenus();
}

void TViewsFrame::CameraAddExecute() {
  if (_cameras) _cameras->add(_cameras->getCurrent().get());
}

void TViewsFrame::CameraDeleteExecute() {
  if (_cameras) deleteCamera(_cameras->getCurrentIndex());
}

void TViewsFrame::CameraRenameExecute() {
  _cameraTab->edit(_cameraTab->currentIndex());
}

// Shared by the delete action and the button on the tab. It only asks the list to remove the
// camera and leaves the tab to viewRemoved. An index of -1, for no current camera, is ignored.
void TViewsFrame::deleteCamera(int index) {
  if (!_cameras || index < 0 || index >= _cameras->getCount()) return;
  _cameras->remove(_cameras->getItem(index).get());
}

void TViewsFrame::currentChanged(INCameras*, INView*) {
  showCurrent();
}

void TViewsFrame::viewAdded(INViews* list, std::int32_t index) {
  // Inserting can make the tab bar move its selection by itself, as the first tab of an empty row
  // is selected at once. The flag keeps that from reaching the list as a choice, and the selection
  // is then taken from the list.
  _updating = true;
  _cameraTab->insertTab(index, QString::fromStdString(list->getItem(index)->getName()));
  if (_cameras) _cameraTab->setCurrentIndex(_cameras->getCurrentIndex());
  _updating = false;
  rebuildMenus();
  layoutRows();
}

void TViewsFrame::viewRemoved(INViews*, std::int32_t index) {
  // When the selected tab goes, the tab bar picks a neighbour on its own; the flag keeps that pick
  // from the list, whose own current index then decides.
  _updating = true;
  _cameraTab->removeCameraTab(index);
  if (_cameras) _cameraTab->setCurrentIndex(_cameras->getCurrentIndex());
  _updating = false;
  rebuildMenus();
  layoutRows();
}

void TViewsFrame::viewRenamed(INViews* list, std::int32_t index) {
  // A new text leaves the selection alone, so _updating is not needed; the tab's width may change,
  // hence the layout below.
  _cameraTab->setTabText(index, QString::fromStdString(list->getItem(index)->getName()));
  rebuildMenus();
  layoutRows();
}

void TViewsFrame::viewsReset(INViews*) {
  rebuildCameraTabs();
}

void TViewsFrame::viewChanged(INView* view) {
  showOrientation(view);
}

void TViewsFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRows();
}

void TViewsFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The tabs measure with the style the frame has once shown.
  layoutRows();
}

void TViewsFrame::rebuildCameraTabs() {
  _updating = true;
  _cameraTab->setUpdatesEnabled(false);
  // One tab per camera in list order: the tabs there are renamed, the rest added or removed, so
  // that a rebuild of a long list does not lay the row out once per tab.
  const std::int32_t count = _cameras ? _cameras->getCount() : 0;
  while (_cameraTab->count() > count) _cameraTab->removeCameraTab(_cameraTab->count() - 1);
  // With 5 tabs and 3 cameras, tabs 4 and 3 are gone by now and 0 to 2 are compared by name. With
  // 2 tabs and 3 cameras, tab 2 is added.
  for (std::int32_t i = 0; i < count; ++i) {
    const QString name = QString::fromStdString(_cameras->getItem(i)->getName());
    if (i >= _cameraTab->count()) {
      _cameraTab->addTab(name);
    } else if (_cameraTab->tabText(i) != name) {
      _cameraTab->setTabText(i, name);
    }
  }
  if (_cameras) _cameraTab->setCurrentIndex(_cameras->getCurrentIndex());
  _cameraTab->setUpdatesEnabled(true);
  // Called directly because QTabBar sends no currentChanged when the index stays the same,
  // although the button may not be on that tab yet.
  _cameraTab->placeButton();
  _updating = false;
  rebuildMenus();
  layoutRows();
}

void TViewsFrame::rebuildMenus() {
  fillCameraMenu(_cameraItem);
  if (_menuitem) fillCameraMenu(_menuitem);
  // Deleting and renaming need a current camera, adding needs only a list.
  const bool current = _cameras && _cameras->getCurrentIndex() >= 0;
  _cameraDelete->setEnabled(current);
  _cameraRename->setEnabled(current);
  _cameraAdd->setEnabled(_cameras != nullptr);
}

void TViewsFrame::fillCameraMenu(QMenu* menu) {
  // Clearing deletes the items the menu owns, so indices captured by their connections do not
  // outlive the list order they were made for.
  menu->clear();
  if (!_cameras) return;
  auto* group = new QActionGroup(menu);
  const std::int32_t current = _cameras->getCurrentIndex();
  for (std::int32_t i = 0; i < _cameras->getCount(); ++i) {
    QAction* item = menu->addAction(QString::fromStdString(_cameras->getItem(i)->getName()));
    item->setCheckable(true);
    item->setChecked(i == current);
    item->setData(i);
    group->addAction(item);
    // The first nine cameras get a digit: index 0 has Ctrl+1 and index 8 has Ctrl+9.
    if (i < 9) item->setShortcut(QKeySequence(QString("Ctrl+%1").arg(i + 1)));
    // The item selects the tab and leaves the rest to the tab's currentChanged, so a menu choice
    // takes the same path to the list as a click on the tab.
    connect(item, &QAction::triggered, this, [this, i] { _cameraTab->setCurrentIndex(i); });
  }
}

void TViewsFrame::layoutRows() {
  // The projection row takes what its tabs need, at most what the toolbar leaves; the camera row
  // stands at the right end, as wide as its tabs when they fit, else scrolling in what is left.
  const int room = std::max(0, width() - _toolbar->sizeHint().width());
  const int projections =
      std::min(room, _projectionTab->fullwidth(_projectionTab->count(), false) + EndMargin);
  _projectionTab->setFixedWidth(projections);
  // The end margin: the style's overlap of the outer tabs.
  const int cameras = _cameraTab->fullwidth(_cameraTab->count(), false) + EndMargin;
  // With a width of 600, a toolbar of 30 and projection tabs of 400, room is 570 and the
  // projections take 404. The cameras then get at most 166: tabs of 120 make the row 124 wide,
  // tabs of 300 leave it at 166. The lower bound of 0 keeps a negative width from setFixedWidth.
  _cameraTab->setFixedWidth(std::min(std::max(0, room - projections), cameras));
}

void TViewsFrame::showCurrent() {
  // The list has already changed here, so the tab must follow without calling setCurrent on it
  // again.
  _updating = true;
  if (_cameras) _cameraTab->setCurrentIndex(_cameras->getCurrentIndex());
  _updating = false;
  rebuildMenus();
  layoutRows();
  if (_cameras) {
    // Without a current camera the projection row keeps what it showed last.
    if (const IPtr<INView> current = _cameras->getCurrent()) showOrientation(current.get());
  }
}

// Brings the projection row and its checked action to the view's orientation. A view that is no
// camera, or an orientation beyond the seven tabs, leaves both as they are.
void TViewsFrame::showOrientation(INView* view) {
  const IPtr<INCamera> camera = query<INCamera>(view);
  if (!camera) return;
  const int index = static_cast<int>(camera->getOrientation());
  if (index < 0 || index >= ProjectionCount) return;
  _updating = true;
  _projectionTab->setCurrentIndex(index);
  _updating = false;
  // setChecked does not send triggered, so this cannot come back as a call of setOrientation.
  _projections[index]->setChecked(true);
}

// Writes to the current camera and touches no widget: tab and check mark are set by
// showOrientation when viewChanged reports the view.
void TViewsFrame::setOrientation(int index) {
  if (!_cameras || index < 0 || index >= ProjectionCount) return;
  if (const IPtr<INCamera> camera = query<INCamera>(_cameras->getCurrent().get()))
    camera->setOrientation(static_cast<TNViewOrientation>(index));
}

}  // namespace quorix
