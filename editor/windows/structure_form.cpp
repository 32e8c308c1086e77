/*
 * Shows the project's entities as two trees, the whole hierarchy and the current selection, and
 * turns clicks, renames and drops in them into changes of the scene. The models are flat
 * snapshots, rebuilt from the container after a refresh; expansion outlives a rebuild because it
 * is kept as a bit per tree in the entity tags. A change begun in a tree goes through a model
 * callback to the form, which tells the editor. Two guards hold this together: _lock mutes tree
 * signals during a rebuild, and _inTreeChange postpones a rebuild until the tree has finished its
 * own event.
 */
#include "editor/windows/structure_form.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/base/events.h"
#include "core/config/format_settings.h"
#include "core/raster/blend_colors.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_entity_list.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

// The payload under this type is the entity's identity in decimal; the entity itself is remembered
// by the model.
constexpr const char* kEntityMime = "application/x-quorix-structure-entity";
constexpr TColor kSelectionBlue = 0xFF0000;  // red 0, green 0, blue 255
constexpr TColor kPathRed = 0x000080;        // red 128, green 0, blue 0

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// TColor keeps red in the low byte, so pure red becomes 0x0000FF and pure blue 0xFF0000; alpha is
// dropped.
TColor FromQColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}
QColor ToQColor(TColor color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::string Length(IFormatSettings* settings, double metres) {
  // Without settings the number is printed with six decimals and no unit: 1.5 gives "1.500000".
  if (!settings) return std::to_string(metres);
  std::string text = settings->formatValue(1, metres);
  // The unit is appended here only when the settings do not have ffUnits set.
  if (!(settings->getFlags() & ffUnits)) {
    if (const IPtr<IFormatUnits> units = settings->getUnits()) text += units->getUnitText(1);
  }
  return text;
}

bool IsTopLevel(const TEntity& entity) {
  // An entity directly under its owner counts as top-level, just as one without a parent does. The
  // cast makes both sides the same pointer type for the comparison.
  return !entity.getParent() || entity.getParent() == static_cast<TGroup*>(entity.getOwner());
}

// Is group the entity itself or inside it?
bool InsideOf(const TEntity* group, const TEntity* entity) {
  // The walk starts at the group itself, so an entity is inside itself; DecideDrop relies on that
  // to refuse a drop of a group onto itself.
  for (const TEntity* walk = group; walk; walk = walk->getParent()) {
    if (walk == entity) return true;
  }
  return false;
}

// Steps from the entity up to a selected or top-level entity.
std::int32_t StepsToSelectedOrTop(TEntity& entity) {
  std::int32_t steps = 0;
  // Zero for an entity that is itself selected or top-level; a child of a selected group gives
  // one.
  for (TEntity* walk = &entity; walk && !walk->getSelected() && !IsTopLevel(*walk);
       walk = walk->getParent()) {
    ++steps;
  }
  return steps;
}

}  // namespace

// ---- texts, decisions and looks ------------------------------------------------------------------

std::string NodeText(TEntity& entity, IFormatSettings* settings, bool bare) {
  std::string name = entity.getName();
  // The bare form feeds the in-place editor, so the dimensions and the group placeholder never end
  // up in a saved name.
  if (bare) return name;
  if (dynamic_cast<TGroup*>(&entity)) return name.empty() ? "[" + std::string(SStructureGroup) + "]" : name;
  if (!name.empty()) name += "   ";
  // A nameless part shows only the bracketed dimensions; the three spaces are added only after a
  // name.
  return name + "(" + Length(settings, entity.getLength()) + " x " + Length(settings, entity.getWidth()) +
         " x " + Length(settings, entity.getDepth()) + ")";
}

