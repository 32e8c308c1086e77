// The material dialog: a material's texture settings (size, thickness, price category, glass,
// whole-project replacement, border and its colour) and its lighting. Apply and OK store the
// settings: into the loaded texture, which saves its "textures.ini" at once, or, for a material
// whose texture cannot be loaded, into its entry of the settings file.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/materials/renderer_textures.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quorix {

class TMaterialLightPropertySchemeFrame;
class TPriceCategories;
class TUnitSpinEdit;

inline constexpr const char* kMaterialPropertyCaption = "Свойства материала";
inline constexpr const char* kNoPriceEntry = "<пусто>";

// A price list entry: the text shown and the category's identifier.
using TPriceEntries = std::vector<std::pair<std::string, std::int32_t>>;
// "<пусто>" (-1) first, then every category that is not empty.
TPriceEntries PriceListEntries(const TPriceCategories& categories);
// The index of the identifier in the entries; 0 ("<пусто>") when it is none of them.
int PriceEntryIndex(const TPriceEntries& entries, std::int32_t id);
// The glass setting as a check state: 0 and below off, 1 on, 2 and more the grayed third state.
Qt::CheckState GlassState(std::int32_t glass);
std::int32_t GlassValue(Qt::CheckState state);
// The settings the dialog shows of a material: its texture's, else its entry's in the settings file
// of its folder, else the folder's defaults.
TTextureData MaterialSettings(ITexture* texture, const std::string& fileName);

class TMaterialPropertyForm : public TMultiMonitorForm {
 public:
  TMaterialPropertyForm();

  std::string getMaterialName() const;
  // Fills the dialog for a material file name, full or below the materials folder.
  void setMaterialName(const std::string& name);
  int ShowModal();
  // What the dialog shows now.
  TTextureData getSettings() const;
  // Stores what the dialog shows; Apply then stays disabled until the next change.
  void apply();

  QPushButton* applyButton() const { return _apply; }
  QComboBox* priceCombo() const { return PriceCombo; }
  QCheckBox* glassCheckBox() const { return GlassCheckBox; }
  TUnitSpinEdit* xSizeSpin() const { return XSizeSpin; }
  TMaterialLightPropertySchemeFrame* lightingFrame() const { return MaterialPropertiesFrame; }
  ITexture* getTexture() const { return texture.get(); }

 protected:
  void accept() override;
  void showEvent(QShowEvent* event) override;

 private:
  void fillPrices(std::int32_t id);
  void showBorderColor();
  void changed();
  void browsePrice();
  void browseBorderColor();

  IPtr<ITexture> texture;
  std::string _fileName;  // the material's full file name
  TTextureData _shown;
  bool _filling = false;
  TPriceEntries _prices;
  QTabWidget* _pages;
  QLineEdit* NameEdit;
  TUnitSpinEdit* XSizeSpin;
  TUnitSpinEdit* YSizeSpin;
  TUnitSpinEdit* ThicknessSpin;
  QWidget* _thicknessLabel;
  QComboBox* PriceCombo;
  QPushButton* PriceBrowseButton;
  QCheckBox* GlassCheckBox;
  QCheckBox* ExpandCheckBox;
  TUnitSpinEdit* BorderSpin;
  QFrame* BorderColorShape;
  QPushButton* BorderColorBrowseButton;
  QColor _borderColor;
  TMaterialLightPropertySchemeFrame* MaterialPropertiesFrame;
  QPushButton* _apply;
};

TMaterialPropertyForm* GetMaterialPropertyForm();

}  // namespace quorix
