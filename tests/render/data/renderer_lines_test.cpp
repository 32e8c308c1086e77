/*
 * Checks polyline strips: how they grow, empty, scale and paint, and how the background trim
 * thread gets them to give storage back. The thread leaves a request on a strip, and the strip
 * releases its storage at its next clear, so the thread tests keep filling and clearing until that
 * happens. Strips belong to the TPolylines that handed them out. Painting is checked once by
 * counting the segments in each drawing call and once by reading pixels.
 */
#include "render/data/renderer_lines.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <chrono>
#include <thread>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

TSingleRGBA Red() {
  return MakeSingleRGBA(1, 0, 0, 1);
}

// Numbering starts again at 0 in each call, whatever the strip already holds, so x0 tells a
// segment's place within its own call.
void Fill(TPolyline& strip, std::int32_t segments) {
  for (std::int32_t i = 0; i < segments; ++i) strip.next() = TLine{i, i, i + 1, i + 1};
}

// Sets the trim thread's period for one test and puts the product's back afterwards.
class TrimPeriod {
 public:
  explicit TrimPeriod(std::chrono::milliseconds period) { GarbageThread().setPeriod(period); }
  ~TrimPeriod() { GarbageThread().setPeriod(TGarbageThread::DefaultPeriod); }
};

TEST(Polyline, GrowsInSteps) {
  TPolylines strips;
  TPolyline& strip = strips.nextPolyline(Red(), 2, true);
  EXPECT_EQ(strip.getCapacity(), 0);
  strip.next();
  EXPECT_EQ(strip.getCapacity(), 8192);
  Fill(strip, 8191);
  EXPECT_EQ(strip.getCapacity(), 8192);
  Fill(strip, 1);
  EXPECT_EQ(strip.getCapacity(), 16384);
  // The count is 1 + 8191 + 1 = 8193. Index 0 came from the bare next(), so the last segment of
  // the long fill, x0 = 8190, sits at 8191. The one that forced the growth follows at 8192 with x0
  // = 0, which shows that growing keeps the old contents.
  EXPECT_EQ(strip.getCount(), 8193);
  EXPECT_EQ(strip.getLines()[8192].x0, 0);
  EXPECT_EQ(strip.getLines()[8191].x0, 8190);
}

TEST(Polyline, ClearKeepsStorageUntilATrimIsAsked) {
  TPolylines strips;
  TPolyline& strip = strips.nextPolyline(Red(), 1, false);
  Fill(strip, 100);
  strip.clear();
  EXPECT_EQ(strip.getCount(), 0);
  EXPECT_EQ(strip.getCapacity(), 8192);

  {
    // Asked through its interface, as the trim thread's peers see it; the reference taken and
    // dropped here leaves the strip to its list.
    const IPtr<IGarbaged> trimmable(&strip);
    // The request must not free anything at once: the next Fill would then grow the strip again,
    // and the clear after it would keep those 8192.
    trimmable->requestClear();
  }
  Fill(strip, 100);
  strip.clear();
  EXPECT_EQ(strip.getCapacity(), 0);

  // A second clear within the same period finds no request and keeps what the strip grew again.
  Fill(strip, 100);
  EXPECT_EQ(strip.getCapacity(), 8192);
  strip.clear();
  EXPECT_EQ(strip.getCapacity(), 8192);
}

TEST(Polyline, RollbackDropsTheLastSegment) {
  TPolylines strips;
  TPolyline& strip = strips.nextPolyline(Red(), 1, false);
  strip.rollback();
  EXPECT_EQ(strip.getCount(), 0);
  Fill(strip, 3);
  strip.rollback();
  ASSERT_EQ(strip.getCount(), 2);
  EXPECT_EQ(strip.getLines()[1].x0, 1);
}