std::optional<TDropDecision> DecideDrop(TEntity* entity, TEntity* target, TDropMode mode) {
  if (!entity) return std::nullopt;
  std::optional<TDropDecision> decision;
  if (!target) {
    // A drop on empty space sends the entity to its owner, the root of the hierarchy.
    decision = TDropDecision{entity->getOwner(), -1};
  } else if (mode == TDropMode::Above || mode == TDropMode::Below) {
    TGroup* group = target->getParent();
    if (!group) return std::nullopt;
    std::int32_t index = target->getChildIndex() + (mode == TDropMode::Below ? 1 : 0);
    // The index counts positions after the entity has left its old place. With children A, B, C,
    // D, dropping A below C starts as 3 and becomes 2, because B and C move up by one.
    if (group == entity->getParent() && entity->getChildIndex() < index) --index;
    TGroup* parent = entity->getParent();
    // When the entity is the only child of a group that sits earlier in the target group, the
    // index allows for that emptied group disappearing as well. With G holding only X, then P and
    // Q, dropping X above Q gives 1 instead of 2.
    if (parent && group == parent->getParent() && parent->getChildCount() == 1 &&
        parent->getChildIndex() < index) {
      --index;
    }
    decision = TDropDecision{group, index};
  } else if (mode == TDropMode::On) {
    auto* group = dynamic_cast<TGroup*>(target);
    // Only groups take a drop onto themselves, and dropping into the present parent would change
    // nothing, so it is refused.
    if (!group || group == entity->getParent()) return std::nullopt;
    decision = TDropDecision{group, -1};
  } else {
    return std::nullopt;
  }
  // Refuses a missing owner, and a target group that is the entity or lies within it, which would
  // make the hierarchy a loop.
  if (!decision->group || InsideOf(decision->group, entity)) return std::nullopt;
  return decision;
}

void ApplyDrop(TEntity& entity, const TDropDecision& decision) {
  // The parent is set first because the index is a position among the new group's children.
  entity.setParent(decision.group);
  entity.setChildIndex(decision.index);
  // An entity that lands inside a selected group gives up its own selection, as it is now covered
  // by the group's.
  if (decision.group->getInsideSelection() && entity.getSelected()) {
    if (TContainer* container = dynamic_cast<TContainer*>(entity.getOwner()))
      container->unselectEntity(&entity);
  }
}

void CheckClick(TContainer& container, TEntity& entity, bool keep, std::int32_t treeBit) {
  // Marks the ancestors as expanded, so the rebuild that follows the click keeps the entity in
  // view.
  for (TGroup* walk = entity.getParent(); walk; walk = walk->getParent())
    walk->setTag(walk->getTag() | treeBit);
  ISelectedEntityList* selection = container.getSelection();
  const bool only = selection->getCount() == 1 && selection->getItem(0) == &entity;
  // Read before the clear below, which would otherwise make a selected entity look unselected and
  // turn the click into a select.
  const bool selected = entity.getSelected();
  // A plain click drops the rest of the selection first; when the entity is the only one selected
  // there is no rest, and the click just unselects it.
  if (!keep && !only) container.clearSelects();
  if (selected) {
    container.unselectEntity(&entity);
  } else {
    container.selectEntity(&entity);
  }
}

TNodeLook NodeLook(const TNodeLookInput& in) {
  // The blends build on one another, so their order matters: selection, path, distance, then
  // hidden on top of whatever colour has resulted.
  TNodeLook look{in.font, in.group, in.pointSize};
  if (in.insideSelection) {
    look.color = BlendColorsF(look.color, kSelectionBlue, 1, 4);
    // Inside a selection, groups are bold, but a plain part is bold only when it is selected
    // itself.
    look.bold = in.group || in.selected;
  }
  if ((in.flags & sfHighlightPath) && in.onPath) look.color = BlendColorsF(look.color, kPathRed, 1, 4);
  if ((in.flags & sfBlendFontColor) && in.distance > 0) {
    // The last argument grows with the distance, 0.3 at one step and 0.6 at two; at zero the step
    // is skipped and the colour stays as it is.
    look.color = BlendColorsF(look.color, in.background, 1, 0.3 * in.distance);
  }
  if (in.insideHidden) look.color = BlendColorsF(look.color, clWhite, 1, 1.8);
  if (in.flags & sfBlendFontSize)
    look.pointSize = std::max(7.0, in.pointSize - std::lround(0.25 * in.distance));
  return look;
}

// ---- the model -----------------------------------------------------------------------------------

TStructureModel::TStructureModel(std::int32_t treeBit, QObject* parent)
    : QAbstractItemModel(parent), _treeBit(treeBit) {}

TStructureModel::~TStructureModel() = default;

