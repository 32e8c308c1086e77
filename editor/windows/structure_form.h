// The structure window: the project's entity tree, where the user selects by check box, renames in
// place, regroups by drag and drop and opens element properties; and a second page with the selected
// entities and their contents. Both trees are rebuilt whole after every editor refresh (during a
// preview once it ends), keeping focus, scroll position and expansion; expansion lives in one bit per
// tree of each entity's tag.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/update.h"
#include "core/config/conversion_intf.h"
#include "core/raster/graphics_colors.h"
#include "editor/windows/editor_link.h"
#include "ui/docking/docker_base.h"

namespace quorix {

inline constexpr std::string_view SStructureCaption = "Структура проекта";
inline constexpr std::string_view SStructureProjectTab = "Весь проект";
inline constexpr std::string_view SStructureSelectionTab = "Выбранные";
inline constexpr std::string_view SStructureGroup = "группа";

// The tag bits of the two trees.
inline constexpr std::int32_t ProjectTreeBit = 1;
inline constexpr std::int32_t SelectionTreeBit = 2;

enum TStructureFlag : std::uint8_t {
  sfBoldParents = 1 << 0,
  sfHighlightPath = 1 << 1,
  sfBlendFontColor = 1 << 2,
  sfBlendFontSize = 1 << 3,
};
using TStructureFlags = std::uint8_t;
inline constexpr TStructureFlags DefaultStructureFlags = sfBoldParents | sfHighlightPath | sfBlendFontColor;

// The node text: an unnamed group "[группа]"; another entity its name, three blanks and its sizes
// "(l x w x d)" in the settings (only the sizes when it has no name). With bare, only the name.
std::string NodeText(TEntity& entity, IFormatSettings* settings, bool bare = false);

// Where a drop puts the dragged entity: into group at index (-1 appends).
struct TDropDecision {
  TGroup* group;
  std::int32_t index;
  friend bool operator==(const TDropDecision&, const TDropDecision&) = default;
};
enum class TDropMode : std::uint8_t { None, Above, Below, On };
// None when the drop is refused: no dragged entity, a drop on what is no other group, or a group
// that is the entity or lies inside it. Without target the entity goes to the end of its project.
std::optional<TDropDecision> DecideDrop(TEntity* entity, TEntity* target, TDropMode mode);
// Moves the entity there; one that lands inside the selection leaves it (its group carries it).
void ApplyDrop(TEntity& entity, const TDropDecision& decision);

// A click on the entity's check box: the ancestors keep the tree's expansion bit; without keep
// (Shift, Ctrl) and unless the entity is the only selected one the selection is emptied first; then
// the entity is toggled.
void CheckClick(TContainer& container, TEntity& entity, bool keep, std::int32_t treeBit);

// The look of a node's text.
struct TNodeLookInput {
  TColor font = clBlack;
  TColor background = clWhite;
  TStructureFlags flags = DefaultStructureFlags;
  bool group = false;
  bool selected = false;
  bool insideSelection = false;
  bool insideHidden = false;
  bool onPath = false;        // the hot or focused node or one of its ancestors
  std::int32_t distance = 0;  // m: the fewer of the steps to a selected or top-level entity and to the path
  double pointSize = 9;
};
struct TNodeLook {
  TColor color;
  bool bold;  // applies only with sfBoldParents
  double pointSize;
};
TNodeLook NodeLook(const TNodeLookInput& input);

// One tree's nodes, rebuilt whole from the project: the project tree holds the project's branch, the
// selection tree one branch per selected entity in the selection's order. Volatile entities and what
// lies below them are left out.
class TStructureModel final : public QAbstractItemModel {
 public:
  TStructureModel(std::int32_t treeBit, QObject* parent = nullptr);
  ~TStructureModel() override;

  std::int32_t treeBit() const { return _treeBit; }
  void setFormatSettings(IFormatSettings* settings) { _settings = settings; }
  // What the user did through the tree: the entity renamed, dropped or its check box clicked. The
  // tree's own check change is refused: the rebuild after the refresh shows the new state.
  std::function<void(TEntity&)> onRenamed;
  std::function<void(TEntity&, const TDropDecision&)> onDropped;
  std::function<void(TEntity&)> onChecked;

  void rebuild(TContainer* container);
  TEntity* entity(const QModelIndex& index) const;
  // The identity the node's entity had at the rebuild: safe to read after the entity went.
  std::optional<std::uint32_t> identity(const QModelIndex& index) const;
  // The node of the entity with that identity; invalid when there is none.
  QModelIndex find(std::uint32_t identity) const;
  // Nodes to expand after a rebuild: a selected descendant or the entity's own bit.
  std::vector<QModelIndex> expandedNodes() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  struct TNode {
    TEntity* entity;
    std::uint32_t identity;
    std::int32_t parent;  // -1 for a root
    std::int32_t row;
    std::vector<std::int32_t> children;
    bool expand = false;
    bool mixed = false;
  };

  bool addBranch(std::int32_t parent, TEntity* entity, TEntity* project);
  std::optional<TDropDecision> decide(int row, const QModelIndex& parent) const;
  QModelIndex indexOf(std::int32_t node) const;

  std::int32_t _treeBit;
  IFormatSettings* _settings = nullptr;
  std::vector<TNode> _nodes;
  std::vector<std::int32_t> _roots;
  mutable TEntity* _dragged = nullptr;
};

// Paints each node's text in the colour, weight and size of its place in the tree.
class TStructureDelegate final : public QStyledItemDelegate {
 public:
  TStructureDelegate(QTreeView* tree, const TStructureFlags* flags);

  QModelIndex hot;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QTreeView* _tree;
  const TStructureFlags* _flags;
};

class TStructureForm final : public TDockerForm {
 public:
  explicit TStructureForm(QWidget* parent = nullptr);
  ~TStructureForm() override;

  TPartsEditor* editor() const { return _link.editor(); }
  void setEditor(TPartsEditor* editor) { _link.setEditor(editor); }
  TStructureFlags displayFlags() const { return _displayFlags; }
  void setDisplayFlags(TStructureFlags value);

  QTabWidget* PageControl() const { return _pages; }
  QTreeView* ProjectTree() const { return _projectTree; }
  QTreeView* SelectionTree() const { return _selectionTree; }
  TStructureModel* projectModel() const { return _projectModel; }
  TStructureModel* selectionModel() const { return _selectionModel; }
  QTimer* RefreshTimer() const { return _refreshTimer; }

  void rebuild();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TFormatEvents;

  void afterRefresh();
  void refreshTimerTimer();
  QTreeView* makeTree(TStructureModel* model);
  void rebuildTree(QTreeView* tree, TStructureModel* model, TContainer* container);
  void markAncestors(TEntity* entity, std::int32_t bit);

  // First: the trees read it as they are made.
  TStructureFlags _displayFlags = DefaultStructureFlags;
  QTabWidget* _pages;
  TStructureModel* _projectModel;
  TStructureModel* _selectionModel;
  QTreeView* _projectTree;
  QTreeView* _selectionTree;
  QTimer* _refreshTimer;
  TBinaryLock _lock;
  // Set while a change made through a tree runs: the rebuild it causes waits until the tree's own
  // handling is over.
  bool _inTreeChange = false;
  TEditorLink _link;
  std::unique_ptr<TFormatEvents> _formatEvents;
};

// The one window, made on first use.
TStructureForm* GetStructureForm();

}  // namespace quorix
