/*
 * Checks how a material's values are converted, stored and compared. Slider values pass through a
 * glossiness curve and a gamma curve, INI sections and property sets are read over a set of
 * defaults, and the plug-in view exposes the values as doubles. The gamma is a global that the
 * configuration also writes, so tests that change it put the old value back. SameMaterialInfo
 * serves as the yardstick for the INI tests, which is why it has a test of its own.
 */
#include "scene/materials/renderer_material.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "scene/entities/property_list.h"
#include "scene/materials/pimp_structure_material.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

TEST(MaterialInfo, GlossinessMapsToTheExponentAndBack) {
  struct Case {
    float glossiness;
    float exponent;
  };
  // The exponent is 4096 raised to the glossiness: 0 gives 1, 0.5 gives 64 and 1 gives 4096. Input
  // outside 0 to 1 is clamped first, so 2 acts as 1 and -1 as 0.
  for (const Case c : {Case{0, 1}, Case{0.5f, 64}, Case{1, 4096}, Case{2, 4096}, Case{-1, 1}}) {
    TMaterialInfo m;
    SetMaterialGlossiness(m, c.glossiness);
    EXPECT_FLOAT_EQ(m.miExponent, c.exponent) << c.glossiness;
  }
  TMaterialInfo low;
  // An exponent below 1 would have a negative logarithm; the glossiness stops at 0 instead.
  low.miExponent = 0.5f;
  EXPECT_FLOAT_EQ(GetMaterialGlossiness(low), 0);
  low.miExponent = 64;
  EXPECT_FLOAT_EQ(GetMaterialGlossiness(low), 0.5f);
}

TEST(MaterialInfo, TransparencySliderFollowsTheGamma) {
  // The expected numbers below hold for a gamma of 1.5 only, as the power 2/3 is its reciprocal:
  // 0.5 to the power 2/3 is 0.630, which leaves 0.370.
  ASSERT_FLOAT_EQ(TransparencyGamma, 1.5f);
  TMaterialInfo m;
  SetMaterialTransparencyLevel(m, 0.5f);
  EXPECT_NEAR(m.miTransparency, 1 - std::pow(0.5, 2.0 / 3.0), 1e-6);
  EXPECT_NEAR(m.miTransparency, 0.370, 1e-3);
  EXPECT_NEAR(GetMaterialTransparencyLevel(m), 0.5, 1e-6);

  const float saved = TransparencyGamma;
  // A gamma of 1 makes the curve a straight line, so the level is stored unchanged.
  TransparencyGamma = 1;
  SetMaterialTransparencyLevel(m, 0.25f);
  EXPECT_FLOAT_EQ(m.miTransparency, 0.25f);
  TransparencyGamma = saved;
}

TEST(MaterialInfo, GammaIsTheDisplaySetting) {
  testing::TTempFolder temp;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterMaterialSettings(configuration.get());
  const float saved = TransparencyGamma;
  // Loading writes straight into the global registered above. The decimal comma in the text is
  // accepted, so "2,5" becomes 2.5.
  LoadConfigurationFromINI(configuration.get(),
                           temp.write("quorix.ini", "[display]\ntransparency.gamma=2,5\n"));
  EXPECT_FLOAT_EQ(TransparencyGamma, 2.5f);
  TransparencyGamma = saved;
}

TEST(MaterialInfo, SameMaterialComparesEveryValue) {
  const TMaterialInfo a;
  TMaterialInfo b;
  EXPECT_TRUE(SameMaterialInfo(a, b));
  b.miReflectivity = 0.1f;
  EXPECT_FALSE(SameMaterialInfo(a, b));
  b = a;
  // A difference in one channel of one colour must be enough to tell two materials apart.
  b.miSpecular.b = 0.5f;
  EXPECT_FALSE(SameMaterialInfo(a, b));
}

class MaterialIni : public ::testing::Test {
 protected:
  // The file name is fixed, so a second call within one test writes over the text of the first.
  IPtr<IINI> ini(const std::string& text) { return CreateFileINI(temp.write("m.ini", text)); }
  testing::TTempFolder temp;
};

