// A small project for whole frames: a room with a textured back wall and floor, two boards, a
// lamp part, seen from a fixed camera; an off-screen surface and the renderer over it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "render/data/renderer_settings.h"
#include "render/gl/frame/gl_renderer_internal.h"
#include "render/gl/platform/gl_surface.h"
#include "scene/container/figures_container.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"

namespace quorix::frame_test {

using parts_test::TBoxPart;

inline constexpr std::int32_t Width = 320;
inline constexpr std::int32_t Height = 240;
inline constexpr TBox Room{0, 0, 0, 40000, 25000, 30000};

// Blue, green and red of a picture's pixel (x, y), counted from the top.
inline std::array<int, 3> Pixel(const TDIB& dib, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = dib.scanLine(y) + static_cast<std::ptrdiff_t>(x) * dib.dibByteCount;
  return {p[0], p[1], p[2]};
}

inline TRenderRec Record(TRenderQuality quality, TRenderFlags flags, TUpdateFlags update = {}) {
  TRenderRec rec;
  rec.rrSettings.rsQuality = quality;
  rec.rrSettings.rsFlags = flags;
  rec.rrSettings.rsDetails = simplify_all;
  rec.rrUpdateFlags = update;
  return rec;
}

// A container freed at the end of the test.
struct TContainerHolder {
  TContainer* container = make<TContainer>(false);
  ~TContainerHolder() { container->free(); }
  TContainer* operator->() const { return container; }
};

class FrameTest : public parts_test::PartsTest {
 protected:
  FrameTest() {
    RegisterFlatShapeClass();
    project->setWorkingBox(Room);
    testing::WriteImage(material("wall.bmp"), 8, 8, 0xFFB0C8E0u);
    testing::WriteImage(material("red.bmp"), 8, 8, 0xFFFF0000u);
    TRoom* room = project->getRoom();
    room->setMaterialName(wallN, "wall.bmp");
    room->setMaterialName(wallFloor, "wall.bmp");
    first = board(MakeBox(5000, 0, 5000, 15000, 8000, 5180));
    second = board(MakeBox(20000, 0, 8000, 30000, 12000, 8180));
    lamp = make<TBoxPart>();
    lamp->setOwner(project.container);
    lamp->setParent(project.container);
    lamp->size = MakeVector(2000, 500, 2000);
    lamp->moveTo(19000, 22000, 14000);
    lamp->setIsLight(true);
    look(Width, Height);
  }

  TFlatShape* board(const TBox& box) {
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
    part->setOwner(project.container);
    part->setParent(project.container);
    part->fitToBox(box);
    return part;
  }
  void look(std::int32_t width, std::int32_t height) {
    view.setBox(Room);
    view.setSize({width, height});
    view.setOrientation(voCustom);
    view.update();
  }
  // A renderer over a new picture surface of the view's size (at least a pixel).
  IPtr<IInternalRenderer> renderer(bool memDC = true) {
    surface = NewPBufferSurface(std::max(view.getSize().X, 1), std::max(view.getSize().Y, 1));
    return NewInternalRenderer(surface.get(), project.container, memDC);
  }
  TDIBHolder draw(IInternalRenderer& r, const TRenderRec& rec, IYield* yield = nullptr) {
    r.render(view, rec, yield, 0, 0, 1, 0);
    return surface->grabImage();
  }

  TContainerHolder project;
  TFlatShape* first;
  TFlatShape* second;
  TBoxPart* lamp;
  TViewInfo view;
  IPtr<IGLSurface> surface;
};

}  // namespace quorix::frame_test
