/*
 * Puts two test frames of known heights into a composite panel and checks its layout, its change
 * events, loading and saving, and its background. The fixture builds and shows the panel; the
 * frames note what they are given, and the tests read those notes back.
 */
#include "editor/lights/composite_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyleFactory>

#include "core/base/events.h"
#include "support/light_frame_doubles.h"

namespace quorix {
namespace {

using testing::TColorTestFrame;
using testing::TSpotTestFrame;

// Stores the bare pointers, without a reference.
class TFrameListener final : public Implements<TSafeUncountedObject, ILightFrameListener> {
 public:
  void frameChanged(IInterface* frame) override { frames.push_back(frame); }
  std::vector<IInterface*> frames;
};

class CompositeFrameTest : public ::testing::Test {
 protected:
  CompositeFrameTest() {
    // A fixed style keeps the slider's drawing the same on each desktop; the colour test reads one
    // of its pixels.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    spot = new TSpotTestFrame(&panel);
    color = new TColorTestFrame(&panel);
    panel.add(spot);
    panel.add(color);
    // Sets just the width; the height stays as adding the frames left it.
    panel.resize(200, panel.height());
    panel.show();
  }

  TCompositeFrame panel{nullptr};
  TSpotTestFrame* spot;
  TColorTestFrame* color;
};

TEST_F(CompositeFrameTest, StacksItsFramesTopDownAtTheirSummedHeight) {
  EXPECT_EQ(panel.height(), 40 + 25);
  EXPECT_EQ(spot->geometry(), QRect(0, 0, 200, 40));
  EXPECT_EQ(color->geometry(), QRect(0, 40, 200, 25));
  EXPECT_TRUE(spot->isVisibleTo(&panel));
}

TEST_F(CompositeFrameTest, AChangeInsideReachesThePanelsListenerOnceAsAChangeOfThePanel) {
  TFrameListener listener;
  ConnectEvents(static_cast<ILightFrame*>(&panel), &listener);
  color->announce();
  // The listener is a local and dies before the panel, so it has to be disconnected first.
  DisconnectEvents(static_cast<ILightFrame*>(&panel), &listener);
  ASSERT_EQ(listener.frames.size(), 1u);
  // Pointers to different interfaces of one object may differ, so the identities are compared.
  EXPECT_EQ(GetInnerIdentity(listener.frames[0]).get(),
            GetInnerIdentity(static_cast<ILightFrame*>(&panel)).get());
}

TEST_F(CompositeFrameTest, LoadingAndSavingGoToEveryFrameInOrder) {
  // Merely stands in as an object to pass on; its address is what the frames note.
  TFrameListener light;
  panel.loadFrom(&light);
  panel.saveTo(&light);
  EXPECT_EQ(spot->loads, std::vector<IInterface*>{&light});
  EXPECT_EQ(color->loads, std::vector<IInterface*>{&light});
  EXPECT_EQ(spot->saves, std::vector<IInterface*>{&light});
  EXPECT_EQ(color->saves, std::vector<IInterface*>{&light});
}

TEST_F(CompositeFrameTest, ThePanelsColourReachesTheSlidersInside) {
  // The second colour shows that a later change also gets through, not just the first.
  for (const QColor colour : {QColor(200, 40, 40), QColor(30, 160, 90)}) {
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, colour);
    panel.setPalette(palette);
    const QImage image = panel.grab().toImage();
    // The slider's corner, outside its groove and handle.
    const QPoint corner = color->slider->mapTo(&panel, QPoint(1, 1));
    EXPECT_EQ(QColor(image.pixel(corner)), colour);
  }
}

}  // namespace
}  // namespace quorix
