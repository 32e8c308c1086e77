/*
 * Shows a container's lights as a two-column tree: check box and caption, then an intensity
 * slider, with a panel of property frames below a light that has them. The tree is rebuilt from
 * the container into TLightNode objects when the editor refreshes or the render settings change;
 * the model and the delegate read those nodes, while the frame handles mouse, keys and edits. What
 * is open or collapsed is kept in flags on the lights, so it survives a rebuild. Edits hold _lock
 * while they update the editor, and refreshes they set off meanwhile return at once.
 */
#include "editor/lights/light_list_frame.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/base/events.h"
#include "core/raster/blend_colors.h"
#include "editor/lights/qt_colors.h"
#include "scene/container/figures_container.h"

namespace quorix {

namespace {

// Null for a null node, for a node without a light and for a light that does not answer ILight.
// The helpers below then fall back to full intensity and to "in use".
IPtr<ILight> AsLight(const TLightNode* node) {
  return node && node->light ? query<ILight>(node->light.get()) : nullptr;
}

float Intensity(const TLightNode* node) {
  const IPtr<ILight> light = AsLight(node);
  return light ? light->getIntensity() : 1.0f;
}

float EffectiveIntensity(const TLightNode* node) {
  const IPtr<ILight> light = AsLight(node);
  return light ? light->getEffectiveIntensity() : 1.0f;
}

bool EffectiveUse(const TLightNode* node) {
  const IPtr<ILight> light = AsLight(node);
  return light ? light->getEffectiveUse() : true;
}

// Climbs the parent links from node, and a node counts as its own ancestor. rowColor uses this to
// tint the chain of rows from the focused one up to the top.
bool IsAncestorOrSelf(const TLightNode* ancestor, const TLightNode* node) {
  for (; node; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

// The panel row of a light row with frames (its first child).
TLightNode* PanelRow(const TLightNode* node) {
  // addLight puts the panel row in before any member light, so it is the first child whenever
  // hasFrames is set.
  return node && node->hasFrames && !node->children.empty() ? node->children.front().get() : nullptr;
}

// The slider of a row: the first row height of its cell, less a pixel all round.
QRect SliderBounds(const QRect& cell) {
  return QRect(cell.left(), cell.top(), cell.width(), TLightListFrame::DefaultNodeHeight)
      .adjusted(1, 1, -1, -1);
}

TColor ToTColor(const QColor& colour) {
  // Red goes into the lowest byte: pure red becomes 0x0000FF and pure blue 0xFF0000.
  return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

}  // namespace

// ---- Model --------------------------------------------------------------------------------------

TLightNode* TLightTreeModel::node(const QModelIndex& index) {
  // The index carries a bare pointer to the node, so an index kept across a rebuild points at a
  // deleted node. An invalid index gives null.
  return static_cast<TLightNode*>(index.internalPointer());
}

QModelIndex TLightTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const TLightNode* owner = parent.isValid() ? node(parent) : &_root;
  if (row < 0 || column < 0 || column > 1 || row >= static_cast<int>(owner->children.size())) return {};
  return createIndex(row, column, owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TLightTreeModel::parent(const QModelIndex& child) const {
  const TLightNode* owner = child.isValid() ? node(child)->parent : nullptr;
  // Top rows have the root as their owner, and the view knows the root only as the invalid index.
  // Other parents are reported in column 0, the column to which rowCount gives the children.
  if (!owner || owner == &_root) return {};
  return createIndex(owner->row, 0, const_cast<TLightNode*>(owner));
}

int TLightTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  const TLightNode* owner = parent.isValid() ? node(parent) : &_root;
  return static_cast<int>(owner->children.size());
}

int TLightTreeModel::columnCount(const QModelIndex&) const {
  return 2;
}

QModelIndex TLightTreeModel::indexOf(const TLightNode* target, int column) const {
  if (!target || target == &_root) return {};
  // The stored row is the position the node had when it was added. It stays right because children
  // are only appended or cleared all together; removing a single node would need the rows after it
  // renumbered.
  return createIndex(target->row, column, const_cast<TLightNode*>(target));
}

QVariant TLightTreeModel::data(const QModelIndex& index, int role) const {
  const TLightNode* item = node(index);
  // A panel row has no light to ask. The delegate paints it and the panel lies over it.
  if (!item || item->isPanelRow) return {};
  if (index.column() == 0) {
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(item->light->getCaption());
      case Qt::CheckStateRole:
        if (const IPtr<ILight> light = AsLight(item)) return light->getUse() ? Qt::Checked : Qt::Unchecked;
        return {};
      case Qt::FontRole: {
        QFont font = _frame.lightTree()->font();
        font.setBold(item->level == 0);
        return font;
      }
      case Qt::ForegroundRole:
        return ToQColor(_frame.textColor(item));
      default:
        return {};
    }
  }
  return {};
}

bool TLightTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TLightNode* item = node(index);
  if (role != Qt::CheckStateRole || !item || !AsLight(item)) return false;
  // The light is not written here, because tree_checked also selects the row, updates the editor
  // and marks the project modified. Its lock turns away a rebuild meanwhile, which would leave
  // index pointing at a deleted node.
  _frame.tree_checked(item, value.toInt() == Qt::Checked);
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags TLightTreeModel::flags(const QModelIndex& index) const {
  const TLightNode* item = node(index);
  if (!item) return Qt::NoItemFlags;
  // Not selectable: a panel row carries no light of its own, so it must not become the selected
  // row.
  if (item->isPanelRow) return Qt::ItemIsEnabled;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0 && AsLight(item)) result |= Qt::ItemIsUserCheckable;
  return result;
}

QVariant TLightTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return QString::fromUtf8(section == 0 ? TLightListFrame::NameCaption : TLightListFrame::IntensityCaption);
}

// ---- Delegate -----------------------------------------------------------------------------------

TLightItemDelegate::TLightItemDelegate(TLightListFrame& frame) : QStyledItemDelegate(&frame), _frame(frame) {}

void TLightItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const TLightNode* item = TLightTreeModel::node(index);
  if (!item) return;
  if (item->isPanelRow) {
    // Colour and selection come from the light's row, item->parent, so that the panel looks like a
    // part of it.
    painter->fillRect(option.rect, ToQColor(_frame.rowColor(item->parent, true)));
    // The open panel's frame: in the selection's border colour while its row is selected.
    const bool selected =
        _frame.lightTree()->selectionModel()->isSelected(_frame.model()->indexOf(item->parent));
    painter->setPen(ToQColor(selected ? _frame.selectionBorderColor() : clBtnFace));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    return;
  }
  painter->fillRect(option.rect, ToQColor(_frame.rowColor(item, false)));
  if (index.column() == 1) {
    if (AsLight(item)) _frame.drawSlider(painter, item, option.rect);
  } else {
    // The row colour carries the selection; the style's highlight would hide it.
    QStyleOptionViewItem cell = option;
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    cell.rect.setHeight(TLightListFrame::DefaultNodeHeight);
    QStyledItemDelegate::paint(painter, cell, index);
  }
  if (option.state & QStyle::State_Selected) {
    // A one-pixel frame round the selected row, drawn cell by cell.
    const QRect row = option.rect.adjusted(0, 0, -1, -1);
    painter->setPen(ToQColor(_frame.selectionBorderColor()));
    painter->drawLine(row.topLeft(), row.topRight());
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // Only the outer side of each cell gets an upright line, left in column 0 and right in column
    // 1, so no line runs between the two cells.
    painter->drawLine(index.column() == 0 ? row.topLeft() : row.topRight(),
                      index.column() == 0 ? row.bottomLeft() : row.bottomRight());
  }
}

