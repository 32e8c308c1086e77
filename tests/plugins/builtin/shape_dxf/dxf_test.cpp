/*
 * Checks the DXF writer byte for byte, along with the Bezier sampling that is tested separately at
 * the end. The fixture collects the output in a memory stream, framed by the fixed head and tail,
 * and a helper cuts these off to look at formatted text alone. The user's separator is a comma
 * throughout the writer tests, so a number that followed it would break the comparison. The
 * largest test compares the writer's number format with FloatToStr over many random and borderline
 * values.
 */
#include "plugins/builtin/shape_dxf/dxf.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "core/base/sys_utils.h"
#include "support/dxf_frame.h"

namespace quorix {
namespace {

using testing::DxfHead;
using testing::DxfTail;

// Numbers go out with "." whatever the user's separator.
class DxfWriter : public ::testing::Test {
 protected:
  // The separator is saved before it is changed, and the destructor restores it for the other
  // tests.
  DxfWriter() : _separator(DecimalSeparator()) { SetDecimalSeparator(','); }
  ~DxfWriter() override { SetDecimalSeparator(_separator); }

  template <class F>
  static std::string Written(F&& write) {
    // The stream is declared outside the inner scope and outlives the writer. The writer is
    // released before the bytes are copied, so what it adds at its end, the tail, is in them.
    TMemoryStream stream;
    {
      const IPtr<CDXF> writer = make<CDXF>(stream);
      write(*writer);
    }
    const auto& bytes = stream.getBytes();
    return {bytes.begin(), bytes.end()};
  }
  // What writeFormatted writes, without the head and the tail.
  static std::string Formatted(std::string_view format, std::initializer_list<TDXFArgument> arguments) {
    const std::string all = Written([&](CDXF& writer) { writer.writeFormatted(format, arguments); });
    // The head and tail have known lengths, so what lies between them is the formatted text.
    return all.substr(DxfHead.size(), all.size() - DxfHead.size() - DxfTail.size());
  }

