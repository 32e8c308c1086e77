// The pictures handed to plug-ins when they ask the scene's renderer for an image. The handle of
// a picture is the memory of its bitmap section (TDIBSection: the header and the pixel rows), which
// the plug-in may take over.
#pragma once

#include <memory>
#include <utility>

#include "core/base/interfaced_objects.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

struct INBitmap : virtual IInterface {
  static constexpr TGUID iid = "{9AEF5060-9841-4BBA-9A1E-D747226C549C}"_guid;
  // The section, taken out of the bitmap, which keeps none afterwards: the caller owns it. Nullptr
  // for a bitmap without image.
  virtual std::unique_ptr<TDIBSection> detachHandle() = 0;
  // The section, which stays with the bitmap; nullptr for a bitmap without image.
  virtual TDIBSection* getHandle() = 0;
};

class CBitmap final : public Implements<TSafeInterfacedObject, INBitmap> {
 public:
  // Takes the bitmap over (nullptr for none).
  explicit CBitmap(TDIBHolder dib) : _dib(std::move(dib)) {}

  std::unique_ptr<TDIBSection> detachHandle() override;
  TDIBSection* getHandle() override;

 private:
  TDIBHolder _dib;
};

// A bitmap holding a copy of the image made as a section; nullptr gives a bitmap without image.
IPtr<INBitmap> CreateNBitmap(const TDIB* dib);

}  // namespace quorix