// A panel fills its row inside the frame drawn round it, below the level of its light's row.
void TLightItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
  editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

QSize TLightItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TLightNode* item = TLightTreeModel::node(index);
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (item && item->isPanelRow) {
    const TCompositeFrame* panel = item->parent->panel;
    // The two extra pixels are the frame line above and below, which updateEditorGeometry leaves
    // free: a panel 100 pixels high needs a row of 102. Until a panel has been made its row has
    // height 0 and takes no room.
    size.setHeight(panel ? panel->height() + 2 : 0);
  } else {
    size.setHeight(TLightListFrame::DefaultNodeHeight);
  }
  return size;
}

// ---- Frame --------------------------------------------------------------------------------------

TLightListFrame::TLightListFrame(QWidget* owner)
    : QWidget(owner), _lightTree(new QTreeView(this)), _model(new TLightTreeModel(*this)) {
  _model->setParent(this);
  _lightTree->setFrameShape(QFrame::NoFrame);
  _lightTree->setModel(_model);
  _lightTree->setItemDelegate(new TLightItemDelegate(*this));
  // Panel rows are higher than light rows, so the view has to ask for the height of each row.
  _lightTree->setUniformRowHeights(false);
  // mousePressed decides what a double click does, leaving out the check box and the branch area.
  _lightTree->setExpandsOnDoubleClick(false);
  _lightTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  _lightTree->setSelectionMode(QAbstractItemView::SingleSelection);
  _lightTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  _lightTree->setDragEnabled(false);
  _lightTree->header()->setStretchLastSection(true);
  _lightTree->header()->resizeSection(0, 180);
  _lightTree->header()->resizeSection(1, 160);
  // Keys and resizes arrive at the tree, mouse events at its viewport, so eventFilter has to watch
  // both.
  _lightTree->installEventFilter(this);
  _lightTree->viewport()->installEventFilter(this);
  _lightTree->setGeometry(rect());

  const TColor tree = ToTColor(_lightTree->palette().color(QPalette::Base));
  const TColor frame = ToTColor(palette().color(QPalette::Window));
  _focusedSelection = BlendColors(tree, clHighlight, 4, 1);
  _focusedSelectionBorder = BlendColors(tree, clHighlight, 1, 2);
  _unfocusedSelection = BlendColors(frame, clBtnShadow, 4, 1);
  _unfocusedSelectionBorder = BlendColors(frame, clBtnShadow, 1, 2);
  // The row colours carry the selection; the view's own highlight (its branch area) follows them.
  QPalette treePalette = _lightTree->palette();
  treePalette.setColor(QPalette::Active, QPalette::Highlight, ToQColor(_focusedSelection));
  treePalette.setColor(QPalette::Inactive, QPalette::Highlight, ToQColor(_unfocusedSelection));
  _lightTree->setPalette(treePalette);

  _slider = CreateSliderDrawer();

  connect(_lightTree, &QTreeView::expanded, this,
          [this](const QModelIndex& i) { tree_expansion_changed(i, true); });
  connect(_lightTree, &QTreeView::collapsed, this,
          [this](const QModelIndex& i) { tree_expansion_changed(i, false); });
  connect(_lightTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { tree_focus_changed(TLightTreeModel::node(current)); });
  // The drawing depends on whether the keyboard focus is inside the frame.
  connect(qApp, &QApplication::focusChanged, this, &TLightListFrame::appFocusChanged);

  if (IEditorHost* host = EditorHost()) set_editor(host->getEditor());
}

