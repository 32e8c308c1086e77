/*
 * Exposes the program's folder variables, and the sub-path texts of the library tabs, as typed
 * methods and as members callable by name. Folder calls go through Read and Write, which turn an
 * exception into a status; sub-path calls go through ReadSubPath and WriteSubPath, which ask the
 * installed slot for the text on every call. A call by name reaches the same methods through the
 * dispatch table, where dispatchGet and dispatchSet turn a failed status back into an exception.
 * The state is shared by the whole process, so a value set through one object is read by the next.
 */
#include "automation/application/quor_settings.h"

#include "core/config/paths.h"

namespace quorix {

namespace {

// Empty until SetLibrarySubPathSlot runs, so both helpers below test it first: calling an empty
// std::function would throw std::bad_function_call.
TLibrarySubPathSlot gSubPaths;

// Copies a folder variable out. The result is cleared first, so a caller that gets a failure finds
// an empty text and not its old one.
HRESULT Read(const std::string& folder, std::string& value) {
  value.clear();
  try {
    value = folder;
  } catch (...) {
    // Copying a string can fail for lack of memory; the folder methods report by status, so the
    // exception ends here.
    return E_UNEXPECTED;
  }
  return S_OK;
}

// Assigns the text as given: no check that the folder exists, no trailing separator added, and an
// empty text is accepted. If the copy throws, the folder keeps its former value.
HRESULT Write(std::string& folder, const std::string& value) {
  try {
    folder = value;
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

// A missing slot and a slot that returns nullptr for the index both read as an empty text, so a
// caller can't tell them from a sub-path that is really empty.
std::string ReadSubPath(int index) {
  const std::string* path = gSubPaths ? gSubPaths(index) : nullptr;
  return path ? *path : std::string();
}

void WriteSubPath(int index, const std::string& value) {
  std::string* path = gSubPaths ? gSubPaths(index) : nullptr;
  // Raised and not returned, because the sub-path setters are void and have no status to carry the
  // failure.
  if (!path) throw EAutomationError(E_NOTIMPL, "Библиотека не открыта");
  *path = value;
}

}  // namespace

// Replaces the earlier slot for all settings objects at once; passing an empty function detaches
// the library window again. The pointer a slot returns is used within the call and not kept.
void SetLibrarySubPathSlot(TLibrarySubPathSlot slot) {
  gSubPaths = std::move(slot);
}

// The identifier only names the automation interface for the base; which interfaces are answered
// is decided in getInterface.
CQuor_Settings::CQuor_Settings() : TAutomatedObject(ISettings::iid) {}

// The folder accessors from here on differ only in the variable they pass, so each getter and its
// setter must name the same one.
HRESULT CQuor_Settings::getFurnitures(std::string& value) {
  return Read(FurnitureFolder, value);
}
HRESULT CQuor_Settings::setFurnitures(const std::string& value) {
  return Write(FurnitureFolder, value);
}
HRESULT CQuor_Settings::getElements(std::string& value) {
  return Read(ElementsFolder, value);
}
HRESULT CQuor_Settings::setElements(const std::string& value) {
  return Write(ElementsFolder, value);
}
HRESULT CQuor_Settings::getMaterials(std::string& value) {
  return Read(MaterialsFolder, value);
}
HRESULT CQuor_Settings::setMaterials(const std::string& value) {
  return Write(MaterialsFolder, value);
}
// The outside name is Clipboard, but the variable behind it is VariaFolder; the matching sub-path
// goes by the name Varia.
HRESULT CQuor_Settings::getClipboard(std::string& value) {
  return Read(VariaFolder, value);
}
HRESULT CQuor_Settings::setClipboard(const std::string& value) {
  return Write(VariaFolder, value);
}
HRESULT CQuor_Settings::getProjects(std::string& value) {
  return Read(ProjectsFolder, value);
}
HRESULT CQuor_Settings::setProjects(const std::string& value) {
  return Write(ProjectsFolder, value);
}
HRESULT CQuor_Settings::getTemplates(std::string& value) {
  return Read(TemplatesFolder, value);
}
HRESULT CQuor_Settings::setTemplates(const std::string& value) {
  return Write(TemplatesFolder, value);
}
HRESULT CQuor_Settings::getShapes(std::string& value) {
  return Read(ShapesFolder, value);
}
HRESULT CQuor_Settings::setShapes(const std::string& value) {
  return Write(ShapesFolder, value);
}
HRESULT CQuor_Settings::getPrices(std::string& value) {
  return Read(PricesFolder, value);
}
HRESULT CQuor_Settings::setPrices(const std::string& value) {
  return Write(PricesFolder, value);
}
HRESULT CQuor_Settings::getShapeTemplates(std::string& value) {
  return Read(ShapeTemplatesFolder, value);
}
HRESULT CQuor_Settings::setShapeTemplates(const std::string& value) {
  return Write(ShapeTemplatesFolder, value);
}
HRESULT CQuor_Settings::getMaterialTemplates(std::string& value) {
  return Read(MaterialTemplatesFolder, value);
}
HRESULT CQuor_Settings::setMaterialTemplates(const std::string& value) {
  return Write(MaterialTemplatesFolder, value);
}
HRESULT CQuor_Settings::getPluginsFolder(std::string& value) {
  return Read(PluginsFolder, value);
}
HRESULT CQuor_Settings::setPluginsFolder(const std::string& value) {
  return Write(PluginsFolder, value);
}
HRESULT CQuor_Settings::getEnvironments(std::string& value) {
  return Read(EnvironmentsFolder, value);
}
HRESULT CQuor_Settings::setEnvironments(const std::string& value) {
  return Write(EnvironmentsFolder, value);
}
// The numbers given to the sub-path helpers are the library window's tab order: 0 furniture, 1
// elements, 2 materials, 3 varia. A getter and its setter must agree on the number, and a change
// of tab order must be followed here.
std::string CQuor_Settings::getFurnitureSubPath() {
  return ReadSubPath(0);
}
void CQuor_Settings::setFurnitureSubPath(const std::string& value) {
  WriteSubPath(0, value);
}
std::string CQuor_Settings::getElementsSubPath() {
  return ReadSubPath(1);
}
void CQuor_Settings::setElementsSubPath(const std::string& value) {
  WriteSubPath(1, value);
}
std::string CQuor_Settings::getMaterialsSubPath() {
  return ReadSubPath(2);
}
void CQuor_Settings::setMaterialsSubPath(const std::string& value) {
  WriteSubPath(2, value);
}
std::string CQuor_Settings::getVariaSubPath() {
  return ReadSubPath(3);
}
void CQuor_Settings::setVariaSubPath(const std::string& value) {
  WriteSubPath(3, value);
}
bool CQuor_Settings::getInterface(const TGUID& iid, void** obj) {
  // Two further identifiers are answered with the same ISettings face as the current one, so a
  // client asking by either gets the full present set of methods.
  if (iid == ISettings::iid1 || iid == ISettings::iid2)
    return AnswerFace<ISettings>(this, ISettings::iid, obj);
  // Tried left to right, stopping at the first face that answers; the base comes last and covers
  // IDispatch and whatever else it supports.
  return AnswerFace<ISettings>(this, iid, obj) || AnswerFace<ILibraryFolders>(this, iid, obj) ||
         TAutomatedObject::getInterface(iid, obj);
}

const TDispatchTable& CQuor_Settings::dispatchTable() const {
  // Built once, on the first call, and shared by all objects. That works because the table holds
  // member pointers and is handed the object at each call.
  static const TDispatchTable table = [] {
    TDispatchTable members;
    // A member's number is its place in this list: Furnitures is 0, Elements 1, and VariaSubPath,
    // the last, 15. Inserting or reordering entries shifts the numbers of those after them, so new
    // ones belong at the end.
    members.property("Furnitures", &CQuor_Settings::dispatchGet<&CQuor_Settings::getFurnitures>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setFurnitures>);
    members.property("Elements", &CQuor_Settings::dispatchGet<&CQuor_Settings::getElements>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setElements>);
    members.property("Materials", &CQuor_Settings::dispatchGet<&CQuor_Settings::getMaterials>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setMaterials>);
    members.property("Clipboard", &CQuor_Settings::dispatchGet<&CQuor_Settings::getClipboard>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setClipboard>);
    members.property("Projects", &CQuor_Settings::dispatchGet<&CQuor_Settings::getProjects>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setProjects>);
    members.property("Templates", &CQuor_Settings::dispatchGet<&CQuor_Settings::getTemplates>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setTemplates>);
    members.property("Shapes", &CQuor_Settings::dispatchGet<&CQuor_Settings::getShapes>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setShapes>);
    members.property("Prices", &CQuor_Settings::dispatchGet<&CQuor_Settings::getPrices>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setPrices>);
    members.property("ShapeTemplates", &CQuor_Settings::dispatchGet<&CQuor_Settings::getShapeTemplates>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setShapeTemplates>);
    members.property("MaterialTemplates", &CQuor_Settings::dispatchGet<&CQuor_Settings::getMaterialTemplates>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setMaterialTemplates>);
    members.property("PluginsFolder", &CQuor_Settings::dispatchGet<&CQuor_Settings::getPluginsFolder>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setPluginsFolder>);
    members.property("Environments", &CQuor_Settings::dispatchGet<&CQuor_Settings::getEnvironments>,
                     &CQuor_Settings::dispatchSet<&CQuor_Settings::setEnvironments>);
    // The sub-path methods already return the value and raise failures, so they are bound
    // directly, without the dispatchGet and dispatchSet wrappers.
    members.property("FurnitureSubPath", &CQuor_Settings::getFurnitureSubPath,
                     &CQuor_Settings::setFurnitureSubPath);
    members.property("ElementsSubPath", &CQuor_Settings::getElementsSubPath,
                     &CQuor_Settings::setElementsSubPath);
    members.property("MaterialsSubPath", &CQuor_Settings::getMaterialsSubPath,
                     &CQuor_Settings::setMaterialsSubPath);
    members.property("VariaSubPath", &CQuor_Settings::getVariaSubPath, &CQuor_Settings::setVariaSubPath);
    return members;
  }();
  return table;
}

}  // namespace quorix