void TStructureModel::rebuild(TContainer* container) {
  // The reset brackets the whole refill, since indexes handed out earlier carry node numbers that
  // now mean other entities.
  beginResetModel();
  _nodes.clear();
  _roots.clear();
  if (container) {
    if (_treeBit == ProjectTreeBit) {
      // The container is passed as its own project entity, which keeps it from getting a node; its
      // children become the roots.
      addBranch(-1, container, container);
    } else {
      ISelectedEntityList* selection = container->getSelection();
      // Here the selected entities themselves are the roots, with their contents below them.
      for (std::int32_t i = 0; i < selection->getCount(); ++i)
        addBranch(-1, selection->getItem(i), container);
    }
  }
  endResetModel();
}

bool TStructureModel::addBranch(std::int32_t parent, TEntity* entity, TEntity* project) {
  // A volatile entity is left out together with everything below it.
  if (entity->getVolatile()) return false;
  std::int32_t node = parent;
  if (entity != project) {
    // Nodes refer to one another by position in _nodes, because pointers would break when the
    // vector grows. A parent is stored before its children.
    node = static_cast<std::int32_t>(_nodes.size());
    _nodes.push_back({entity, entity->getIdentity(), parent, 0, {}});
    // Taken only after the push_back, which may move the nodes and leave an earlier reference
    // dangling.
    std::vector<std::int32_t>& siblings = parent < 0 ? _roots : _nodes[parent].children;
    _nodes[node].row = static_cast<std::int32_t>(siblings.size());
    siblings.push_back(node);
    if (entity->getSelected()) {
      // A selected entity opens the nodes above it so that it can be seen, and marks them as
      // partly checked.
      for (std::int32_t up = parent; up >= 0; up = _nodes[up].parent) {
        _nodes[up].expand = true;
        _nodes[up].mixed = true;
      }
    }
  }
  bool selectedBelow = false;
  if (auto* group = dynamic_cast<TGroup*>(entity)) {
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) {
      if (addBranch(node, group->getChild(i), project)) selectedBelow = true;
    }
  }
  // Brings back an expansion the user left behind: the tag carries a bit for this tree, set and
  // cleared by the tree's expand and collapse signals.
  if (entity != project && (entity->getTag() & _treeBit)) _nodes[node].expand = true;
  return selectedBelow || entity->getSelected();
}

TEntity* TStructureModel::entity(const QModelIndex& index) const {
  // An index carries its node number as internal id, so lookup is direct; the pointer is the one
  // recorded at the last rebuild.
  return index.isValid() ? _nodes[index.internalId()].entity : nullptr;
}

std::optional<std::uint32_t> TStructureModel::identity(const QModelIndex& index) const {
  if (!index.isValid()) return std::nullopt;
  // Answers from the stored copy without touching the entity, which matters because rebuildTree
  // asks before the refill, when the entity may already be gone.
  return _nodes[index.internalId()].identity;
}

QModelIndex TStructureModel::indexOf(std::int32_t node) const {
  return createIndex(_nodes[node].row, 0, static_cast<quintptr>(node));
}

QModelIndex TStructureModel::find(std::uint32_t identity) const {
  // A linear search in tree order; an identity that has left the tree gives an invalid index.
  for (std::size_t i = 0; i < _nodes.size(); ++i) {
    if (_nodes[i].identity == identity) return indexOf(static_cast<std::int32_t>(i));
  }
  return {};
}

// The list comes out in storage order, parents before their children, so a tree can be opened from
// the top down.
std::vector<QModelIndex> TStructureModel::expandedNodes() const {
  std::vector<QModelIndex> result;
  for (std::size_t i = 0; i < _nodes.size(); ++i) {
    if (_nodes[i].expand) result.push_back(indexOf(static_cast<std::int32_t>(i)));
  }
  return result;
}

QModelIndex TStructureModel::index(int row, int column, const QModelIndex& parent) const {
  const std::vector<std::int32_t>& children =
      parent.isValid() ? _nodes[parent.internalId()].children : _roots;
  if (column != 0 || row < 0 || row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex TStructureModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const std::int32_t parent = _nodes[child.internalId()].parent;
  // Top-level nodes have parent -1, which Qt expects as an invalid index.
  return parent < 0 ? QModelIndex() : indexOf(parent);
}

int TStructureModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(parent.isValid() ? _nodes[parent.internalId()].children.size() : _roots.size());
}

int TStructureModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant TStructureModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TNode& node = _nodes[index.internalId()];
  TEntity& entity = *node.entity;
  switch (role) {
    case Qt::DisplayRole:
      return Q(NodeText(entity, _settings));
    case Qt::EditRole:
      return Q(NodeText(entity, _settings, true));
    case Qt::CheckStateRole:
      // Returning nothing leaves the selection tree without check boxes.
      if (_treeBit != ProjectTreeBit) return {};
      // Selection wins over the mixed mark: a selected group with selected contents shows as
      // checked, not partly checked.
      return entity.getSelected() ? Qt::Checked : node.mixed ? Qt::PartiallyChecked : Qt::Unchecked;
    case Qt::DecorationRole: {
      auto* group = dynamic_cast<TGroup*>(&entity);
      if (!group) return {};
      // Locked takes precedence over selected when both apply.
      const QStyle::StandardPixmap picture = entity.getLocked()            ? QStyle::SP_DirLinkIcon
                                             : entity.getInsideSelection() ? QStyle::SP_DirOpenIcon
                                                                           : QStyle::SP_DirClosedIcon;
      const QIcon icon = QApplication::style()->standardIcon(picture);
      return entity.getInsideHidden() ? QIcon(icon.pixmap(16, QIcon::Disabled)) : icon;
    }
    default:
      return {};
  }
}

bool TStructureModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TEntity* target = entity(index);
  if (!target) return false;
  if (role == Qt::EditRole) {
    target->setName(value.toString().toStdString());
    // The name is already set when the callback runs, so the undo state it saves includes the new
    // name.
    if (onRenamed) onRenamed(*target);
    return true;
  }
  // The check box stands for the scene's selection, so nothing is stored here: the callback
  // changes the selection and the new state is read back from the entity. Hence the false result.
  if (role == Qt::CheckStateRole && onChecked) onChecked(*target);
  return false;
}

Qt::ItemFlags TStructureModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the empty area and the gaps between roots; it has to accept drops
  // for an entity to be brought to the top level.
  if (!index.isValid()) return _treeBit == ProjectTreeBit ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  if (_treeBit == ProjectTreeBit)
    result |= Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return result;
}

// The drop does the move itself: a copy action keeps the view from removing rows after it.
Qt::DropActions TStructureModel::supportedDragActions() const {
  return Qt::CopyAction;
}
Qt::DropActions TStructureModel::supportedDropActions() const {
  return Qt::CopyAction;
}

QStringList TStructureModel::mimeTypes() const {
  return {kEntityMime};
}

QMimeData* TStructureModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  // Only the first index is dragged. Its entity is kept here so that drop decisions can use it
  // without looking it up from the payload; an empty list must return earlier.
  _dragged = entity(indexes.first());
  auto* data = new QMimeData;
  data->setData(kEntityMime, QByteArray::number(_dragged->getIdentity()));
  return data;
}

std::optional<TDropDecision> TStructureModel::decide(int row, const QModelIndex& parent) const {
  // Qt gives row -1 with a valid parent for a drop onto an item, -1 without a parent for empty
  // space, and a row from 0 up for a gap between items.
  if (!parent.isValid() && row < 0) return DecideDrop(_dragged, nullptr, TDropMode::None);
  if (row < 0) return DecideDrop(_dragged, entity(parent), TDropMode::On);
  const int count = rowCount(parent);
  if (count == 0) return std::nullopt;
  // With three children, row 1 becomes above child 1, while row 3 lies past the end and becomes
  // below child 2.
  if (row < count) return DecideDrop(_dragged, entity(index(row, 0, parent)), TDropMode::Above);
  return DecideDrop(_dragged, entity(index(count - 1, 0, parent)), TDropMode::Below);
}

bool TStructureModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                      const QModelIndex& parent) const {
  // The payload must name the remembered entity, so data in this format from another drag is
  // refused.
  if (!data->hasFormat(kEntityMime) || !_dragged ||
      data->data(kEntityMime) != QByteArray::number(_dragged->getIdentity())) {
    return false;
  }
  return decide(row, parent).has_value();
}