TLightListFrame::~TLightListFrame() {
  // Deleting a panel that holds the keyboard focus can move the focus, and appFocusChanged would
  // then walk a tree that is being taken down.
  disconnect(qApp, nullptr, this, nullptr);
  set_editor(nullptr);
  // These point at nodes that are deleted a few lines below.
  _lastFocused = _trackNode = _hotNode = nullptr;
  _model->beginRebuild();
  deletePanels(&_model->root());
  _model->root().children.clear();
  _model->endRebuild();
}

// Null detaches the frame: both event sources of the former editor are disconnected and nothing
// new is connected. The destructor and editorDestroyed rely on this.
void TLightListFrame::set_editor(TPartsEditor* editor) {
  if (editor == _editor) return;
  if (_editor) {
    DisconnectEvents(_editor->getRenderSettings(), static_cast<IRenderSettingsListener*>(this));
    DisconnectEvents(_editor->eventSource(), static_cast<IEditorEvents*>(this));
  }
  _editor = editor;
  if (_editor) {
    ConnectEvents(_editor->eventSource(), static_cast<IEditorEvents*>(this), "PartsEditor -> LightListFrame");
    ConnectEvents(_editor->getRenderSettings(), static_cast<IRenderSettingsListener*>(this),
                  "renderSettings -> LightListFrame");
  }
}

IPtr<ILightProxy> TLightListFrame::light() const {
  const TLightNode* node = focusedNode();
  return node ? node->light : nullptr;
}

// A panel row counts as no focus, so a caller that gets a node can use its light without testing
// for a panel row.
TLightNode* TLightListFrame::focusedNode() const {
  TLightNode* node = TLightTreeModel::node(_lightTree->currentIndex());
  return node && !node->isPanelRow ? node : nullptr;
}

void TLightListFrame::afterRefresh(TPartsEditor* editor) {
  if (editor->getPreview()) return;
  // Twice, as every refresh of the editor asks: the second pass lays out what the first built.
  refresh_lights();
  refresh_lights();
}

void TLightListFrame::editorDestroyed(TPartsEditor*) {
  set_editor(nullptr);
}

void TLightListFrame::renderSettingsChanged(IRenderSettings*) {
  refresh_lights();
}

void TLightListFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _lightTree->setGeometry(rect());
}

// ---- Rebuilding ---------------------------------------------------------------------------------

