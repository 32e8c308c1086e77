/*
 * Drives the material property dialog against a temporary texture folder. The price list and the
 * glass states are checked as plain functions first; then the form opens a material by its
 * relative path, its widgets are changed, and apply() writes the values into the textures.ini
 * beside the image. The form, the price categories and the templates folder are global, so the
 * fixture resets the latter two and each test opens its own material with setMaterialName.
 */
#include "editor/forms/material_property_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "editor/forms/material_light_property_scheme_frame.h"
#include "prices/model/prices.h"
#include "scene/materials/texture_fixture.h"
#include "support/grab_for_review.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {
namespace {

// The empty entry with id -1 stands at index 0, so an id that is not in the list, such as 17,
// falls back to it and the combo box has something to select.
TEST(MaterialPriceList, NoCategoriesStillOffersTheEmptyEntry) {
  TPriceCategories& categories = GetMaterialCategories();
  categories.clear();
  const TPriceEntries entries = PriceListEntries(categories);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::int32_t>{kNoPriceEntry, -1}));
  EXPECT_EQ(PriceEntryIndex(entries, 17), 0);
  EXPECT_EQ(PriceEntryIndex(entries, -1), 0);
}

// The conversion loses information: 5 shows as partially checked, but that state gives 2 when
// turned back. Likewise -1 shows as unchecked, which gives 0.
TEST(MaterialGlass, TheStoredValueShowsInThreeStates) {
  struct TCase {
    std::int32_t glass;
    Qt::CheckState state;
  };
  for (const TCase& c : {TCase{-1, Qt::Unchecked}, TCase{0, Qt::Unchecked}, TCase{1, Qt::Checked},
                         TCase{2, Qt::PartiallyChecked}, TCase{5, Qt::PartiallyChecked}})
    EXPECT_EQ(GlassState(c.glass), c.state) << c.glass;
  EXPECT_EQ(GlassValue(Qt::Unchecked), 0);
  EXPECT_EQ(GlassValue(Qt::Checked), 1);
  EXPECT_EQ(GlassValue(Qt::PartiallyChecked), 2);
}

// Points the templates at the temporary folder and empties the price categories, which earlier
// tests may have filled. The destructor restores the folder; the form is shared and not owned
// here.
class MaterialPropertyFormTest : public testing::TextureTest {
 protected:
  MaterialPropertyFormTest() : _savedTemplates(MaterialTemplatesFolder) {
    MaterialTemplatesFolder = temp.file("templates/");
    GetMaterialCategories().clear();
  }
  ~MaterialPropertyFormTest() override { MaterialTemplatesFolder = _savedTemplates; }

  std::string _savedTemplates;
  TMaterialPropertyForm* form = GetMaterialPropertyForm();
};

TEST_F(MaterialPropertyFormTest, ApplyWritesTheSettingsFileAndTheNextOpenShowsThem) {
  image("wood/oak.bmp");
  // The file keeps sizes in millimetres, while the spin boxes work in metres.
  write("wood/textures.ini", "[oak.bmp]\r\nxmm=300\r\nymm=200\r\nglass=5\r\n");
  form->setMaterialName("wood/oak.bmp");
  ASSERT_NE(form->getTexture(), nullptr);
  EXPECT_EQ(form->getMaterialName(), "oak");
  EXPECT_EQ(form->glassCheckBox()->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(form->applyButton()->isEnabled());
  ASSERT_EQ(form->priceCombo()->count(), 1);
  EXPECT_EQ(form->priceCombo()->currentText().toStdString(), kNoPriceEntry);

  // 0.6 m is written as xmm=600; ymm is not edited and must stay at 200.
  form->xSizeSpin()->setValue(0.6L);
  form->lightingFrame()->materialFrame()->slider(lrReflectivity)->setValue(40);
  EXPECT_TRUE(form->applyButton()->isEnabled());
  form->apply();
  EXPECT_FALSE(form->applyButton()->isEnabled());
  const std::string text = read("wood/textures.ini");
  EXPECT_NE(text.find("xmm=600"), std::string::npos) << text;
  EXPECT_NE(text.find("ymm=200"), std::string::npos) << text;
  EXPECT_NE(text.find("glass=5"), std::string::npos) << text;  // untouched, kept as stored
  EXPECT_NE(text.find("reflectivity=0.4"), std::string::npos) << text;

  // Without this the second opening could be served from the texture still in memory, and the file
  // would not be tested.
  ReleaseTextureCache();
  form->setMaterialName("wood/oak.bmp");
  EXPECT_DOUBLE_EQ(double(form->xSizeSpin()->getValue()), 0.6);
  EXPECT_FLOAT_EQ(form->lightingFrame()->getMaterial().miReflectivity, 0.4f);
}

TEST_F(MaterialPropertyFormTest, AMaterialWithoutTextureIsStoredInItsSettingsEntry) {
  // There is no image file, so getTexture gives null, yet the size comes from the entry: 450 mm
  // shows as 0.45 m.
  write("stone/textures.ini", "[granite.jpg]\r\nxmm=450\r\nglass=-1\r\n");
  form->setMaterialName("stone/granite.jpg");
  EXPECT_EQ(form->getTexture(), nullptr);
  EXPECT_EQ(form->getMaterialName(), "granite");
  EXPECT_DOUBLE_EQ(double(form->xSizeSpin()->getValue()), 0.45);
  EXPECT_EQ(form->glassCheckBox()->checkState(), Qt::Unchecked);
  // Created before the edit, so that what is announced while applying is caught.
  testing::TListening listening;
  form->glassCheckBox()->setCheckState(Qt::Checked);
  form->apply();
  const std::string text = read("stone/textures.ini");
  // The old text "glass=-1" does not contain "glass=1", so a match proves that the new value was
  // written.
  EXPECT_NE(text.find("glass=1"), std::string::npos) << text;
  EXPECT_NE(text.find("xmm=450"), std::string::npos) << text;
  EXPECT_FALSE(listening.names().empty());
}

TEST_F(MaterialPropertyFormTest, TheDialogLooksRight) {
  image("wood/oak.bmp");
  form->setMaterialName("wood/oak.bmp");
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  testing::GrabForReview(*form, "material_property_form");
  form->hide();
}

}  // namespace
}  // namespace quorix