bool TStructureModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  const std::optional<TDropDecision> decision = decide(row, parent);
  // Cleared only after the decision, which reads it; from then on further drops are refused until
  // a new drag begins.
  TEntity* dragged = std::exchange(_dragged, nullptr);
  if (onDropped) onDropped(*dragged, *decision);
  return true;
}

// ---- the delegate --------------------------------------------------------------------------------

TStructureDelegate::TStructureDelegate(QTreeView* tree, const TStructureFlags* flags)
    : QStyledItemDelegate(tree), _tree(tree), _flags(flags) {}

void TStructureDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const auto* model = static_cast<const TStructureModel*>(index.model());
  TEntity* entity = model->entity(index);
  if (!entity) return;
  // The row under the mouse defines the path; with none, the current row does.
  const QModelIndex pathEnd = hot.isValid() ? hot : _tree->currentIndex();
  // The node's steps up to a top-level node or to a node on the path.
  std::unordered_set<quintptr> path;
  // The path holds that row and all its ancestors, so the loop below can stop at the nearest
  // common one.
  for (QModelIndex walk = pathEnd; walk.isValid(); walk = walk.parent()) path.insert(walk.internalId());
  std::int32_t toPath = 0;
  // With A holding B and D, and C in B, hovering D makes the path D and A. C then counts two
  // steps, through B to A; D counts none.
  for (QModelIndex walk = index; walk.parent().isValid() && !path.count(walk.internalId());
       walk = walk.parent()) {
    ++toPath;
  }
  TNodeLookInput input;
  input.font = FromQColor(option->palette.color(QPalette::Text));
  input.background = FromQColor(option->palette.color(QPalette::Base));
  input.flags = *_flags;
  input.group = dynamic_cast<TGroup*>(entity) != nullptr;
  input.selected = entity->getSelected();
  input.insideSelection = entity->getInsideSelection();
  input.insideHidden = entity->getInsideHidden();
  input.onPath = path.count(index.internalId()) != 0;
  // The nearer anchor decides the fading, so rows close to either the selection or the path stay
  // strong.
  input.distance = std::min(StepsToSelectedOrTop(*entity), toPath);
  input.pointSize = option->font.pointSizeF();
  const TNodeLook look = NodeLook(input);
  const bool focusedSelection = _tree->hasFocus() && index == _tree->currentIndex();
  // The focused current row keeps the style's own text colour, which has to stay readable on the
  // highlight.
  if (!focusedSelection) option->palette.setColor(QPalette::Text, ToQColor(look.color));
  if (*_flags & sfBlendFontSize) option->font.setPointSizeF(look.pointSize);
  if (*_flags & sfBoldParents) option->font.setBold(look.bold);
}

// ---- the form ------------------------------------------------------------------------------------

class TStructureForm::TFormatEvents final : public Implements<TSafeUncountedObject, IFormatSettingsEvents> {
 public:
  explicit TFormatEvents(TStructureForm& form) : _form(form) {}
  // The dimensions in the node texts depend on these settings, so a change needs the trees filled
  // anew.
  void formatSettingsChanged(IFormatSettings*) override { _form.rebuild(); }

 private:
  TStructureForm& _form;
};

