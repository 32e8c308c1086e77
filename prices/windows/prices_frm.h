// The price list tool window: the part and the material categories in one grid each, on two tab
// sheets, edited in place as the user types. Empty rows (added, never changed) go when the user
// leaves them; the lists are saved when the window goes at shutdown.
#pragma once

#include <QTabWidget>
#include <string>

#include "core/base/interfaced_objects.h"
#include "prices/model/prices.h"
#include "prices/windows/b_draw_grid.h"
#include "ui/docking/docker_base.h"

class QMenu;

namespace quorix {

inline constexpr const char* PricesFormCaption = "Прайс-лист";
inline constexpr const char* PartSheetCaption = "Элементы";
inline constexpr const char* MaterialSheetCaption = "Материалы";
inline constexpr const char* DeleteCategoryQuestion = "Удалить: %s ?";
inline constexpr const char* PriceFileFilter = "Файл текст (*.csv)";

// The files the lists are saved to when the window goes; start-up names the ones it loaded.
void SetPriceCategoryFiles(std::string partFile, std::string materialFile);

class TPricesForm : public TDockerForm, public Implements<TSafeUncountedObject, IPriceCategoriesEvents> {
 public:
  explicit TPricesForm(QWidget* parent = nullptr, bool dockable = true);
  ~TPricesForm() override;

  // The ID of the current row's category (-1 for none); setting makes its row current (the first
  // row when no category has the ID).
  std::int32_t partCategoryID() const;
  void setPartCategoryID(std::int32_t id);
  std::int32_t materialCategoryID() const;
  void setMaterialCategoryID(std::int32_t id);

  TBetterDrawGrid* partGrid() const { return _partGrid; }
  TBetterDrawGrid* materialGrid() const { return _materialGrid; }
  QTabWidget* pageControl() const { return _pageControl; }
  QMenu* popupMenu() const { return _popupMenu; }

  void priceCategoriesChanged(TPriceCategories& categories) override;

  // The menu's commands on the grid of the visible sheet.
  void insertCategory();
  void deleteCategory();
  void importCategories();
  void exportCategories();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Whether the grid takes edits; the picker answers no while it only chooses.
  virtual bool gridEditing() const { return true; }

 private:
  TBetterDrawGrid* makeGrid(TPriceCategories& list, std::initializer_list<int> widths);
  TBetterDrawGrid* visibleGrid() const;
  static std::int32_t currentID(const TBetterDrawGrid* grid);
  static void setCurrentID(TBetterDrawGrid* grid, std::int32_t id);
  // Frees the current row's category when it is empty; whether it did.
  bool dropEmptyRow(TBetterDrawGrid* grid, int row);
  void appendCategory(TBetterDrawGrid* grid);
  void insertCategory(TBetterDrawGrid* grid);
  void deleteCategory(TBetterDrawGrid* grid);
  bool keyPressed(TBetterDrawGrid* grid, int key);
  QWidget* createEditor(TBetterDrawGrid* grid, QWidget* parent, int column, int row);
  void saveLists();

  QTabWidget* _pageControl = nullptr;
  TBetterDrawGrid* _partGrid = nullptr;
  TBetterDrawGrid* _materialGrid = nullptr;
  QMenu* _popupMenu = nullptr;
  std::string _oldText;
  bool _cancel = false;
};

TPricesForm* GetPricesForm();

}  // namespace quorix
