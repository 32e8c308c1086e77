// The settings object: a thin view over the program's folder setting variables and the library
// window's sub-paths; it holds nothing itself, so every object made sees the same values.
#pragma once

#include <functional>
#include <string>

#include "automation/base/automated_object.h"
#include "core/runtime/papi_settings.h"

namespace quorix {

// The sub-path texts of the library tabs, in the library window's order (furniture, elements,
// materials, varia first); the library window fills the slot. Without it the sub-paths read empty
// and cannot be set.
using TLibrarySubPathSlot = std::function<std::string*(int index)>;
void SetLibrarySubPathSlot(TLibrarySubPathSlot slot);

class CQuor_Settings final : public TAutomatedObject,
                             public virtual ISettings,
                             public virtual ILibraryFolders {
 public:
  CQuor_Settings();

  HRESULT getFurnitures(std::string& value) override;
  HRESULT getElements(std::string& value) override;
  HRESULT getMaterials(std::string& value) override;
  HRESULT getClipboard(std::string& value) override;
  HRESULT getProjects(std::string& value) override;
  HRESULT getTemplates(std::string& value) override;
  HRESULT setFurnitures(const std::string& value) override;
  HRESULT setElements(const std::string& value) override;
  HRESULT setMaterials(const std::string& value) override;
  HRESULT setClipboard(const std::string& value) override;
  HRESULT setProjects(const std::string& value) override;
  HRESULT setTemplates(const std::string& value) override;
  HRESULT getShapes(std::string& value) override;
  HRESULT setShapes(const std::string& value) override;
  HRESULT getPrices(std::string& value) override;
  HRESULT setPrices(const std::string& value) override;
  HRESULT getShapeTemplates(std::string& value) override;
  HRESULT setShapeTemplates(const std::string& value) override;
  HRESULT getMaterialTemplates(std::string& value) override;
  HRESULT setMaterialTemplates(const std::string& value) override;
  HRESULT getPluginsFolder(std::string& value) override;
  HRESULT setPluginsFolder(const std::string& value) override;
  HRESULT getEnvironments(std::string& value) override;
  HRESULT setEnvironments(const std::string& value) override;

  std::string getFurnitureSubPath() override;
  std::string getElementsSubPath() override;
  std::string getMaterialsSubPath() override;
  std::string getVariaSubPath() override;
  void setFurnitureSubPath(const std::string& value) override;
  void setElementsSubPath(const std::string& value) override;
  void setMaterialsSubPath(const std::string& value) override;
  void setVariaSubPath(const std::string& value) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  // The status methods as the table calls them: the value returned, a failure raised.
  template <HRESULT (CQuor_Settings::*Get)(std::string&)>
  std::string dispatchGet() {
    std::string value;
    if (const HRESULT status = (this->*Get)(value); status < 0) throw EAutomationError(status, "");
    return value;
  }
  template <HRESULT (CQuor_Settings::*Set)(const std::string&)>
  void dispatchSet(std::string value) {
    if (const HRESULT status = (this->*Set)(value); status < 0) throw EAutomationError(status, "");
  }
};

}  // namespace quorix