TEST_F(MaterialIni, CurrentKeysOverrideTheOlderOnes) {
  const IPtr<IINI> file =
      ini("[m]\n"
          "emissionred=0.25\nemission.red=0.5\nemissiongreen=0,75\n"
          "diffuse.blue=0.125\n"
          "specExponent=0.5\n"
          "specProportion=0.3\n"
          "transparency=0.2\nreflectivity=0.7\n");
  // Red is present under both spellings and the dotted key wins; green has only the older key,
  // with a decimal comma, and is still read. Blue has neither and keeps the default.
  const TMaterialInfo m = read_material_info(file.get(), "m", DefaultMaterialInfo);
  EXPECT_FLOAT_EQ(m.miEmission.r, 0.5f);
  EXPECT_FLOAT_EQ(m.miEmission.g, 0.75f);
  EXPECT_FLOAT_EQ(m.miEmission.b, 0);
  EXPECT_FLOAT_EQ(m.miDiffuse.b, 0.125f);
  EXPECT_FLOAT_EQ(m.miDiffuse.r, 1);
  EXPECT_FLOAT_EQ(m.miExponent, 64);  // the older key holds a glossiness
  EXPECT_FLOAT_EQ(m.miProportion, 0.3f);
  EXPECT_FLOAT_EQ(m.miTransparency, 0.2f);
  EXPECT_FLOAT_EQ(m.miReflectivity, 0.7f);

  // The older key alone would give 4096 to the power 0.5 = 64. The current key holds the exponent
  // itself, so 10 is taken without conversion.
  const TMaterialInfo current = read_material_info(ini("[m]\nspecExponent=0.5\nspecular.exponent=10\n").get(),
                                                   "m", DefaultMaterialInfo);
  EXPECT_FLOAT_EQ(current.miExponent, 10);
}

TEST_F(MaterialIni, ValuesThatAreNoNumbersAndAbsentKeysKeepTheDefaults) {
  TMaterialInfo defaults;
  defaults.miExponent = 10;  // not a power of two: a glossiness round trip would move it
  defaults.miReflectivity = 0.5f;
  // Text that is not a number and an empty value are treated like a missing key: the caller's
  // defaults come through bit for bit.
  const TMaterialInfo m =
      read_material_info(ini("[m]\nreflectivity=abc\nspecular.exponent=\n").get(), "m", defaults);
  EXPECT_TRUE(SameMaterialInfo(m, defaults));
}

TEST_F(MaterialIni, WrittenFormReadsBackInItsOrder) {
  const IPtr<IINI> file = ini("");
  TMaterialInfo m;
  m.miAmbient = {0.1f, 0.2f, 0.3f};
  m.miExponent = 20;
  m.miTransparency = 0.25f;
  write_material_info(m, file.get(), "s");
  // Reading the section back gives the keys in the order they were written, so reordering the
  // writes changes the stored form and fails here.
  EXPECT_EQ(
      file->readSection("s"),
      (std::vector<std::string>{"emission.red", "emission.green", "emission.blue", "ambient.red",
                                "ambient.green", "ambient.blue", "diffuse.red", "diffuse.green",
                                "diffuse.blue", "specular.red", "specular.green", "specular.blue",
                                "specular.exponent", "specular.proportion", "transparency", "reflectivity"}));
  // The float nearest to 0.1 is written with 15 significant digits. That is more than the 9 a
  // float needs to be recovered exactly, so the comparison below can ask for equality.
  EXPECT_EQ(file->readString("s", "ambient.red", ""), "0.100000001490116");
  EXPECT_TRUE(SameMaterialInfo(read_material_info(file.get(), "s", DefaultMaterialInfo), m));
}

TEST(MaterialInfo, PropertyFormReadsColoursAndNumbersUnderThePrefix) {
  const IPtr<IInterface> own = CreatePropertySet(nullptr);
  const IPtr<IPropertySet> set = query<IPropertySet>(own.get());
  set->setValue("lamp.diffuse.red", "0.5");
  set->setValue("lamp.diffuse.green", "0.25");
  set->setValue("lamp.diffuse.blue", "0");
  set->setValue("lamp.specular.red", "0.5");  // the other channels keep the default
  set->setValue("lamp.specular.exponent", "32");
  set->setValue("lamp.transparency", "0,5");
  TMaterialInfo defaults;
  defaults.miReflectivity = 0.3f;
  // The prefix is joined to the key with a dot. Channels are read one by one, so a colour with
  // only its red value set keeps the default green and blue.
  const TMaterialInfo m = ReadMaterialInfoProperties(set.get(), "lamp", defaults);
  EXPECT_EQ(m.miDiffuse, (TSingleRGB{0.5f, 0.25f, 0}));
  EXPECT_EQ(m.miSpecular, (TSingleRGB{0.5f, 0, 0}));
  EXPECT_FLOAT_EQ(m.miExponent, 32);
  EXPECT_FLOAT_EQ(m.miTransparency, 0.5f);
  EXPECT_FLOAT_EQ(m.miReflectivity, 0.3f);
}

TEST(MaterialInfo, PluginViewHoldsACopy) {
  TMaterialInfo m;
  m.miEmission = {0.25f, 0.5f, 1};
  m.miExponent = 8;
  const IPtr<INMaterial> view = CreateNMaterial(m);
  // Changed after the view was made: the 8 expected below shows that later edits to the source do
  // not reach the view.
  m.miExponent = 1;
  // 0.25, 0.5 and 1 are exact in both float and double, so plain equality works after the
  // widening.
  EXPECT_EQ(view->getEmission(), (TNColorRGB{0.25, 0.5, 1}));
  EXPECT_DOUBLE_EQ(view->getExponent(), 8);
  EXPECT_DOUBLE_EQ(view->getAmbient().red, 1);
}

}  // namespace
}  // namespace quorix
