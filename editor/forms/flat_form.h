// The element dialog: the properties of every selected element and board at once. A field the
// parts disagree on shows empty (or grayed) and is applied only when the user edits it; the record
// read back names the fields the user touched, and the editor applies those to every part.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_data.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quorix {

struct INProject;
class TEditMaterialFrame;
class TIntSpinEdit;
class TRadioGroup;
class TTexturePreviewBox;
class TUnitSpinEdit;

inline constexpr const char* kFlatFormCaption = "Свойства";
inline constexpr std::array<const char*, 6> kFlatFormPages = {"Общее",    "Координаты", "Размеры",
                                                              "Материал", "Отчёты",     "Дополнительно"};
inline constexpr const char* kMaterialNameLabel = "Наименование: %s";
inline constexpr const char* kMaterialPriceLabel = "Цена: %s";
inline constexpr const char* kCutSizeLabel = "x %s";
inline constexpr const char* kPieceUnit = "шт";

// The measure list: the piece unit after a tab, then the "reports" format's units of length, area
// and volume, trimmed.
std::vector<std::string> MeasureListEntries();
// A check box's state for a field: grayed only while the parts disagree.
Qt::CheckState FieldCheckState(const TPartData& data, TPartDataField field, bool value);

class TFlatForm : public TMultiMonitorForm {
 public:
  TFlatForm();

  // Reading applies the mapping frame to the selected parts that use the material.
  TPartData getData();
  void setData(const TPartData& data);
  int getPage() const;
  void setPage(int page);
  // The project whose selection the mapping frame edits.
  void setContainer(INProject* project) { container = project; }
  // Apply and OK while Apply is enabled.
  void setOnChange(std::function<void()> handler) { onChange = std::move(handler); }

  // The handlers of "Изменить" with a chosen file and of "По умолчанию".
  void setMaterial(const std::string& name);

  QPushButton* applyButton() const { return _apply; }
  TUnitSpinEdit* widthSpin() const { return WidthSpin; }
  TUnitSpinEdit* heightSpin() const { return HeightSpin; }
  TUnitSpinEdit* depthSpin() const { return DepthSpin; }
  TUnitSpinEdit* leftSpin() const { return LeftSpin; }
  QComboBox* priceCombo() const { return PartPriceCombo; }
  QComboBox* measureCombo() const { return UseMeasureCombo; }
  QCheckBox* lockedCheck() const { return LockedCheck; }
  QCheckBox* lockPositionCheck() const { return LockPositionCheck; }
  QTabWidget* pages() const { return _pages; }
  TEditMaterialFrame* materialFrame() const { return frame_material; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void accept() override;

 private:
  void use(TPartDataField field);
  void spinEdited(TUnitSpinEdit* spin, TPartDataField field);
  void checkClicked(QCheckBox* check, bool& value, TPartDataField field);
  void fillPrices();
  void fillMeasures();
  void showMaterial();
  void browsePrice();
  void browseMaterial();
  void apply();

  TPartData data;
  INProject* container = nullptr;
  std::function<void()> onChange;
  IPtr<ITexture> texture;
  std::string material;
  bool locked = false, cutList = false, useList = false, partList = false, useDimension = false,
       lockPosition = false, widthLock = false, heightLock = false, depthLock = false;
  std::int32_t n_mat_rot = 0;
  std::int32_t priceID = -1;
  bool _filling = false;
  std::vector<std::int32_t> _priceIds;

  QTabWidget* _pages;
  std::array<QWidget*, 6> _sheets{};
  QCheckBox* LockedCheck;
  QComboBox* NameComboBox;
  QComboBox* PartPriceCombo;
  QPushButton* PartPriceBrowseButton;
  TUnitSpinEdit* LeftSpin;
  TUnitSpinEdit* BottomSpin;
  TUnitSpinEdit* BackSpin;
  QCheckBox* LockPositionCheck;
  TUnitSpinEdit* WidthSpin;
  TUnitSpinEdit* HeightSpin;
  TUnitSpinEdit* DepthSpin;
  QCheckBox* WidthLockCheck;
  QCheckBox* HeightLockCheck;
  QCheckBox* DepthLockCheck;
  QCheckBox* UseDimensionCheck;
  QLabel* _materialName;
  QLabel* _materialPrice;
  TTexturePreviewBox* _preview;
  QPushButton* _changeMaterial;
  QPushButton* _defaultMaterial;
  TEditMaterialFrame* frame_material;
  QCheckBox* CutListCheck;
  QLabel* _cutLength;
  QLabel* _cutWidth;
  TIntSpinEdit* CutLengthOSpin;
  TIntSpinEdit* CutWidthOSpin;
  QCheckBox* UseListCheck;
  QComboBox* UseMeasureCombo;
  QCheckBox* PartListCheck;
  TRadioGroup* _orientation;
  QPlainTextEdit* ExtrasMemo;
  QPushButton* _apply;
};

TFlatForm* GetFlatForm();

}  // namespace quorix