TStructureForm::TStructureForm(QWidget* parent)
    : TDockerForm("StructureForm", Q(SStructureCaption), true, parent),
      _pages(new QTabWidget(this)),
      _projectModel(new TStructureModel(ProjectTreeBit, this)),
      _selectionModel(new TStructureModel(SelectionTreeBit, this)),
      _projectTree(makeTree(_projectModel)),
      _selectionTree(makeTree(_selectionModel)),
      _refreshTimer(new QTimer(this)),
      _link("StructureForm", {[this] { afterRefresh(); }, nullptr}),
      _formatEvents(std::make_unique<TFormatEvents>(*this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(_pages);
  _pages->addTab(_projectTree, Q(SStructureProjectTab));
  _pages->addTab(_selectionTree, Q(SStructureSelectionTab));
  _pages->setCurrentWidget(_projectTree);

  _projectTree->setDragEnabled(true);
  _projectTree->setAcceptDrops(true);
  _projectTree->setDropIndicatorShown(true);
  _projectTree->setDragDropMode(QAbstractItemView::DragDrop);
  _projectTree->setDefaultDropAction(Qt::CopyAction);

  // While a preview lasts, the timer looks every 100 ms whether it has ended.
  _refreshTimer->setInterval(100);
  connect(_refreshTimer, &QTimer::timeout, this, &TStructureForm::refreshTimerTimer);

  _projectModel->onChecked = [this](TEntity& entity) {
    // The change is ignored while a rebuild is filling the trees, and without an editor there is
    // no container to act on.
    if (_lock.locked() || !editor()) return;
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    // The update can refresh the editor and so reach rebuild while the view is still inside
    // setData; the mark makes rebuild queue itself instead of resetting the model there.
    _inTreeChange = true;
    CheckClick(*editor()->getContainer(), entity, (keys & (Qt::ShiftModifier | Qt::ControlModifier)) != 0,
               ProjectTreeBit);
    editor()->update(true, true);
    _inTreeChange = false;
  };
  _projectModel->onDropped = [this](TEntity& entity, const TDropDecision& decision) {
    if (!editor()) return;
    _inTreeChange = true;
    // Painting is held back while the hierarchy changes under a model that still describes the old
    // one.
    _projectTree->setUpdatesEnabled(false);
    ApplyDrop(entity, decision);
    _projectTree->setUpdatesEnabled(true);
    // The undo state is saved after the move, with the entity already in its new place.
    editor()->saveUndo(true, true);
    _inTreeChange = false;
  };
  for (TStructureModel* model : {_projectModel, _selectionModel}) {
    model->setFormatSettings(InputFormatSettings.get());
    model->onRenamed = [this](TEntity&) {
      if (!editor()) return;
      _inTreeChange = true;
      editor()->saveUndo(true, true);
      _inTreeChange = false;
    };
  }
  ConnectEvents(InputFormatSettings.get(), _formatEvents.get(), "InputFormatSettings -> StructureForm");
}

TStructureForm::~TStructureForm() {
  // The listener is disconnected before its unique_ptr destroys it, so no format change can reach
  // a dead object.
  DisconnectEvents(InputFormatSettings.get(), _formatEvents.get());
  setEditor(nullptr);
}

QTreeView* TStructureForm::makeTree(TStructureModel* model) {
  auto* tree = new QTreeView(this);
  tree->setModel(model);
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // Without tracking, the entered signal would come only while a button is held, and the hot row
  // would not follow the mouse.
  tree->setMouseTracking(true);
  tree->setUniformRowHeights(!(_displayFlags & sfBlendFontSize));
  // The delegate gets the address of the flags, so a later change of them takes effect at the next
  // paint.
  tree->setItemDelegate(new TStructureDelegate(tree, &_displayFlags));
  tree->viewport()->installEventFilter(this);
  tree->installEventFilter(this);
  const std::int32_t bit = model->treeBit();
  connect(tree, &QTreeView::expanded, this, [this, model, bit](const QModelIndex& index) {
    // Expansion done by a rebuild is restored from the tags and must not be written back; only the
    // user's own is recorded.
    if (_lock.locked()) return;
    if (TEntity* entity = model->entity(index)) entity->setTag(entity->getTag() | bit);
  });
  connect(tree, &QTreeView::collapsed, this, [this, model, bit](const QModelIndex& index) {
    if (_lock.locked()) return;
    if (TEntity* entity = model->entity(index)) entity->setTag(entity->getTag() & ~bit);
  });
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, tree, model, bit](const QModelIndex& current) {
            // The path runs to the current row, so a change of it can recolour rows anywhere in
            // view; this repaint is asked for even during a rebuild.
            tree->viewport()->update();
            if (_lock.locked()) return;
            if (TEntity* entity = model->entity(current)) markAncestors(entity, bit);
          });
  connect(tree, &QTreeView::entered, this, [tree](const QModelIndex& index) {
    static_cast<TStructureDelegate*>(tree->itemDelegate())->hot = index;
    tree->viewport()->update();
  });
  connect(tree, &QTreeView::doubleClicked, this, [this, model](const QModelIndex& index) {
    TEntity* entity = model->entity(index);
    if (entity && editor()) editor()->entityProperties(entity);
  });
  return tree;
}