void TLightListFrame::refresh_lights() {
  if (!isVisible() || !_editor || !_editor->getContainer()) return;
  // Held for the whole rebuild: the focus and expansion signals it sets off are ignored by their
  // handlers while the lock is taken, and a nested refresh ends here.
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  _lastFocused = nullptr;
  _trackNode = _hotNode = nullptr;
  const TLightNode* focused = focusedNode();
  // The id outlives the nodes, so the light focused before can be found again among the new ones.
  // 0 means that none was focused.
  const std::uint32_t focusId = focused ? focused->light->getId() : 0;
  const int scrollX = _lightTree->horizontalScrollBar()->value();
  const int scrollY = _lightTree->verticalScrollBar()->value();

  _lightTree->setUpdatesEnabled(false);
  _model->beginRebuild();
  deletePanels(&_model->root());
  _model->root().children.clear();
  const TLightTree tree = buildLightTree(_editor->getContainer());
  TLightNode* focus = nullptr;
  for (const IPtr<ILightProxy>& top : *tree.tops) addLight(&_model->root(), top.get(), tree, focusId, focus);
  _model->endRebuild();

  _expanding = true;
  for (const auto& top : _model->root().children) restoreExpansion(top.get());
  _expanding = false;
  // Has to follow the expansion, because placePanels asks the view which rows are expanded.
  placePanels(&_model->root(), true);
  if (focus) {
    const QModelIndex index = _model->indexOf(focus);
    _lightTree->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Recorded by hand: tree_focus_changed ignored the selection made above, since the lock is held.
  _lastFocused = focusedNode();
  // Restored last, because a scroll bar clamps its value to its range, and the range is complete
  // only once the rows are expanded and the panels placed.
  _lightTree->horizontalScrollBar()->setValue(scrollX);
  _lightTree->verticalScrollBar()->setValue(scrollY);
  _lightTree->setUpdatesEnabled(true);
  _lightTree->viewport()->update();
}

// Appends a node for the light and then, depth first, nodes for its members. focus carries the
// result through the recursion: it receives the node that is to be focused after the rebuild and
// stays as it was if there is none.
void TLightListFrame::addLight(TLightNode* parent, ILightProxy* light, const TLightTree& tree,
                               std::uint32_t focusId, TLightNode*& focus) {
  auto owned = std::make_unique<TLightNode>();
  TLightNode* node = owned.get();
  node->parent = parent;
  node->row = static_cast<int>(parent->children.size());
  node->level = parent == &_model->root() ? 0 : parent->level + 1;
  node->light = light;
  parent->children.push_back(std::move(owned));
  node->hasFrames = can_create_light_frames(light);
  if (node->hasFrames) {
    auto panelRow = std::make_unique<TLightNode>();
    panelRow->parent = node;
    panelRow->level = node->level + 1;
    panelRow->isPanelRow = true;
    node->children.push_back(std::move(panelRow));
  }
  const IPtr<IIterator<ILightProxy>> members = light->getEnumerator();
  while (members && members->moveNext()) {
    const IPtr<ILightProxy> member = members->getCurrent();
    addLight(node, member.get(), tree, focusId, focus);
  }
  // A light selected in the tree data wins over the remembered one: while tree.selected is set,
  // focusId is not looked at, even if the selected light is not met.
  if (tree.selected ? tree.selected.get() == light : focusId != 0 && light->getId() == focusId) focus = node;
}

// With frames, a row is expanded exactly while its panel is open; without, while its children are
// not collapsed.
void TLightListFrame::restoreExpansion(TLightNode* node) {
  if (node->isPanelRow) return;
  const std::uint32_t flags = node->light->getFlags();
  const bool expanded = node->hasFrames ? (flags & LightFlagOpen) != 0 : (flags & LightFlagCollapsed) == 0;
  const QModelIndex index = _model->indexOf(node);
  // Gives the panel the width of both columns instead of the name column alone.
  if (TLightNode* panelRow = PanelRow(node)) _lightTree->setFirstColumnSpanned(panelRow->row, index, true);
  _lightTree->setExpanded(index, expanded);
  // Goes on below collapsed rows too, so the rows inside are already right when the user expands
  // the outer one.
  for (const auto& child : node->children) restoreExpansion(child.get());
}

// Has to run before the nodes are cleared, because setPanel reaches a panel through its node in
// order to disconnect and delete it.
void TLightListFrame::deletePanels(TLightNode* node) {
  setPanel(node, nullptr);
  for (const auto& child : node->children) deletePanels(child.get());
}

void TLightListFrame::setPanel(TLightNode* node, TCompositeFrame* panel) {
  // Without this test, setting the panel already held would delete it and then connect the deleted
  // object.
  if (node->panel == panel) return;
  if (TCompositeFrame* old = node->panel) {
    // Disconnected before it is deleted, since the event source has to be alive for that.
    DisconnectEvents(static_cast<ILightFrame*>(old), static_cast<ILightFrameListener*>(this));
    delete old;
  }
  node->panel = panel;
  if (panel) {
    ConnectEvents(static_cast<ILightFrame*>(panel), static_cast<ILightFrameListener*>(this),
                  "composite frame -> LightListFrame");
  }
}

// Open panels are made on demand, loaded, and only then connected, so their first load is no edit.
void TLightListFrame::placePanels(TLightNode* node, bool visible) {
  const QModelIndex index = _model->indexOf(node);
  if (node->hasFrames && !node->isPanelRow) {
    // A panel shows only if its light is open and every row above it is expanded, because visible
    // is passed down as false below a collapsed row. A panel that exists but may not show is
    // hidden, not deleted, and is used again later.
    const bool show = visible && (node->light->getFlags() & LightFlagOpen) != 0;
    if (!node->panel && show) {
      auto* panel = create_light_frames(node->light.get());
      if (panel) {
        panel->loadFrom(node->light.get());
        // The view becomes the panel's parent and keeps it placed over the panel row. Deleting the
        // panel in setPanel takes it out of the view as well.
        _lightTree->setIndexWidget(_model->indexOf(PanelRow(node)), panel);
        setPanel(node, panel);
      }
    }
    if (TCompositeFrame* panel = node->panel) {
      QPalette palette = panel->palette();
      // Set again on every pass, because the row colour depends on which row is focused.
      palette.setColor(QPalette::Window, ToQColor(rowColor(node, true)));
      panel->setPalette(palette);
      panel->setVisible(show);
    }
  }
  // The root has no index the view could be asked about, so it counts as expanded.
  const bool expanded = node == &_model->root() || _lightTree->isExpanded(index);
  for (const auto& child : node->children) placePanels(child.get(), visible && expanded);
}

void TLightListFrame::layout_frames() {
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  placePanels(&_model->root(), true);
  // sizeHint takes the height of a panel row from its panel, so the rows have to be laid out again
  // once panels have been made.
  _lightTree->doItemsLayout();
}

// ---- Edits --------------------------------------------------------------------------------------

void TLightListFrame::set_modified() {
  if (_editor && _editor->getContainer()) _editor->getContainer()->getUndoBuffer()->setModified(true);
}

// Brings the editor up to date with the focused light. If the light has no entity, or its entity
// is already the only one selected, an update is enough; otherwise that entity becomes the whole
// selection. It acts on the focused row, so callers move the focus first.
void TLightListFrame::apply_light() {
  if (!_editor) return;
  const bool lazy = _editor->getLazyrefresh();
  _editor->setLazyrefresh(true);
  // Puts the former lazy setting back on every way out, also when an update or the selection
  // throws.
  struct TRestore {
    TPartsEditor* editor;
    bool lazy;
    ~TRestore() { editor->setLazyrefresh(lazy); }
  } restore{_editor, lazy};
  const IPtr<ILightProxy> focused = light();
  const IPtr<IEntityLight> entityLight = focused ? query<IEntityLight>(focused.get()) : nullptr;
  TEntity* entity = entityLight ? entityLight->getEntity() : nullptr;
  TContainer* container = _editor->getContainer();
  if (!entity || !container) {
    _editor->update(true, true);
  } else if (container->getSelection()->getCount() == 1 && entity->getSelected()) {
    _editor->update(true, true);
  } else {
    container->clearSelects();
    container->selectEntity(entity);
  }
}

TLightNode* TLightListFrame::nodeOfPanel(IInterface* frame, TLightNode* from) const {
  // One object can be reached through several interface pointers, so both sides are reduced to
  // their identity before they are compared.
  if (from->panel && GetInnerIdentity(static_cast<ILightFrame*>(from->panel.data())).get() ==
                         GetInnerIdentity(frame).get()) {
    return from;
  }
  for (const auto& child : from->children) {
    if (TLightNode* found = nodeOfPanel(frame, child.get())) return found;
  }
  return nullptr;
}

void TLightListFrame::frameChanged(IInterface* frame) {
  // Loading the values back into the panel may make it announce a change again. That notice finds
  // the lock held and ends here instead of saving once more.
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  TLightNode* node = nodeOfPanel(frame, &_model->root());
  if (!node || !node->panel) return;
  // Reloading shows the values as the model stored them (clamped, say).
  node->panel->saveTo(node->light.get());
  node->panel->loadFrom(node->light.get());
  if (_editor) _editor->update(true, true);
  set_modified();
}

void TLightListFrame::tree_checked(TLightNode* node, bool checked) {
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  const QModelIndex index = _model->indexOf(node);
  _lightTree->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Set by hand, because tree_focus_changed ignores the move while the lock is held. rowColor
  // compares against it to find the focused row.
  _lastFocused = node;
  // setData has already tested that the node answers ILight, so the result is not null here.
  AsLight(node)->setUse(checked);
  _lightTree->viewport()->update();
  apply_light();
  set_modified();
}

void TLightListFrame::set_value(TLightNode* node, float value) {
  const IPtr<ILight> light = AsLight(node);
  // An equal value ends here, so a drag that does not alter the intensity neither updates the
  // editor nor marks the project modified.
  if (!light || light->getIntensity() == value) return;
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  light->setIntensity(value);
  _lightTree->viewport()->update();
  apply_light();
  set_modified();
}

void TLightListFrame::expand_frames(TLightNode* node, bool open) {
  const std::uint32_t flags = node->light->getFlags();
  // A request that changes nothing ends before other panels are closed. Tab on a light whose panel
  // is open therefore only moves the focus.
  if (((flags & LightFlagOpen) != 0) == open) return;
  // setExpanded emits the view's expansion signals. While this is set, tree_expansion_changed
  // ignores them instead of calling back into this method.
  _expanding = true;
  // Visits the tree with a stack of its own and closes the other rows that have frames, so one
  // panel at most stays open. Rows without frames are passed over and keep their collapsed state.
  std::vector<TLightNode*> pending{&_model->root()};
  while (!pending.empty()) {
    TLightNode* other = pending.back();
    pending.pop_back();
    for (const auto& child : other->children) pending.push_back(child.get());
    if (other == node || !other->hasFrames || other->isPanelRow) continue;
    const std::uint32_t otherFlags = other->light->getFlags();
    if (otherFlags & LightFlagOpen) other->light->setFlags(otherFlags & ~LightFlagOpen);
    _lightTree->setExpanded(_model->indexOf(other), false);
  }
  node->light->setFlags(open ? flags | LightFlagOpen : flags & ~LightFlagOpen);
  _lightTree->setExpanded(_model->indexOf(node), open);
  _expanding = false;
  // Takes the lock itself, so callers must not hold it: the flags would change but the panels
  // would not be placed.
  layout_frames();
}

void TLightListFrame::tree_expansion_changed(const QModelIndex& index, bool expanded) {
  // Goes on only for rows the user expands or collapses; a rebuild and expand_frames change the
  // view from flags that are already right or that they write themselves.
  if (_expanding || _lock.locked()) return;
  TLightNode* node = TLightTreeModel::node(index);
  if (!node || node->isPanelRow) return;
  if (node->hasFrames) {
    expand_frames(node, expanded);
    return;
  }
  const std::uint32_t flags = node->light->getFlags();
  // Kept on the light, where restoreExpansion finds it after the nodes have been replaced.
  node->light->setFlags(expanded ? flags & ~LightFlagCollapsed : flags | LightFlagCollapsed);
  layout_frames();
}

void TLightListFrame::tree_focus_changed(TLightNode* node) {
  if (!node || node->isPanelRow || node == _lastFocused || _lock.locked()) return;
  _lastFocused = node;
  // Comes before the guard below, because layout_frames takes the same lock and would otherwise
  // return without recolouring the panels.
  layout_frames();
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  _lightTree->viewport()->update();
  // No set_modified follows, since moving the focus edits no light.
  apply_light();
}

void TLightListFrame::appFocusChanged(QWidget*, QWidget* now) {
  // The focus entering a panel focuses its light's row.
  for (QWidget* widget = now; widget && widget != this; widget = widget->parentWidget()) {
    // The first composite frame on the way up ends the search, whether or not one of the nodes
    // owns it.
    auto* panel = dynamic_cast<TCompositeFrame*>(widget);
    if (!panel) continue;
    if (TLightNode* node = nodeOfPanel(static_cast<ILightFrame*>(panel), &_model->root())) {
      const QModelIndex index = _model->indexOf(node);
      _lightTree->selectionModel()->setCurrentIndex(
          index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      _lightTree->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    break;
  }
  // Runs also when the focus went elsewhere, because the selection colours then change to the
  // unfocused ones.
  _lightTree->viewport()->update();
}

// ---- Mouse and keys -----------------------------------------------------------------------------

QRect TLightListFrame::sliderRect(const QModelIndex& index) const {
  return SliderBounds(_lightTree->visualRect(index.siblingAtColumn(1)));
}

// Handles presses on sliders and double clicks on light rows. True consumes the event, so the view
// does not see it; false leaves selecting, checking and the branch buttons to the view.
bool TLightListFrame::mousePressed(QMouseEvent* event, bool doubleClick) {
  const QModelIndex index = _lightTree->indexAt(event->position().toPoint());
  TLightNode* node = TLightTreeModel::node(index);
  if (!node || node->isPanelRow || !AsLight(node)) return false;
  const QPoint point = event->position().toPoint();
  const QRect slider = sliderRect(index);
  const TDrawSliderRec rec = sliderRec(node, slider);
  if (event->button() == Qt::LeftButton && !_trackNode) {
    if (slider.contains(point)) {
      _trackNode = node;
      if (GetSliderThumbRect(rec).contains(point)) {
        // Keeps the distance between the value and the pointer, so a grabbed thumb does not jump.
        // An intensity of 0.50 grabbed at a point worth 0.47 gives 0.03, and moving to a point
        // worth 0.60 then sets 0.63. A press beside the thumb sets the value under the pointer at
        // once and drags with distance 0.
        _trackDelta = Intensity(node) - GetSliderValue(rec, point);
      } else {
        _trackDelta = 0;
        set_value(node, GetSliderValue(rec, point));
      }
      return true;
    }
    if (doubleClick) {
      QStyleOptionViewItem option;
      option.initFrom(_lightTree);
      option.rect = _lightTree->visualRect(index.siblingAtColumn(0));
      option.features |= QStyleOptionViewItem::HasCheckIndicator;
      const QRect check =
          _lightTree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, _lightTree);
      // Left of the name cell lies the branch area with the expand button, which the view handles
      // itself.
      const bool onButton = point.x() < option.rect.left();
      const bool onCheck = AsLight(node) && check.contains(point);
      if (!onButton && !onCheck) {
        if (node->hasFrames) {
          expand_frames(node, (node->light->getFlags() & LightFlagOpen) == 0);
        } else {
          _lightTree->setExpanded(index.siblingAtColumn(0),
                                  !_lightTree->isExpanded(index.siblingAtColumn(0)));
        }
        return true;
      }
    }
    return false;
  }
  if (event->button() == Qt::RightButton && !_hotNode && slider.contains(point)) {
    // Starts a sweep: as long as the button is down, mouseMoved gives each row the pointer reaches
    // the value under the pointer.
    _hotNode = node;
    _trackDelta = 0;
    set_value(node, GetSliderValue(rec, point));
    return true;
  }
  return false;
}

void TLightListFrame::mouseMoved(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (_trackNode) {
    // Uses the row where the drag began, not the one under the pointer, so the drag goes on when
    // the pointer leaves that row.
    const QModelIndex index = _model->indexOf(_trackNode);
    const TDrawSliderRec rec = sliderRec(_trackNode, sliderRect(index));
    // The distance can carry the value past either end: 0.99 + 0.03 is cut to 1.0.
    set_value(_trackNode, std::clamp(GetSliderValue(rec, point) + _trackDelta, 0.0f, 1.0f));
  } else if (_hotNode) {
    const QModelIndex index = _lightTree->indexAt(point);
    TLightNode* node = TLightTreeModel::node(index);
    // The sweep touches only rows on the level where it began. Dragging from one top light to the
    // next across the members in between leaves those members alone.
    if (!node || node->isPanelRow || !AsLight(node) || node->level != _hotNode->level) return;
    _hotNode = node;
    set_value(node, GetSliderValue(sliderRec(node, sliderRect(index)), point));
  }
}

bool TLightListFrame::keyPressed(QKeyEvent* event) {
  TLightNode* node = focusedNode();
  if (!node) return false;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // Consumed for every row, so the arrows never collapse or expand one.
      const IPtr<ILight> light = AsLight(node);
      if (!light) return true;
      TBinaryLock::TGuard guard(_lock);
      if (!guard) return true;
      light->setIntensity(light->getIntensity() + (event->key() == Qt::Key_Left ? -0.05f : 0.05f));
      _lightTree->viewport()->update();
      apply_light();
      // The same edit by mouse marks the project modified; so does this one.
      set_modified();
      return true;
    }
    case Qt::Key_Tab: {
      if (!node->hasFrames) return false;
      // Opened first, because the panel may not exist before then. The focus goes to the first
      // child found that is visible in the panel and accepts Tab; the key is consumed even if
      // there is none.
      expand_frames(node, true);
      if (node->panel) {
        for (QWidget* child : node->panel->findChildren<QWidget*>()) {
          if (child->isVisibleTo(node->panel) && (child->focusPolicy() & Qt::TabFocus)) {
            child->setFocus(Qt::TabFocusReason);
            break;
          }
        }
      }
      return true;
    }
    default:
      return false;
  }
}

