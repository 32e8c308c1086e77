// The content of the lights window: the project's light tree in two columns (name, intensity
// slider), check boxes for the lights that switch, and one light's property panel open under its
// row. Every edit goes at once into the light, refreshes the editor and marks the project modified;
// the tree is rebuilt from the model after every refresh of the editor and every change of the
// render settings, so it always shows the project. What survives a rebuild lives in the model:
// uses, intensities, the light flags (panel open, children collapsed) and the focused light.
#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "editor/lights/composite_frame.h"
#include "editor/lights/lights_interfaces.h"
#include "editor/lights/slider.h"
#include "editor/partsed.h"
#include "render/data/renderer_settings.h"
#include "scene/lights/figures_lights.h"

namespace quorix {

class TLightListFrame;

// Bits of ILightProxy's flags.
inline constexpr std::uint32_t LightFlagOpen = 1;
inline constexpr std::uint32_t LightFlagCollapsed = 2;

// A row of the tree: a light, or the row that holds its parent's property panel.
struct TLightNode {
  TLightNode* parent = nullptr;
  std::vector<std::unique_ptr<TLightNode>> children;
  int row = 0;
  int level = 0;
  bool isPanelRow = false;
  // Of a light row: its panel (deleted with the row, shown in the panel row), whether some
  // factory handles the light, and the light.
  QPointer<TCompositeFrame> panel;
  bool hasFrames = false;
  IPtr<ILightProxy> light;
};

// The item model over the rebuilt tree.
class TLightTreeModel final : public QAbstractItemModel {
 public:
  explicit TLightTreeModel(TLightListFrame& frame) : _frame(frame) {}

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  static TLightNode* node(const QModelIndex& index);
  QModelIndex indexOf(const TLightNode* node, int column = 0) const;
  TLightNode& root() { return _root; }

  void beginRebuild() { beginResetModel(); }
  void endRebuild() { endResetModel(); }

 private:
  TLightListFrame& _frame;
  TLightNode _root;
};

// Draws the sliders of column 1 and measures the rows (a panel row is as high as its panel).
class TLightItemDelegate final : public QStyledItemDelegate {
 public:
  explicit TLightItemDelegate(TLightListFrame& frame);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 private:
  TLightListFrame& _frame;
};

class TLightListFrame final
    : public QWidget,
      public Implements<TSafeUncountedObject, ILightFrameListener, IRenderSettingsListener, IEditorEvents> {
 public:
  static constexpr int DefaultNodeHeight = 18;
  static constexpr std::uint8_t DisabledAlpha = 103;
  static constexpr const char* NameCaption = "Наименование";
  static constexpr const char* IntensityCaption = "Интенсивность";

  // Takes the editor from the editor host (the main window) when there is one.
  explicit TLightListFrame(QWidget* owner);
  ~TLightListFrame() override;

  void set_editor(TPartsEditor* editor);
  TPartsEditor* editor() const { return _editor; }
  QTreeView* lightTree() const { return _lightTree; }
  TLightTreeModel* model() const { return _model; }
  // The focused row's light, or none.
  IPtr<ILightProxy> light() const;
  void refresh_lights();

  // IEditorEvents.
  void beforeRefresh(TPartsEditor*) override {}
  void afterRefresh(TPartsEditor* editor) override;
  void editorDestroyed(TPartsEditor* editor) override;
  // IRenderSettingsListener.
  void renderSettingsChanged(IRenderSettings* settings) override;
  // ILightFrameListener: a panel changed.
  void frameChanged(IInterface* frame) override;

  // Opens or closes the node's panel, closing any other open one.
  void expand_frames(TLightNode* node, bool open);
  void layout_frames();

  // The painting's pieces, also asked by the model and the delegate.
  bool treeFocused() const;
  std::uint8_t rowAlpha(const TLightNode* node) const;
  TColor rowColor(const TLightNode* node, bool forPanel) const;
  TColor textColor(const TLightNode* node) const;
  TColor selectionBorderColor() const;
  TDrawSliderRec sliderRec(const TLightNode* node, const QRect& cell) const;
  QRect sliderRect(const QModelIndex& index) const;
  void drawSlider(QPainter* painter, const TLightNode* node, const QRect& cell) const;

  // The check box of a row was set.
  void tree_checked(TLightNode* node, bool checked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void addLight(TLightNode* parent, ILightProxy* light, const TLightTree& tree, std::uint32_t focusId,
                TLightNode*& focus);
  void restoreExpansion(TLightNode* node);
  void placePanels(TLightNode* node, bool visible);
  void deletePanels(TLightNode* node);
  void setPanel(TLightNode* node, TCompositeFrame* panel);
  TLightNode* focusedNode() const;
  TLightNode* nodeOfPanel(IInterface* frame, TLightNode* from) const;
  void apply_light();
  void set_modified();
  void set_value(TLightNode* node, float value);
  void tree_focus_changed(TLightNode* node);
  void tree_expansion_changed(const QModelIndex& index, bool expanded);
  bool mousePressed(QMouseEvent* event, bool doubleClick);
  void mouseMoved(QMouseEvent* event);
  bool keyPressed(QKeyEvent* event);
  void appFocusChanged(QWidget* old, QWidget* now);

  QTreeView* _lightTree;
  TLightTreeModel* _model;
  TBinaryLock _lock;
  TPartsEditor* _editor = nullptr;
  IPtr<ISliderDrawer> _slider;
  TLightNode* _lastFocused = nullptr;
  TLightNode* _trackNode = nullptr;
  TLightNode* _hotNode = nullptr;
  float _trackDelta = 0;
  // Set while the frame expands or collapses rows itself, so the view's signals are not edits.
  bool _expanding = false;
  TColor _focusedSelection;
  TColor _focusedSelectionBorder;
  TColor _unfocusedSelection;
  TColor _unfocusedSelectionBorder;
};

}  // namespace quorix
