// The folder settings as plug-ins see them: the twelve folders of the program and the sub-paths
// the library window appends to four of them.
#pragma once

#include <string>

#include "core/base/interfaces.h"

namespace quorix {

// Getters clear their out text first; setters store the text unchanged. A failure comes back as
// a status.
struct ISettings : virtual IInterface {
  static constexpr TGUID iid = "{B4B16425-2A95-4101-B339-E7B4DEBA723B}"_guid;
  // Earlier identifiers of the same table.
  static constexpr TGUID iid1 = "{370851DE-C739-45B7-B5E1-B8B34ACCC17F}"_guid;
  static constexpr TGUID iid2 = "{14BB78D1-D18E-4016-9171-BE2F557BAACF}"_guid;
  virtual HRESULT getFurnitures(std::string& value) = 0;
  virtual HRESULT getElements(std::string& value) = 0;
  virtual HRESULT getMaterials(std::string& value) = 0;
  virtual HRESULT getClipboard(std::string& value) = 0;
  virtual HRESULT getProjects(std::string& value) = 0;
  virtual HRESULT getTemplates(std::string& value) = 0;
  virtual HRESULT setFurnitures(const std::string& value) = 0;
  virtual HRESULT setElements(const std::string& value) = 0;
  virtual HRESULT setMaterials(const std::string& value) = 0;
  virtual HRESULT setClipboard(const std::string& value) = 0;
  virtual HRESULT setProjects(const std::string& value) = 0;
  virtual HRESULT setTemplates(const std::string& value) = 0;
  virtual HRESULT getShapes(std::string& value) = 0;
  virtual HRESULT setShapes(const std::string& value) = 0;
  virtual HRESULT getPrices(std::string& value) = 0;
  virtual HRESULT setPrices(const std::string& value) = 0;
  virtual HRESULT getShapeTemplates(std::string& value) = 0;
  virtual HRESULT setShapeTemplates(const std::string& value) = 0;
  virtual HRESULT getMaterialTemplates(std::string& value) = 0;
  virtual HRESULT setMaterialTemplates(const std::string& value) = 0;
  virtual HRESULT getPluginsFolder(std::string& value) = 0;
  virtual HRESULT setPluginsFolder(const std::string& value) = 0;
  virtual HRESULT getEnvironments(std::string& value) = 0;
  virtual HRESULT setEnvironments(const std::string& value) = 0;
};

struct ILibraryFolders : virtual IInterface {
  static constexpr TGUID iid = "{D6AE5D20-1609-48EA-BD9B-EF8C4BEBAB53}"_guid;
  virtual std::string getFurnitureSubPath() = 0;
  virtual std::string getElementsSubPath() = 0;
  virtual std::string getMaterialsSubPath() = 0;
  virtual std::string getVariaSubPath() = 0;
  virtual void setFurnitureSubPath(const std::string& value) = 0;
  virtual void setElementsSubPath(const std::string& value) = 0;
  virtual void setMaterialsSubPath(const std::string& value) = 0;
  virtual void setVariaSubPath(const std::string& value) = 0;
};

}  // namespace quorix