TEST(Polyline, ScaleRoundsAndRefusesAZeroDivisor) {
  TPolylines strips;
  TPolyline& strip = strips.nextPolyline(Red(), 1, false);
  strip.next() = TLine{10, -10, 5, 3};
  strip.next() = TLine{1, 1, -1, -1};
  // x is multiplied by 3 / 2 and y by 1 / -4. So x0 = 10 gives 15, while y0 = -10 / -4 = 2.5 and
  // y1 = 3 / -4 = -0.75 round to 3 and -1.
  strip.scale(3, 2, 1, -4);
  EXPECT_EQ(strip.getLines()[0].x0, 15);
  EXPECT_EQ(strip.getLines()[0].y0, 3);  // 2.5 rounds away from zero
  EXPECT_EQ(strip.getLines()[0].x1, 8);  // 7.5
  EXPECT_EQ(strip.getLines()[0].y1, -1);
  EXPECT_EQ(strip.getLines()[1].x0, 2);  // 1.5
  EXPECT_EQ(strip.getLines()[1].x1, -2);

  const std::vector<TLine> before(strip.getLines().begin(), strip.getLines().end());
  EXPECT_THROW(strip.scale(1, 0, 1, 1), EZeroDivide);
  EXPECT_THROW(strip.scale(1, 1, 1, 0), EZeroDivide);
  // x0 is 15 by now, and 15 * 2147483647 is beyond a 32-bit integer. The loop below then shows
  // that a refused scale leaves the lines as they were, with nothing half done.
  EXPECT_THROW(strip.scale(2147483647, 1, 1, 1), ERangeError);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(strip.getLines()[i].x0, before[i].x0);
    EXPECT_EQ(strip.getLines()[i].y1, before[i].y1);
  }
}

// A device whose engine records how many segments each drawing call carried.
class CountingEngine : public QPaintEngine {
 public:
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawLines(const QLine*, int lineCount) override { calls.push_back(lineCount); }
  Type type() const override { return User; }

  std::vector<int> calls;
};

class CountingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight:
        return 100;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // Qt divides this value by the same scale, which brings the ratio back to 1.
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

  // Mutable because paintEngine() is const and yet has to hand out a writable engine.
  mutable CountingEngine engine;
};

TEST(Polyline, PaintsInBatchesOf2000) {
  TPolylines strips;
  Fill(strips.nextPolyline(Red(), 1, false), 4500);
  CountingDevice device;
  {
    QPainter painter(&device);
    strips.paint(painter);
  }
  EXPECT_EQ(device.engine.calls, (std::vector<int>{2000, 2000, 500}));
}

TEST(Polyline, PaintsWithItsColourAndWidthAndRestoresThePen) {
  TPolylines strips;
  strips.nextPolyline(MakeSingleRGBA(0, 0.5f, 1, 1), 3, false).next() = TLine{2, 10, 18, 10};
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    const QPen before(Qt::green);
    painter.setPen(before);
    strips.paint(painter);
    EXPECT_EQ(painter.pen(), before);
  }
  // 0.5 * 255 = 127.5 becomes 128, and a pen three pixels wide centred on y = 10 covers rows 9 to
  // 11.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 128, 255));
  EXPECT_EQ(image.pixelColor(10, 11), QColor(0, 128, 255));  // three pixels wide
  EXPECT_EQ(image.pixelColor(10, 14), QColor(Qt::white));
}

// True once the trim thread has asked the strip to give its storage back.
bool TrimmedWithin(TPolyline& strip, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    // Each round offers a pending request the clear it waits for. Without a request the 8192 stay
    // and the loop goes on until the deadline, so a thread that never ticks fails the test instead
    // of hanging it.
    Fill(strip, 10);
    strip.clear();
  } while (strip.getCapacity() != 0 && std::chrono::steady_clock::now() < deadline);
  return strip.getCapacity() == 0;
}

TEST(GarbageThread, TicksAskEveryStripToTrim) {
  const TrimPeriod period(std::chrono::milliseconds(1));
  TPolylines strips;
  EXPECT_TRUE(TrimmedWithin(strips.nextPolyline(Red(), 1, false), std::chrono::seconds(5)));
}

TEST(GarbageThread, StripsComeAndGoWhileTheThreadTicks) {
  const TrimPeriod period(std::chrono::milliseconds(1));
  // 10,000 strips registered and freed under the ticking thread; one it touched after its
  // memory went is what the sanitizer build catches.
  for (int round = 0; round < 100; ++round) {
    TPolylines strips;
    for (int i = 0; i < 100; ++i) strips.nextPolyline(Red(), 1, false).next();
    std::this_thread::yield();
  }
  // A new strip that still gets trimmed shows that the thread is working after all the strips that
  // came and went.
  TPolylines survivor;
  EXPECT_TRUE(TrimmedWithin(survivor.nextPolyline(Red(), 1, false), std::chrono::seconds(5)));
}

}  // namespace
}  // namespace quorix