void TStructureForm::markAncestors(TEntity* entity, std::int32_t bit) {
  // Marks the parents but not the entity itself: its place has to stay visible, while its own
  // expansion is left alone.
  for (TGroup* walk = entity->getParent(); walk; walk = walk->getParent()) walk->setTag(walk->getTag() | bit);
}

bool TStructureForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Leave) {
    for (QTreeView* tree : {_projectTree, _selectionTree}) {
      // Leave is looked for on the viewport, where the rows receive the mouse; clearing the hot
      // row lets the path fall back to the current one.
      if (watched == tree->viewport()) {
        static_cast<TStructureDelegate*>(tree->itemDelegate())->hot = {};
        tree->viewport()->update();
      }
    }
  }
  return TDockerForm::eventFilter(watched, event);
}

void TStructureForm::setDisplayFlags(TStructureFlags value) {
  if (value == _displayFlags) return;
  _displayFlags = value;
  // Rows of one height let the trees lay out without measuring every node; sizes that shrink with
  // the depth need each row measured.
  for (QTreeView* tree : {_projectTree, _selectionTree})
    tree->setUniformRowHeights(!(_displayFlags & sfBlendFontSize));
  _projectTree->viewport()->update();
}

void TStructureForm::showEvent(QShowEvent* event) {
  TDockerForm::showEvent(event);
  // Refreshes are skipped while the window is hidden, so the trees are brought up to date on
  // showing.
  rebuild();
}

void TStructureForm::afterRefresh() {
  if (!editor()) return;
  if (editor()->getPreview()) {
    // Starting a running timer restarts its interval, so a stream of preview refreshes keeps
    // putting the rebuild off.
    _refreshTimer->start();
  } else {
    _refreshTimer->stop();
    rebuild();
  }
}

void TStructureForm::refreshTimerTimer() {
  // While the preview goes on the timer keeps running; once it is over, or the editor is gone, the
  // timer stops and a single rebuild is tried.
  if (editor() && editor()->getPreview()) return;
  _refreshTimer->stop();
  rebuild();
}

void TStructureForm::rebuild() {
  if (!isVisible() || !editor()) return;
  if (_inTreeChange) {
    // The tree is inside its own handling of the change: rebuild once it is over.
    QMetaObject::invokeMethod(this, &TStructureForm::rebuild, Qt::QueuedConnection);
    return;
  }
  // Held over both trees, so the expanded and current-changed signals raised below do not alter
  // entity tags.
  const TBinaryLock::TGuard guard(_lock);
  TContainer* container = editor()->getContainer();
  rebuildTree(_projectTree, _projectModel, container);
  rebuildTree(_selectionTree, _selectionModel, container);
}

void TStructureForm::rebuildTree(QTreeView* tree, TStructureModel* model, TContainer* container) {
  tree->setUpdatesEnabled(false);
  // Focus and scroll position are taken before the refill, whose reset loses them. Focus is kept
  // as an identity because node numbers change.
  const std::optional<std::uint32_t> focusedIdentity = model->identity(tree->currentIndex());
  const int scroll = tree->verticalScrollBar()->value();
  // The hot index belongs to the old nodes and has to go before anything paints with the new ones.
  static_cast<TStructureDelegate*>(tree->itemDelegate())->hot = {};
  model->rebuild(container);
  // Expansion comes before focus and scrolling, as the scroll range depends on how many rows are
  // open.
  for (const QModelIndex& index : model->expandedNodes()) tree->setExpanded(index, true);
  if (focusedIdentity) {
    const QModelIndex index = model->find(*focusedIdentity);
    if (index.isValid()) tree->setCurrentIndex(index);
  }
  // Set last because making a row current may scroll to it, which would move the view away from
  // where the user left it.
  tree->verticalScrollBar()->setValue(scroll);
  tree->setUpdatesEnabled(true);
  tree->viewport()->repaint();
}

TStructureForm* GetStructureForm() {
  static TStructureForm* form = nullptr;
  return CreateFormOnce(form);
}

}  // namespace quorix
