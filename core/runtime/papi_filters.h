// The file filters of the shape editor's open and save dialogs: plug-ins that read or write a
// contour in a file type of their own. The shape is the contour's automation object.
#pragma once

#include <string>

#include "core/runtime/papi_plugins.h"

namespace quorix {

// A file type: its caption in the dialog's type list and its mask ("*.dxf").
struct IFilterPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{7B3FA569-54B3-4E0C-8E0C-7EF93B484D3B}"_guid;
  virtual HRESULT getFilterName(std::string& caption) = 0;
  virtual HRESULT getFilterMask(std::string& mask) = 0;
};

struct IImportShapePlugin : virtual IFilterPlugin {
  static constexpr TGUID iid = "{AB6CB0F2-4311-4186-B310-5A455B571A79}"_guid;
  virtual HRESULT importShape(IInterface* shape, const std::string& fileName) = 0;
};

struct IExportShapePlugin : virtual IFilterPlugin {
  static constexpr TGUID iid = "{323D363A-C851-4530-9A82-3DE658D9FBD5}"_guid;
  virtual HRESULT exportShape(IInterface* shape, const std::string& fileName) = 0;
};

}  // namespace quorix
