// The background of the 3-D views, drawn where the frame left no geometry: white, the background
// picture tiled, or the hatch pattern and a gradient.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_bindable.h"

namespace quorix {

// Background flags: the picture, the hatch pattern, the gradient.
inline constexpr std::uint32_t bgPicture = 1;
inline constexpr std::uint32_t bgHatch = 2;
inline constexpr std::uint32_t bgGradient = 4;

struct IBackgroundRenderer : virtual IInterface {
  static constexpr TGUID iid = "{AEF4F134-46F4-426B-9D37-19F9870B0E15}"_guid;
  // Over the whole view of width x height pixels; resolution is not used by the background.
  virtual void draw(std::int32_t width, std::int32_t height, std::uint32_t flags,
                    std::int32_t resolution) = 0;
};

class CBackgroundRenderer : public Implements<TSafeInterfacedObject, IBackgroundRenderer> {
 public:
  // picture may be nullptr.
  explicit CBackgroundRenderer(const TDIB* picture);

  void draw(std::int32_t width, std::int32_t height, std::uint32_t flags, std::int32_t resolution) override;

 private:
  IPtr<ISizedBindableResource> _mipmaps;
};

IPtr<IBackgroundRenderer> NewBackgroundRenderer(const TDIB* picture);

}  // namespace quorix
