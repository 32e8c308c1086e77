#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace quorix {
namespace {

using frame_test::FrameTest;
using frame_test::Pixel;
using frame_test::Record;

using TBGR = std::array<int, 3>;
constexpr TBGR White{255, 255, 255};

// Within a few levels, as the rasteriser rounds.
bool Near(const TBGR& a, const TBGR& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 3) return false;
  return true;
}

TEST_F(FrameTest, APictureShowsThePartsInTheirMaterialsOnWhite) {
  first->setMaterialName("red.bmp");
  second->setSelected(true);
  const IPtr<IInternalRenderer> r = renderer();
  const TDIBHolder picture = draw(*r, Record(rqColors, {}));
  ASSERT_EQ(picture->dibWidth, frame_test::Width);
  ASSERT_EQ(picture->dibHeight, frame_test::Height);
  // No background picture: white wherever nothing was drawn.
  EXPECT_EQ(Pixel(*picture, 2, 2), White);
  EXPECT_EQ(Pixel(*picture, frame_test::Width - 3, frame_test::Height - 3), White);
  // Unshaded colours are the materials' own.
  EXPECT_TRUE(Near(Pixel(*picture, 135, 141), TBGR{0, 0, 255})) << Pixel(*picture, 135, 141)[2];
  // The back wall's texture.
  EXPECT_TRUE(Near(Pixel(*picture, 160, 100), TBGR{0xE0, 0xC8, 0xB0}));
  // A picture shows no selection: the selected board as the unselected one.
  const TDIBHolder unselected = [&] {
    second->setSelected(false);
    return draw(*r, Record(rqColors, {}));
  }();
  EXPECT_EQ(Pixel(*picture, 173, 136), Pixel(*unselected, 173, 136));
}

}  // namespace
}  // namespace quorix
