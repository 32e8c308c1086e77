/*
 * Checks that the settings object is a view on program-wide folder variables and holds no values
 * of its own. One table ties each property name to its variable and accessors, and the tests run
 * it through the three interface identifiers and partly by name. Library sub-paths take another
 * way, through a slot that finds the string for a tab index. Variables and slot outlive a test, so
 * the fixture restores the first and clears the second.
 */
#include "automation/application/quor_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/config/paths.h"

namespace quorix {
namespace {

using TGet = HRESULT (ISettings::*)(std::string&);
using TSet = HRESULT (ISettings::*)(const std::string&);

// One folder property: its name for calls by name, the program variable behind it, which is not
// owned, and the typed accessors.
struct TFolderCase {
  const char* name;
  std::string* variable;
  TGet get;
  TSet set;
};

// Row i belongs to saved[i] in the fixture, whose loops run over the size of saved; a new row
// needs a larger array, or its variable is not restored. The Clipboard property works on
// VariaFolder.
const TFolderCase kFolders[] = {
    {"Furnitures", &FurnitureFolder, &ISettings::getFurnitures, &ISettings::setFurnitures},
    {"Elements", &ElementsFolder, &ISettings::getElements, &ISettings::setElements},
    {"Materials", &MaterialsFolder, &ISettings::getMaterials, &ISettings::setMaterials},
    {"Clipboard", &VariaFolder, &ISettings::getClipboard, &ISettings::setClipboard},
    {"Projects", &ProjectsFolder, &ISettings::getProjects, &ISettings::setProjects},
    {"Templates", &TemplatesFolder, &ISettings::getTemplates, &ISettings::setTemplates},
    {"Shapes", &ShapesFolder, &ISettings::getShapes, &ISettings::setShapes},
    {"Prices", &PricesFolder, &ISettings::getPrices, &ISettings::setPrices},
    {"ShapeTemplates", &ShapeTemplatesFolder, &ISettings::getShapeTemplates, &ISettings::setShapeTemplates},
    {"MaterialTemplates", &MaterialTemplatesFolder, &ISettings::getMaterialTemplates,
     &ISettings::setMaterialTemplates},
    {"PluginsFolder", &PluginsFolder, &ISettings::getPluginsFolder, &ISettings::setPluginsFolder},
    {"Environments", &EnvironmentsFolder, &ISettings::getEnvironments, &ISettings::setEnvironments},
};

// Keeps the folder variables as they were.
class QuorSettingsTest : public ::testing::Test {
 protected:
  QuorSettingsTest() {
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = *kFolders[i].variable;
  }
  // Clearing the slot matters because its lambda refers to a local array of the test.
  ~QuorSettingsTest() override {
    for (std::size_t i = 0; i < saved.size(); ++i) *kFolders[i].variable = saved[i];
    SetLibrarySubPathSlot(nullptr);
  }
  std::array<std::string, 12> saved;
};

TEST_F(QuorSettingsTest, TwelveFoldersThroughEachIdentifierAndByName) {
  const IPtr<IInterface> object = static_cast<ISettings*>(make<CQuor_Settings>());
  for (const TGUID& iid : {ISettings::iid, ISettings::iid1, ISettings::iid2}) {
    void* face = nullptr;
    ASSERT_EQ(object->QueryInterface(iid, &face), S_OK);
    // QueryInterface has already added a reference, so the pointer is adopted and not counted
    // again.
    const IPtr<ISettings> settings = IPtr<ISettings>::adopt(static_cast<ISettings*>(face));
    for (const TFolderCase& folder : kFolders) {
      SCOPED_TRACE(folder.name);
      *folder.variable = std::string("/srv/") + folder.name + "/";
      std::string value = "stale";
      EXPECT_EQ(((*settings).*folder.get)(value), S_OK);
      EXPECT_EQ(value, *folder.variable);
      // The setter stores the text as given; %Program% is not expanded.
      EXPECT_EQ(((*settings).*folder.set)("%Program%/" + std::string(folder.name)), S_OK);
      EXPECT_EQ(*folder.variable, "%Program%/" + std::string(folder.name));
    }
  }
  const IPtr<IDispatch> dispatch = object.query<IDispatch>();
  ASSERT_TRUE(dispatch);
  const TVariant text("x");
  dispatch->invoke(dispatch->getIDsOfNames("projects"), TInvokeKind::propertyPut, {&text, 1});
  EXPECT_EQ(ProjectsFolder, "x");
  EXPECT_EQ(dispatch->invoke(dispatch->getIDsOfNames("Prices"), TInvokeKind::propertyGet, {}),
            TVariant(PricesFolder));
}

TEST_F(QuorSettingsTest, ValuesLiveInTheProgramNotTheObject) {
  const IPtr<ISettings> first = make<CQuor_Settings>();
  const IPtr<ISettings> second = make<CQuor_Settings>();
  EXPECT_EQ(first->setProjects("/home/user/Проекты/"), S_OK);
  std::string value;
  EXPECT_EQ(second->getProjects(value), S_OK);
  EXPECT_EQ(value, "/home/user/Проекты/");
  // An empty text is stored like any other and does not bring back a default folder.
  EXPECT_EQ(first->setProjects(""), S_OK);
  value = "stale";
  EXPECT_EQ(second->getProjects(value), S_OK);
  EXPECT_EQ(value, "");
}

TEST_F(QuorSettingsTest, SubPathsOfTheFirstFourTabs) {
  const IPtr<ILibraryFolders> folders = make<CQuor_Settings>();
  // Without a slot, reading gives an empty text, but writing throws because there is nowhere to
  // keep the value.
  EXPECT_EQ(folders->getMaterialsSubPath(), "");
  EXPECT_THROW(folders->setMaterialsSubPath("x"), EAutomationError);
  std::array<std::string, 10> overrides;
  SetLibrarySubPathSlot([&](int index) { return &overrides[static_cast<std::size_t>(index)]; });
  folders->setFurnitureSubPath("f");
  folders->setElementsSubPath("e");
  folders->setMaterialsSubPath("m");
  folders->setVariaSubPath("v");
  // Furniture, elements, materials and varia are tabs 0 to 3. The six strings not listed are
  // empty, so the comparison also shows that tabs 4 to 9 were not written.
  EXPECT_EQ(overrides, (std::array<std::string, 10>{"f", "e", "m", "v"}));
  EXPECT_EQ(folders->getVariaSubPath(), "v");
  EXPECT_EQ(folders->getFurnitureSubPath(), "f");
}

}  // namespace
}  // namespace quorix