bool TLightListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _lightTree && event->type() == QEvent::KeyPress) {
    return keyPressed(static_cast<QKeyEvent*>(event));
  }
  // The event is not consumed, so the tree still handles its own resize afterwards.
  if (watched == _lightTree && event->type() == QEvent::Resize) layout_frames();
  if (watched != _lightTree->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return mousePressed(static_cast<QMouseEvent*>(event), false);
    case QEvent::MouseButtonDblClick:
      return mousePressed(static_cast<QMouseEvent*>(event), true);
    case QEvent::MouseMove:
      mouseMoved(static_cast<QMouseEvent*>(event));
      // Consumed only during a drag; otherwise the view handles the move as usual.
      return _trackNode || _hotNode;
    case QEvent::MouseButtonRelease: {
      // Read before the nodes are cleared, so that the release is consumed just as the press was.
      // The release of either button ends both kinds of drag.
      const bool dragging = _trackNode || _hotNode;
      _trackNode = _hotNode = nullptr;
      return dragging;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// ---- Painting -----------------------------------------------------------------------------------

bool TLightListFrame::treeFocused() const {
  const QWidget* focus = QApplication::focusWidget();
  // A focused control inside a panel counts too, so the row keeps its focused colours while its
  // values are being edited.
  return _lightTree->hasFocus() || (focus && (focus == this || isAncestorOf(focus)));
}

std::uint8_t TLightListFrame::rowAlpha(const TLightNode* node) const {
  return EffectiveUse(node) ? 255 : DisabledAlpha;
}

TColor TLightListFrame::textColor(const TLightNode* node) const {
  // A light in use has alpha 255, so t is 0. An alpha of 128 would give 127 * 0.8 / 256, about
  // 0.4, and even alpha 0 stays just below 0.8, so the text does not reach the far end of the mix.
  const double t = (255 - rowAlpha(node)) * 0.8 / 256;
  return MixColors(clWindow, clWindowText, t);
}

TColor TLightListFrame::rowColor(const TLightNode* node, bool forPanel) const {
  const TColor tree = ToTColor(_lightTree->palette().color(QPalette::Base));
  TColor colour = node->level == 0 ? BlendColors(clBtnFace, tree, 1, 1) : tree;
  const TLightNode* focused = focusedNode();
  // Rows that are neither focused nor above the focused row keep their plain colour.
  if (!focused || !IsAncestorOrSelf(node, focused)) return colour;
  const TColor selection = treeFocused() ? _focusedSelection : _unfocusedSelection;
  if (forPanel)
    return node == _lastFocused ? BlendColors(tree, selection, 1, 2) : BlendColors(colour, selection, 3, 1);
  // The focused row takes the selection colour itself and the rows above it only a blend, which
  // sets the row apart from its ancestors.
  return node == _lastFocused ? selection : BlendColors(colour, selection, 2, 1);
}

TColor TLightListFrame::selectionBorderColor() const {
  return treeFocused() ? _focusedSelectionBorder : _unfocusedSelectionBorder;
}

// Describes a slider for painting and for hit testing alike, so the thumb is found where it is
// drawn. The canvas is left out, since only drawSlider needs it.
TDrawSliderRec TLightListFrame::sliderRec(const TLightNode* node, const QRect& cell) const {
  const bool focusedTree = treeFocused();
  TDrawSliderRec rec;
  rec.dsBounds = cell;
  // The fill follows the effective intensity and the thumb the light's own, so the two can stand
  // apart.
  rec.dsFill = EffectiveIntensity(node);
  rec.dsPosition = Intensity(node);
  const bool focused = node == focusedNode() && focusedTree;
  rec.dsFocused = focused;
  const TColor tree = ToTColor(_lightTree->palette().color(QPalette::Base));
  rec.dsRightColor = BlendColors(tree, clGray, 10, 1);
  rec.dsFrameColor = clGray;
  rec.dsBackroundColor = rowColor(node, false);
  if (focused) {
    rec.dsLeftColor = clHighlight;
  } else if (node == focusedNode()) {
    rec.dsLeftColor = clSilver;
  } else {
    // The second weight grows with the depth, 2 for a top row, 4 for its members and 6 for theirs,
    // so the shade tells the levels apart.
    rec.dsLeftColor = BlendColorsF(clGray, clSilver, 1, 2.0 * node->level + 2);
  }
  // A slider without the focus is drawn two pixels lower in height: 18 becomes 16.
  if (!focused) rec.dsBounds.adjust(0, 1, 0, -1);
  rec.dsOpacity = rowAlpha(node);
  rec.dsState = focused ? sliderDown : sliderNormal;
  return rec;
}

void TLightListFrame::drawSlider(QPainter* painter, const TLightNode* node, const QRect& cell) const {
  // The same SliderBounds as in sliderRect, so the mouse meets the area that is painted here.
  TDrawSliderRec rec = sliderRec(node, SliderBounds(cell));
  rec.dsCanvas = painter;
  _slider->draw(rec, false);
}

}  // namespace quorix
