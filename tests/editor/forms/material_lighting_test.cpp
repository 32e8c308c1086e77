/*
 * Exercises material lighting from the single percent rows up to the frames that edit a material
 * and keep named templates. Rows turn whole percents into the float fields of TMaterialInfo,
 * templates travel through an INI file, and the frames tie both together by comparing the current
 * material with the loaded templates. Tests that touch the file use a fixture that points the
 * global MaterialTemplatesFolder at a temporary folder, so they must write the file before loading
 * it. Message boxes are answered by a TBoxAnswers that has to be alive when the frame asks.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <limits>

#include "core/config/config_impl.h"
#include "core/config/paths.h"
#include "editor/forms/form_test_support.h"
#include "editor/forms/material_light_prop_frame.h"
#include "editor/forms/material_light_property_scheme_frame.h"
#include "editor/forms/material_scheme_name_form.h"
#include "editor/forms/material_schemes.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using forms_test::TBoxAnswers;
using testing::TTempFolder;

// Sets ambient and diffuse alone and leaves the other fields at their defaults, so two results
// compare equal exactly when v is the same. Fields run on a scale where 0.1 shows as 10 on a
// slider.
TMaterialInfo Grey(float v) {
  TMaterialInfo info;
  info.miAmbient = {v, v, v};
  info.miDiffuse = {v, v, v};
  return info;
}

TEST(LightRows, EachRowShowsAndStoresItsValue) {
  struct TCase {
    TLightRow row;
    std::int32_t value;
  };
  // Each case starts from a fresh material, so a row that wrote into another row's field could not
  // pass by leftovers.
  for (const TCase& c : {TCase{lrAmbient, 50}, TCase{lrDiffuse, 30}, TCase{lrSpecular, 70},
                         TCase{lrGlossiness, 40}, TCase{lrEmission, 10}, TCase{lrTransparency, 60},
                         TCase{lrProportion, 20}, TCase{lrReflectivity, 90}}) {
    TMaterialInfo info;
    StoreLightRow(info, c.row, c.value);
    EXPECT_EQ(LightRowValue(info, c.row), c.value) << int(c.row);
  }
  TMaterialInfo info;
  StoreLightRow(info, lrAmbient, 50);
  // A colour row has one number for three channels: 50 is stored as 0.5 in red, green and blue
  // alike.
  EXPECT_EQ(info.miAmbient, (TSingleRGB{0.5f, 0.5f, 0.5f}));
  info.miDiffuse = {0.2f, 0.5f, 0.8f};  // the mean of the three
  // (0.2 + 0.5 + 0.8) / 3 = 0.5, which the row shows as 50.
  EXPECT_EQ(LightRowValue(info, lrDiffuse), 50);
}

// Redirects the global templates folder for one test. The old value is saved in the initializer
// list, before the body overwrites it, and the destructor puts it back so that later tests in the
// process do not look into a deleted folder.
class MaterialSchemesTest : public ::testing::Test {
 protected:
  MaterialSchemesTest() : _saved(MaterialTemplatesFolder) {
    MaterialTemplatesFolder = temp.file("templates/Материалы/");
  }
  ~MaterialSchemesTest() override { MaterialTemplatesFolder = _saved; }

  // Plain concatenation, which works because the folder string ends with a slash.
  std::string file() const { return MaterialTemplatesFolder + kMaterialSchemesFile; }
  // The path is relative to the temporary folder and must name the same file as file(), or a test
  // would write one file and load another.
  void write(const std::string& text) const { temp.write("templates/Материалы/materialsScheme.ini", text); }

  TTempFolder temp;

 private:
  std::string _saved;
};

TEST_F(MaterialSchemesTest, TheFolderIsMadeAndADamagedFileGivesTheDefaultKeyByKey) {
  // With no file there are no templates, but the load still creates the folder, nested levels
  // included.
  EXPECT_TRUE(LoadMaterialSchemes().empty());
  EXPECT_TRUE(std::filesystem::is_directory(MaterialTemplatesFolder));
  // The damage covers a line outside any section, text that is no number, NaN, infinity, a number
  // beyond the range of double, a repeated section and a line of 1,048,576 characters without a
  // key.
  write(
      "garbage\r\n[a]\r\nambient.red=abc\r\nambient.green=NaN\r\nambient.blue=1e999\r\ndiffuse.red=0.25\r\n"
      "[a]\r\ntransparency=inf\r\nreflectivity=0.5\r\n[b]\r\n" +
      std::string(1 << 20, 'x') + "\r\n");
  const TMaterialSchemes schemes = LoadMaterialSchemes();
  // The two [a] headers give one template: diffuse.red comes from the first part and reflectivity
  // from the second.
  ASSERT_EQ(schemes.size(), 2u);
  const TMaterialInfo& a = schemes.at("a");
  // Bad values fall back one key at a time, so the good diffuse.red and reflectivity of the same
  // template survive.
  EXPECT_EQ(a.miAmbient, DefaultMaterialInfo.miAmbient);
  EXPECT_EQ(a.miDiffuse.r, 0.25f);
  EXPECT_EQ(a.miTransparency, DefaultMaterialInfo.miTransparency);
  EXPECT_EQ(a.miReflectivity, 0.5f);
  EXPECT_TRUE(SameMaterialInfo(schemes.at("b"), DefaultMaterialInfo));
}

TEST_F(MaterialSchemesTest, MatchingIsTheFirstEqualTemplateAndNamesAreOrdinal) {
  // The templates are kept in byte order whatever the order here: "B" (0x42), "a" (0x61), "b"
  // (0x62). Two of them are equal, so "a" is found before "b".
  TMaterialSchemes schemes{{"b", Grey(0.5f)}, {"a", Grey(0.5f)}, {"B", Grey(0.2f)}};
  EXPECT_EQ(MatchingScheme(schemes, Grey(0.5f)), "a");
  EXPECT_EQ(MatchingScheme(schemes, Grey(0.2f)), "B");
  // No match is reported as an empty name, which cannot clash with a template because an empty
  // name is not valid.
  EXPECT_EQ(MatchingScheme(schemes, Grey(0.3f)), "");
  EXPECT_EQ(schemes.begin()->first, "B");  // capitals first: byte order
}

// A name is written between brackets as a section header, so a bracket or a line break inside it
// would end the header early. An equals sign or a semicolon does no harm there.
TEST(SchemeNames, NamesThatWouldSplitTheFileAreRefused) {
  for (const char* name : {"", "a[b", "a]", "a\nb", "a\rb"}) EXPECT_FALSE(ValidSchemeName(name)) << name;
  for (const char* name : {"Дерево", "glass; matte", "a=b"}) EXPECT_TRUE(ValidSchemeName(name)) << name;
}

// Slider and spin box of a row mirror each other. Moving one updates the other, and that inner
// update must not be reported as a second change.
TEST(MaterialLightPropFrame, SpinAndSliderStoreTheSameAndReportOnce) {
  TMaterialLightPropFrame frame;
  frame.setMaterial(DefaultMaterialInfo);
  int changes = 0;
  frame.setOnChange([&](QObject*) { ++changes; });
  frame.slider(lrAmbient)->setValue(50);
  EXPECT_EQ(frame.getMaterial().miAmbient, (TSingleRGB{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(frame.spin(lrAmbient)->getValue(), 50);
  EXPECT_EQ(changes, 1);
  // The spin box already holds 50 from the slider, so it goes to 40 first to make the second step
  // a real change. Two steps bring the count from 1 to 3.
  frame.spin(lrAmbient)->setValue(40);
  frame.spin(lrAmbient)->setValue(50);
  EXPECT_EQ(frame.getMaterial().miAmbient, (TSingleRGB{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(frame.slider(lrAmbient)->value(), 50);
  EXPECT_EQ(changes, 3);
  // A value set by the program is no change.
  frame.setMaterial(Grey(0.1f));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(frame.slider(lrDiffuse)->value(), 10);
}

// Starts with one template in the file and the frame showing it. The frame is constructed after
// the base class has redirected the folder but before SetUp writes the file, so it is setMaterial
// that must bring the template into the list.
class SchemeFrameTest : public MaterialSchemesTest {
 protected:
  void SetUp() override {
    write("[Дерево]\r\nambient.red=0.5\r\nambient.green=0.5\r\nambient.blue=0.5\r\n");
    frame.setMaterial(LoadMaterialSchemes().at("Дерево"));
  }
  TMaterialLightPropertySchemeFrame frame;
};

TEST_F(SchemeFrameTest, OneSliderStepOffATemplateDeselectsItAndBackSelectsIt) {
  EXPECT_EQ(frame.schemeCombo()->currentText().toStdString(), "Дерево");
  EXPECT_TRUE(frame.deleteButton()->isEnabled());
  int changes = 0;
  frame.setOnChange([&](QObject*) { ++changes; });
  QSlider* ambient = frame.materialFrame()->slider(lrAmbient);
  // 51 percent matches no template, so the combo falls to index -1 and there is nothing to delete.
  // At 50 the values are equal again and the name returns.
  ambient->setValue(51);
  EXPECT_EQ(frame.schemeCombo()->currentIndex(), -1);
  EXPECT_FALSE(frame.deleteButton()->isEnabled());
  ambient->setValue(50);
  EXPECT_EQ(frame.schemeCombo()->currentText().toStdString(), "Дерево");
  EXPECT_TRUE(frame.deleteButton()->isEnabled());
  // Two slider moves, two reports: the combo box following the material adds none.
  EXPECT_EQ(changes, 2);
}

TEST_F(SchemeFrameTest, ChoosingATemplateGivesTheMaterialItsValues) {
  // The file gains a second template after the frame was filled, and setMaterial below has to
  // reread it for findText to succeed. The new template lists transparency alone, so its other
  // values are the defaults.
  write(
      "[Дерево]\r\nambient.red=0.5\r\nambient.green=0.5\r\nambient.blue=0.5\r\n[Стекло]\r\ntransparency=0."
      "75\r\n");
  frame.setMaterial(DefaultMaterialInfo);
  int changes = 0;
  frame.setOnChange([&](QObject*) { ++changes; });
  frame.schemeCombo()->setCurrentIndex(frame.schemeCombo()->findText("Стекло"));
  EXPECT_EQ(frame.getMaterial().miTransparency, 0.75f);
  // Counted from after setMaterial: choosing the template is reported once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(frame.deleteButton()->isEnabled());
}

TEST_F(SchemeFrameTest, AddingUnderAnExistingNameAsksAndNoLeavesTheFile) {
  const std::string before = TTempFolder::read(file());
  // Moves the material away from the stored 0.5, so that a replaced template can be told from an
  // untouched one.
  frame.materialFrame()->slider(lrAmbient)->setValue(80);
  {
    // Lives for this block alone. Its destructor restores the previous answerer before the next
    // block installs the opposite answer.
    TBoxAnswers no(IDNO);
    frame.addScheme("Дерево");
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(no.texts[0], FormatText(kReplaceSchemeText, {"Дерево"}));
    EXPECT_EQ(no.flags[0], MB_YESNO | MB_ICONQUESTION);
  }
  EXPECT_EQ(TTempFolder::read(file()), before);
  {
    TBoxAnswers yes(IDYES);
    frame.addScheme("Дерево");
  }
  // Read back from disk, not from the frame: 80 percent is 0.8 in each channel. The combo selects
  // the name again because the material now equals the template.
  EXPECT_EQ(LoadMaterialSchemes().at("Дерево").miAmbient, (TSingleRGB{0.8f, 0.8f, 0.8f}));
  EXPECT_EQ(frame.schemeCombo()->currentText().toStdString(), "Дерево");
}

TEST_F(SchemeFrameTest, ANewTemplateIsAddedAndDeletedAfterTheQuestion) {
  frame.materialFrame()->slider(lrEmission)->setValue(30);
  // The name is new, so no question is expected and no answerer is installed.
  frame.addScheme("Свет");
  EXPECT_EQ(frame.getSchemes().size(), 2u);
  EXPECT_EQ(frame.schemeCombo()->currentText().toStdString(), "Свет");
  {
    // Cancel counts as a refusal: the question is asked once and both templates stay in the file.
    TBoxAnswers cancel(IDCANCEL);
    frame.deleteScheme();
    EXPECT_EQ(cancel.texts, std::vector<std::string>{FormatText(kDeleteSchemeText, {"Свет"})});
  }
  EXPECT_EQ(LoadMaterialSchemes().size(), 2u);
  {
    TBoxAnswers yes(IDYES);
    frame.deleteScheme();
  }
  EXPECT_FALSE(LoadMaterialSchemes().contains("Свет"));
  EXPECT_EQ(frame.schemeCombo()->count(), 1);
}

TEST_F(SchemeFrameTest, AnUnsafeNameIsRefusedWithTheEmptyNameMessage) {
  const std::string before = TTempFolder::read(file());
  TBoxAnswers ok(IDOK);
  // Between brackets this name would become "[x]", a line break and "[y]", that is two sections
  // instead of one. It is refused before the file is touched.
  frame.addScheme("x]\r\n[y");
  EXPECT_EQ(ok.texts, std::vector<std::string>{kEmptySchemeNameText});
  EXPECT_EQ(ok.flags[0], MB_ICONERROR);
  EXPECT_EQ(TTempFolder::read(file()), before);
}

TEST_F(MaterialSchemesTest, AnOldKeyFileLoadsAndSavingAddsTheDottedKeysWhichWin) {
  // Keys in the older spelling without dots are still read, so this template loads with ambient
  // 0.25 and proportion 0.5.
  write("[old]\r\nambientred=0.25\r\nambientgreen=0.25\r\nambientblue=0.25\r\nspecProportion=0.5\r\n");
  TMaterialLightPropertySchemeFrame frame;
  frame.setMaterial(LoadMaterialSchemes().at("old"));
  EXPECT_EQ(frame.getMaterial().miAmbient, (TSingleRGB{0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(frame.getMaterial().miProportion, 0.5f);
  frame.materialFrame()->slider(lrProportion)->setValue(70);
  // "old" exists already, so saving asks whether to replace it and needs a yes.
  TBoxAnswers yes(IDYES);
  frame.addScheme("old");
  const std::string text = TTempFolder::read(file());
  EXPECT_NE(text.find("ambientred=0.25"), std::string::npos);  // nothing erased
  EXPECT_NE(text.find("specular.proportion="), std::string::npos);
  // The file started with specProportion=0.5 and now has the dotted key as well. Getting 0.7 shows
  // that the dotted key takes precedence on loading.
  EXPECT_FLOAT_EQ(LoadMaterialSchemes().at("old").miProportion, 0.7f);
}

TEST(MaterialSchemeNameForm, OkOnlyForANameTheFileCanHold) {
  // The form is shared and outlives the test, so its text is set explicitly first and it is hidden
  // at the end.
  TMaterialSchemeNameForm* form = GetMaterialSchemeNameForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  form->setSchemeName("");
  EXPECT_FALSE(form->okButton()->isEnabled());
  QTest::keyClicks(form->nameEdit(), "Veneer");
  EXPECT_TRUE(form->okButton()->isEnabled());
  EXPECT_EQ(form->getSchemeName(), "Veneer");
  // Typed after the existing text, giving "Veneer[", which could not be a section header. The
  // button follows every keystroke, not just the first.
  QTest::keyClicks(form->nameEdit(), "[");
  EXPECT_FALSE(form->okButton()->isEnabled());
  form->setSchemeName("Шпон");
  testing::GrabForReview(*form, "material_scheme_name_form");
  form->hide();
}

TEST_F(MaterialSchemesTest, TheSchemeFrameLooksRight) {
  write("[Дерево]\r\nambient.red=0.5\r\nambient.green=0.5\r\nambient.blue=0.5\r\n");
  TMaterialLightPropertySchemeFrame frame;
  frame.setMaterial(LoadMaterialSchemes().at("Дерево"));
  frame.resize(720, 380);
  frame.show();
  // The picture is taken from a shown window, so the test stops here if the window never appears.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  testing::GrabForReview(frame, "material_light_property_scheme_frame");
}

}  // namespace
}  // namespace quorix