 private:
  char _separator;
};

TEST_F(DxfWriter, AnEmptyDrawingIsTheHeadAndTheTail) {
  EXPECT_EQ(Written([](CDXF&) {}), std::string(DxfHead) + std::string(DxfTail));
}

TEST_F(DxfWriter, ArcsRunCounterClockwiseFromTheirStartAngle) {
  const std::string text = Written([](CDXF& writer) {
    // Both arcs have the radius 1, which goes out as 1000. The positive quarter turn, 0 to 90
    // degrees, is written as 360 to 450. The negative one covers -90 to 0 and is written as 270 to
    // 360, with its ends exchanged so that it too runs counter-clockwise.
    writer.addArc({1, 0}, {0, 1}, {0, 0}, std::numbers::pi / 2);
    writer.addArc({1, 0}, {0, 1}, {0, 0}, -std::numbers::pi / 2);
  });
  EXPECT_EQ(
      text,
      std::string(DxfHead) +
          "0\r\nARC\r\n5\r\n00\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbCircle\r\n10\r\n0\r\n20\r\n0\r\n"
          "40\r\n1000\r\n100\r\nAcDbArc\r\n50\r\n360\r\n51\r\n450\r\n"
          "0\r\nARC\r\n5\r\n01\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbCircle\r\n10\r\n0\r\n20\r\n0\r\n"
          "40\r\n1000\r\n100\r\nAcDbArc\r\n50\r\n270\r\n51\r\n360\r\n" +
          std::string(DxfTail));
}

TEST_F(DxfWriter, AMeshIsAPolyfaceWithReversedOneBasedIndexes) {
  CList<float3> vertices;
  vertices.add({0, 0, 0});
  vertices.add({1.5, 0, 0});
  vertices.add({0, -2, 0.25});
  CList<TDXFTriangle> triangles;
  triangles.add({0, 1, 2});
  const std::string text = Written([&](CDXF& writer) { writer.addMesh({"Слой", &vertices, &triangles}); });
  const std::string layer = "\xD1\xEB\xEE\xE9";  // in the ANSI code page
  // One VERTEX record serves two purposes. With the flags 192 it is a position and its three
  // indexes are zero; with 128 it is a face, its coordinates are zero and the indexes count. The
  // triangle 0, 1, 2 becomes 3, 2, 1.
  const auto vertex = [&](const char* x, const char* y, const char* z, const char* flags, const char* i1,
                          const char* i2, const char* i3) {
    return "0\r\nVERTEX\r\n8\r\n" + layer + "\r\n10\r\n" + x + "\r\n20\r\n" + y + "\r\n30\r\n" + z +
           "\r\n70\r\n" + flags + "\r\n71\r\n" + i1 + "\r\n72\r\n" + i2 + "\r\n73\r\n" + i3 + "\r\n";
  };
  EXPECT_EQ(text, std::string(DxfHead) + "0\r\nPOLYLINE\r\n8\r\n" + layer +
                      "\r\n66\r\n1\r\n70\r\n64\r\n71\r\n3\r\n72\r\n1\r\n" +
                      vertex("0", "0", "0", "192", "0", "0", "0") +
                      vertex("1.5", "0", "0", "192", "0", "0", "0") +
                      vertex("0", "-2", "0.25", "192", "0", "0", "0") +
                      vertex("0", "0", "0", "128", "3", "2", "1") + "0\r\nSEQEND\r\n8\r\n" + layer + "\r\n" +
                      std::string(DxfTail));
}

TEST_F(DxfWriter, FormatsWriteTheGeneralFormHandlesAndTexts) {
  // The precision gives the least number of hexadecimal digits: 0 is filled up to "00", while 4096
  // keeps its four digits as "1000". Small "x" writes capitals as well.
  EXPECT_EQ(Formatted("%.2x|%.2x|%.2X|%d|%s|%%", {0, 255, 4096, -12, std::string_view("Ж")}),
            "00|FF|1000|-12|\xC6|%");
  EXPECT_EQ(Formatted("%g %g %g %g %g", {-0.0, 0.1, 1e-6, 0.00001, 1.5e20}), "0 0.1 1E-6 0.00001 1.5E20");
  // Fifteen digits still fit without an exponent. The sixteen-digit number is rounded to fifteen
  // and moves to the exponent form.
  EXPECT_EQ(Formatted("%g %g", {123456789012345.0, 1234567890123456.0}),
            "123456789012345 1.23456789012346E15");
  // The arguments must match the directives in type and number: an integer for "%g", one too few,
  // one too many and an unknown letter are all errors.
  EXPECT_THROW(Formatted("%g", {1}), EConvertError);
  EXPECT_THROW(Formatted("%g %g", {1.0}), EConvertError);
  EXPECT_THROW(Formatted("%d", {1, 2}), EConvertError);
  EXPECT_THROW(Formatted("%q", {}), EConvertError);
  // Two signs make one directive, so 32 are exactly the 16 allowed.
  EXPECT_EQ(Formatted(std::string(32, '%'), {}), std::string(16, '%'));
  EXPECT_THROW(Formatted(std::string(34, '%'), {}), EConvertError);  // more than 16 directives
}

// The writer's own general form must be the run time's, digit for digit, also next to the halves
// where the 15th digit rounds.
TEST_F(DxfWriter, TheGeneralFormIsFloatToStrDigitForDigit) {
  std::vector<double> values = {0.30000000000000004,
                                1000000000000005.0,
                                1000000000000015.0,
                                999999999999999.5,
                                0.99999999999999995,
                                2.5,
                                -1234.5678,
                                1e15,
                                1e16,
                                9.999999999999999e14,
                                5e-324,
                                1.5e-320,
                                2.2250738585072009e-308,
                                DBL_MAX,
                                -DBL_MIN,
                                0.0001,
                                0.000099999999999999991,
                                123.456e-10};
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-12, 20);
  // Fifteen-digit integers. Ten times the largest plus 5 stays below 2 to the 53rd, about
  // 9.007e15, so the ties made from them are exact doubles.
  std::uniform_int_distribution<std::int64_t> tie(100000000000000, 899999999999999);
  for (int i = 0; i < 5000; ++i) {
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1));
    values.push_back(static_cast<double>(tie(random) * 10 + 5));  // 16 digits ending in a half
    values.push_back(std::round(mantissa(random) * 1e6) / 1e3);
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random) - 315));  // subnormal
    // The doubles around a half of the 15th digit, where shortest digits cannot tell the side.
    double half = (static_cast<double>(tie(random)) + 0.5) * std::pow(10.0, exponent(random) - 14);
    // Steps back 12 doubles and then forward 24, which covers the neighbours on both sides of the
    // half.
    for (int step = 0; step < 12; ++step) half = std::nextafter(half, 0.0);
    for (int step = 0; step < 24; ++step) values.push_back(half = std::nextafter(half, DBL_MAX));
  }
  for (const double value : values) {
    // Stops at the first difference and prints the value in hexadecimal, which shows the exact
    // double.
    ASSERT_EQ(Formatted("%g", {value}), FloatToStr(value, '.')) << std::hexfloat << value;
  }
}

TEST(DxfBezier, WeightsAndSamplesRunFromTheFirstToTheLastPoint) {
  // At the middle the weights are 1/8, 3/8, 3/8 and 1/8.
  const std::array<double, 4> half = bezier_weights(0.5);
  EXPECT_EQ(half, (std::array<double, 4>{0.125, 0.375, 0.375, 0.125}));
  std::vector<float2> points;
  sample_bezier({0, 0}, {0, 1}, {1, 1}, {1, 0}, 64, points);
  // 64 steps have 65 ends, and the sample at index 32 is the middle one. There x = 3/8 + 1/8 = 0.5
  // and y = 3/8 + 3/8 = 0.75.
  ASSERT_EQ(points.size(), 65u);
  EXPECT_EQ(points.front(), (float2{0, 0}));
  EXPECT_EQ(points[32], (float2{0.5, 0.75}));
  EXPECT_EQ(points.back(), (float2{1, 0}));
  // Zero steps gives the first point alone, without a division by the count, and the 65 earlier
  // points are replaced.
  sample_bezier({2, 3}, {0, 1}, {1, 1}, {1, 0}, 0, points);
  EXPECT_EQ(points, (std::vector<float2>{{2, 3}}));
}

}  // namespace
}  // namespace quorix
