// Loading and saving bitmaps: our own BMP form against bytes written out by hand, JPEG and PNG
// against files made with libjpeg and libpng themselves, and data that lies about its size.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/image_bmp.h"
#include "core/raster/image_jpeg.h"
#include "core/raster/image_png.h"

namespace quorix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The result is as long as the bitmap's own pixel, so comparing it with a three-byte expectation
// also fails when the reader produced four bytes per pixel. Rows count from the top, whatever
// order the file stored them in.
Bytes PixelBytes(const TDIB& dib, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = dib.scanLine(y) + x * dib.dibByteCount;
  return {p, p + dib.dibByteCount};
}

// Low byte first, as BMP fields are stored. Bits above the sixteenth are dropped by the casts,
// which lets Put32 pass its value unmasked for the low half: 0x0000F800 becomes 00 F8 00 00.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}

// A bitmap file from its parts, with a 40-byte (or longer, for masks) info header.
Bytes BMPFile(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
              const Bytes& palette, const Bytes& pixels, std::uint32_t headerSize = 40,
              const Bytes& extra = {}) {
  // The fields follow in file order, so the order of the Put calls is the layout: 14 bytes of file
  // header, then the info header from byte 14. Nothing is checked for consistency, which lets the
  // tests claim sizes that the pixel data does not have.
  Bytes b = {'B', 'M'};
  // Masks sit inside a longer header, or follow a 40-byte one.
  const std::size_t headerBytes = headerSize > 40 ? headerSize : 40 + extra.size();
  // With the 5-6-5 masks, 12 extra bytes follow a 40-byte header, so the pixels start at 14 + 52 =
  // 66. With a 124-byte header the masks lie inside it and the pixels start at 138.
  const auto offBits = static_cast<std::uint32_t>(14 + headerBytes + palette.size());
  Put32(b, offBits + static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 0);
  Put32(b, offBits);
  Put32(b, headerSize);
  // A negative height goes out as its two's complement bit pattern; that is how a BMP marks rows
  // stored from the top.
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 0);
  Put32(b, 0);
  // The entry count comes from the palette's length at four bytes an entry, so 300 * 4 bytes claim
  // 300 colours and an empty palette writes 0.
  Put32(b, static_cast<std::uint32_t>(palette.size() / 4));
  Put32(b, 0);
  b.insert(b.end(), extra.begin(), extra.end());
  // Fills the rest of a longer header with zeros, so that the palette and pixels land where
  // offBits points. After a 40-byte header and its masks the size is already right and this
  // changes nothing.
  b.resize(14 + headerBytes, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TDIBHolder Load(const Bytes& bytes, TDIBFileKind kind) {
  TMemoryStream stream(bytes);
  return LoadDIBFromStream(stream, kind);
}

// Success gives a text that no expected message equals, so a file that loads by mistake shows up
// as an ordinary mismatch. Exceptions outside the Exception family pass through and fail the test.
std::string LoadError(const Bytes& bytes, TDIBFileKind kind) {
  try {
    Load(bytes, kind);
  } catch (const Exception& e) {
    return e.getMessage();
  }
  return "(loaded)";
}

// Test images made with libjpeg itself; rows top-down.
Bytes EncodeJPEG(int width, int height, int components, J_COLOR_SPACE space, const Bytes& pixels,
                 bool progressive = false, bool arithmetic = false) {
  // The standard libjpeg error handler ends the process on a fatal error, so callers must pass
  // pixels for width * height * components bytes and a colour space that fits the component count.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer of size 0 makes libjpeg allocate the output and enlarge it as
  // needed. The buffer then belongs to this function.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // The defaults depend on in_color_space, so it must be set before this call. The call also
  // resets the coding choices, so quality, sampling, progression and arithmetic coding have to
  // come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  // Full resolution for each component. Halved chroma would blend neighbouring pixels, and the
  // gradients could then miss their expected values by more than the tests' tolerance.
  for (int i = 0; i < cinfo.num_components; ++i)
    cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them here. The cast to size_t widens the row
    // offset before the multiplication.
    JSAMPROW row =
        const_cast<JSAMPROW>(&pixels[cinfo.next_scanline * static_cast<std::size_t>(width * components)]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and stores the final buffer address and length in out and
  // size, so both may be read only after it. Destroying the compressor does not release that
  // buffer, hence the copy and the free below.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + size);
  std::free(out);
  return result;
}

// libpng hands over its output piece by piece; the pointer registered with png_set_write_fn leads
// back to the vector that EncodePNG returns.
void AppendToVector(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Test images made with libpng itself; rows top-down in the file's own layout.
Bytes EncodePNG(int width, int height, int depth, int colorType, const Bytes& rows, bool interlaced = false,
                const std::vector<png_color>& palette = {}, const Bytes& transparency = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes their chunks. The
  // transparency list may be shorter than the palette: {255, 128} for three colours leaves the
  // third opaque.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  // Taken from the data instead of width and depth, so packed rows work too: three pixels of 2
  // bits are one byte. The data must hold exactly height rows of equal length.
  const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(height);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y)
    pointers.push_back(const_cast<png_bytep>(&rows[static_cast<std::size_t>(y) * rowBytes]));
  // Writes the whole image at once because libpng then runs the seven interlace passes itself;
  // row-by-row writing would need a loop over the passes.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Streams that show what the readers do with them.
class TLoggingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Counts reads that begin at byte 0. A reader that tries the data afresh has to start there, so
  // the count shows how many attempts were made at least.
  std::int64_t read(void* buffer, std::int64_t count) override {
    if (getPosition() == 0) ++readsFromStart;
    return TMemoryStream::read(buffer, count);
  }
  int readsFromStart = 0;
};

// Acts like a device that breaks down at a given byte, using an exception type that differs from
// the codecs' own format errors.
class TFailingStream : public TMemoryStream {
 public:
  TFailingStream(Bytes bytes, std::int64_t failAt) : TMemoryStream(std::move(bytes)), _failAt(failAt) {}
  std::int64_t read(void* buffer, std::int64_t count) override {
    // The whole request fails if its end passes the limit, even when its first bytes lie before
    // it: with a limit of 100, 100 bytes from position 0 succeed and 101 throw.
    if (getPosition() + count > _failAt) throw EReadError("disk gone");
    return TMemoryStream::read(buffer, count);
  }

 private:
  std::int64_t _failAt;
};

// A failing stream's own error comes out of the codec; after a good image the stream is left
// just behind it.
void ExpectStreamErrorsPassAndImageEndIsKept(const Bytes& image, TDIBFileKind kind) {
  // The image must make the reader ask for data past byte 100, otherwise nothing is thrown. The
  // error crosses C library code on its way out, and its type must survive that.
  TFailingStream failing(image, 100);
  EXPECT_THROW(LoadDIBFromStream(failing, kind), EReadError);
  // A codec that fills a buffer takes the four extra bytes along with the image. The position
  // check holds only if the reader gives such surplus back to the stream.
  Bytes followed = image;
  followed.insert(followed.end(), {'T', 'A', 'I', 'L'});
  TMemoryStream stream(followed);
  TDIBHolder dib(LoadDIBFromStream(stream, kind));
  EXPECT_EQ(stream.getPosition(), static_cast<std::int64_t>(image.size()));
}

TEST(BMP, WritesFileHeaderInfoHeaderAndRowsAsHeld) {
  TDIBHolder dib(CreateDIB(2, 2, 3));
  // The expected file includes the two padding bytes of each row, and the copies below set just
  // six of the eight bytes, so the rest is given a known value first.
  FillDIB(*dib, 0);
  const std::uint8_t top[] = {1, 2, 3, 4, 5, 6}, bottom[] = {7, 8, 9, 10, 11, 12};
  std::memcpy(dib->scanLine(0), top, 6);
  std::memcpy(dib->scanLine(1), bottom, 6);
  TMemoryStream stream;
  SaveDIBToStream(stream, TDIBFileKind::dfkBMP, *dib);
  // Two pixels of three bytes take 6 bytes, rounded up to 8 per row; two rows make 16, and 14 + 40
  // + 16 = 70.
  const Bytes expected = {
      'B', 'M', 70, 0,  0,  0,  0, 0, 0,  0, 54, 0, 0, 0,  // file size 70, pixels at 54
      40,  0,   0,  0,  2,  0,  0, 0, 2,  0, 0,  0,        // header size, width, height
      1,   0,   24, 0,  0,  0,  0, 0, 16, 0, 0,  0,        // planes, bits, BI_RGB, image size
      72,  0,   0,  0,  72, 0,  0, 0, 0,  0, 0,  0, 0, 0,
      0,   0,                          // 72 pixels per metre, no colour table entries
      7,   8,   9,  10, 11, 12, 0, 0,  // bottom row first
      1,   2,   3,  4,  5,  6,  0, 0,
  };
  EXPECT_EQ(stream.getBytes(), expected);
  // Detection has nothing to examine when saving; the kind then stands for BMP and must give the
  // same bytes.
  TMemoryStream detected;
  SaveDIBToStream(detected, TDIBFileKind::dfkDetect, *dib);
  EXPECT_EQ(detected.getBytes(), expected);

  TDIBHolder grey(CreateDIB(4, 1, 1));
  std::memset(grey->dibData, 200, 4);
  TMemoryStream greyStream;
  WriteBMPImage(greyStream, *grey);
  const Bytes& g = greyStream.getBytes();
  // One byte per pixel needs a grey table of 256 entries of four bytes, 1024 in total. An
  // assertion, because the iterators below would run past a shorter file.
  ASSERT_EQ(g.size(), 14u + 40 + 1024 + 4);
  EXPECT_EQ(Bytes(g.begin() + 10, g.begin() + 14), (Bytes{0x36, 0x04, 0, 0}));  // pixels at 1078
  EXPECT_EQ(Bytes(g.begin() + 28, g.begin() + 30), (Bytes{8, 0}));
  EXPECT_EQ(Bytes(g.begin() + 54 + 4 * 200, g.begin() + 58 + 4 * 200),
            (Bytes{200, 200, 200, 0}));  // grey entry 200
  // The indexed file comes back with three equal bytes per pixel, not as the one-byte bitmap that
  // was written.
  TDIBHolder back = Load(g, TDIBFileKind::dfkBMP);
  EXPECT_EQ(PixelBytes(*back, 3, 0), (Bytes{200, 200, 200}));
}

TEST(BMP, ReadsEveryPixelForm) {
  // Entry 0 is p0 and entry 1 is p1, both blue first with an unused fourth byte, so an index in
  // the pixel data can be read directly as a subscript of p.
  const Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0};
  const Bytes p0 = {1, 2, 3}, p1 = {4, 5, 6};
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::vector<Bytes>> expected;  // rows from the top
  };
  Bytes masks565;
  Put32(masks565, 0xF800);
  Put32(masks565, 0x07E0);
  Put32(masks565, 0x001F);
  Bytes masksRGBA;  // red lowest in memory, alpha highest: a V5 header
  Put32(masksRGBA, 0x000000FF);
  Put32(masksRGBA, 0x0000FF00);
  Put32(masksRGBA, 0x00FF0000);
  Put32(masksRGBA, 0xFF000000);
  // 12-byte header of a 1 x 1 bitmap of 1 bit, two 3-byte colour table entries, index 1.
  const Bytes core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12,   0, 0, 0,
                      1,   0,   1, 0, 1, 0, 1, 0, 9, 8, 7,  6, 5, 4, 0x80, 0, 0, 0};

  // Packed pixels start at the high bits: 0xAA 0x80 gives 1,0,1,0,1,0,1,0 and a ninth 1. Five-bit
  // channels are stretched to the full range: 0x4210 holds 16 in each, and 16 * 255 / 31 rounds to
  // 132. In the run-length cases, pixels that no run reaches keep index 0, such as the last one of
  // the bottom row in the 8-bit case.
  const Case cases[] = {
      {"8 bits, bottom-up", BMPFile(2, 2, 8, 0, palette, {1, 0, 0, 0, 0, 1, 0, 0}), {{p0, p1}, {p1, p0}}},
      {"4 bits, top-down",
       BMPFile(3, -2, 4, 0, palette, {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0}),
       {{p0, p1, p0}, {p1, p0, p1}}},
      {"1 bit across bytes",
       BMPFile(9, 1, 1, 0, palette, {0xAA, 0x80, 0, 0}),
       {{p1, p0, p1, p0, p1, p0, p1, p0, p1}}},
      {"16 bits 5-5-5", BMPFile(2, 1, 16, 0, {}, {0x00, 0x7C, 0x10, 0x42}), {{{0, 0, 255}, {132, 132, 132}}}},
      {"16 bits 5-6-5 masks",
       BMPFile(2, 1, 16, 3, {}, {0xE0, 0x07, 0x1F, 0x00}, 40, masks565),
       {{{0, 255, 0}, {255, 0, 0}}}},
      {"24 bits", BMPFile(1, 2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), {{p1}, {p0}}},
      {"32 bits keep the fourth byte", BMPFile(1, 1, 32, 0, {}, {1, 2, 3, 4}), {{{1, 2, 3, 4}}}},
      {"32 bits other masks",
       BMPFile(1, 1, 32, 3, {}, {10, 20, 30, 40}, 124, masksRGBA),
       {{{30, 20, 10, 40}}}},
      // Run of 3 of index 1, end of line; absolute run 0,1,0 (padded), end of bitmap.
      {"run-length 8",
       BMPFile(4, 2, 8, 1, palette, {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}),
       {{p0, p1, p0, p0}, {p1, p1, p1, p0}}},
      // Delta two right, one up, then a run of 2 alternating nibbles.
      {"run-length 4",
       BMPFile(4, 2, 4, 2, palette, {0, 2, 2, 1, 2, 0x10, 0, 1}),
       {{p0, p0, p1, p0}, {p0, p0, p0, p0}}},
      {"core header", core, {{{6, 5, 4}}}},
  };
  for (const Case& c : cases) {
    TDIBHolder dib = Load(c.file, TDIBFileKind::dfkBMP);
    // The height must come out positive for top-down files too. Stopping here on a mismatch keeps
    // the loops from asking for rows that the bitmap lacks.
    ASSERT_EQ(dib->dibHeight, static_cast<std::int32_t>(c.expected.size())) << c.name;
    for (std::size_t y = 0; y < c.expected.size(); ++y)
      for (std::size_t x = 0; x < c.expected[y].size(); ++x)
        EXPECT_EQ(PixelBytes(*dib, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                  c.expected[y][x])
            << c.name << " at " << x << "," << y;
  }
}

TEST(BMP, LyingOrDamagedFilesAreRefused) {
  struct Case {
    Bytes file;
    const char* message;
  };
  // Thirty bytes end 16 bytes into the 40-byte info header, so the header itself is incomplete.
  Bytes shortHeader = BMPFile(2, 2, 24, 0, {}, {});
  shortHeader.resize(30);
  Bytes twenty = BMPFile(2, 2, 24, 0, {}, Bytes(16));
  // Byte 14, just behind the file header, is the low byte of the info header's size field.
  twenty[14] = 20;
  // The cases separate impossible sizes from missing data. 30000 x 30000 at four bytes is 3.6
  // billion bytes, more than a signed 32-bit number holds; INT32_MIN has no positive 32-bit
  // counterpart, so its message needs a wider type. A 4 x 4 image of 24 bits needs 48 bytes and
  // gets 10. The last case announces five literal indices but supplies one.
  const Case cases[] = {
      {BMPFile(100000, 1, 24, 0, {}, Bytes(16)), "Image size is out of range: 100000 x 1"},
      {BMPFile(30000, 30000, 32, 0, {}, Bytes(16)), "Image size is out of range: 30000 x 30000"},
      {BMPFile(2, INT32_MIN, 24, 0, {}, Bytes(16)), "Image size is out of range: 2 x 2147483648"},
      {BMPFile(4, 4, 24, 0, {}, Bytes(10)), "Image data is shorter than its header claims"},
      {BMPFile(1000, 1000, 8, 1, Bytes(8), {0, 1, 0, 1}), "Image data is shorter than its header claims"},
      {BMPFile(2, 2, 8, 0, Bytes(300 * 4), Bytes(8)),
       "Bitmap image is not valid: colour table of 300 entries"},
      {BMPFile(2, 2, 24, 4, {}, Bytes(16)),
       "Bitmap image is not valid: unsupported form: 24 bits, compression 4"},
      {BMPFile(2, -2, 8, 1, Bytes(8), Bytes(8)),
       "Bitmap image is not valid: run-length data must be bottom-up"},
      {BMPFile(0, 2, 24, 0, {}, {}), "Bitmap image is not valid: empty size"},
      {twenty, "Bitmap image is not valid: unknown header size 20"},
      {shortHeader, "Image data is shorter than its header claims"},
      {Bytes{'B', 'X', 0, 0}, "Bitmap image is not valid"},
      {BMPFile(4, 1, 8, 1, Bytes(8), {2, 0, 0, 5, 1}), "Image data is shorter than its header claims"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.file, TDIBFileKind::dfkBMP), c.message);
}

// Values are interleaved by component and run left to right, then down, which is the layout both
// encoders take. The callback is a plain function pointer, so a lambda passed here cannot capture.
Bytes Pattern(int width, int height, int components, std::uint8_t (*value)(int x, int y, int c)) {
  Bytes pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) pixels.push_back(value(x, y, c));
  return pixels;
}

// Stays within a byte for 16 x 8 images: at most 16 * 15 = 240 and 32 * 7 = 224. In a 9 x 9 image
// the last row's second component is 256 and wraps to 0, which is harmless for lossless PNG.
std::uint8_t Gradient(int x, int y, int c) {
  return static_cast<std::uint8_t>(c == 0 ? 16 * x : c == 1 ? 32 * y : 128);
}

// Walks over the length of want, so got must hold at least as many bytes; the callers assert three
// bytes per pixel first. The subtraction is done in int, where 0 - 1 is -1 and not 255.
bool Near(const Bytes& got, const Bytes& want, int tolerance) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::abs(int{got[i]} - int{want[i]}) > tolerance) return false;
  return true;
}

// Width and height of the first frame header, big-endian after the marker, length and precision.
Bytes WithFrameSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // The search starts behind the two-byte start marker and accepts baseline (C0) and progressive
  // (C2) frames. The array was passed by value, so the caller's good image stays intact for
  // further cases.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The header chunk follows the 8-byte signature: length, "IHDR", width, height ..., its CRC.
Bytes WithHeaderSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The CRC covers the four type bytes and the 13 data bytes, 17 from offset 12, and is stored at
  // 29. Without a new one the changed chunk would be rejected as corrupt before its size mattered.
  const auto crc = static_cast<std::uint32_t>(crc32(0, &png[12], 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(JPEG, DecodesColourGreyProgressiveAndCMYKToThreeBytes) {
  const Bytes rgb = Pattern(16, 8, 3, Gradient);
  struct Case {
    const char* name;
    Bytes file;
    Bytes (*expected)(int x, int y);  // blue, green, red
  };
  // The encoder was given red first and the bitmap holds blue first, so the expected bytes are in
  // reverse order. JPEG is lossy, hence the tolerance of 4 in the comparison below.
  const Case cases[] = {
      {"colour", EncodeJPEG(16, 8, 3, JCS_RGB, rgb),
       [](int x, int y) {
         return Bytes{128, Gradient(x, y, 1), Gradient(x, y, 0)};
       }},
      {"progressive", EncodeJPEG(16, 8, 3, JCS_RGB, rgb, true),
       [](int x, int y) {
         return Bytes{128, Gradient(x, y, 1), Gradient(x, y, 0)};
       }},
      {"grey", EncodeJPEG(16, 8, 1, JCS_GRAYSCALE, Pattern(16, 8, 1, Gradient)),
       [](int x, int y) {
         return Bytes{Gradient(x, y, 0), Gradient(x, y, 0), Gradient(x, y, 0)};
       }},
      // Inks stored inverted, as Adobe's files do (255 is no ink): magenta alone.
      {"CMYK",
       EncodeJPEG(16, 8, 4, JCS_CMYK,
                  Pattern(16, 8, 4, [](int, int, int c) -> std::uint8_t { return c == 1 ? 0 : 255; })),
       [](int, int) {
         return Bytes{255, 0, 255};
       }},
  };
  for (const Case& c : cases) {
    TDIBHolder dib = Load(c.file, TDIBFileKind::dfkJPEG);
    ASSERT_EQ(dib->dibWidth, 16) << c.name;
    ASSERT_EQ(dib->dibHeight, 8) << c.name;
    ASSERT_EQ(dib->dibByteCount, 3) << c.name;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_TRUE(Near(PixelBytes(*dib, x, y), c.expected(x, y), 4)) << c.name << " " << x << "," << y;
  }
}

TEST(JPEG, WritesWhatItReads) {
  for (const int bytesPerPixel : {1, 3, 4}) {
    TDIBHolder dib(CreateDIB(24, 10, bytesPerPixel));
    // The first byte of a pixel is 200 and the others 60. The difference reveals swapped blue and
    // red, and one flat colour keeps compression loss small.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 24 * bytesPerPixel; ++x)
        dib->scanLine(y)[x] = static_cast<std::uint8_t>(x % bytesPerPixel == 0 ? 200 : 60);
    TMemoryStream stream;
    SaveDIBToStream(stream, TDIBFileKind::dfkJPEG, *dib);
    // Saving leaves the position behind the image, so the stream must be rewound before loading.
    stream.setPosition(0);
    TDIBHolder back(LoadDIBFromStream(stream, TDIBFileKind::dfkJPEG));
    ASSERT_EQ(back->dibByteCount, 3);
    // One-byte grey is spread to three equal bytes; the fourth byte of a 32-bit bitmap is lost, as
    // the file has no place for it.
    const Bytes expected = bytesPerPixel == 1 ? Bytes{200, 200, 200} : Bytes{200, 60, 60};
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 24; ++x) EXPECT_TRUE(Near(PixelBytes(*back, x, y), expected, 4)) << bytesPerPixel;
  }
}

TEST(JPEG, LyingTruncatedOrFailingDataIsRefused) {
  const Bytes good = EncodeJPEG(16, 8, 3, JCS_RGB, Pattern(16, 8, 3, Gradient));
  Bytes half(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const Bytes notJPEG = {0x00, 0x01, 0x02, 0x03};
  struct Case {
    Bytes file;
    const char* message;
  };
  // The enlarged frames keep the original compressed data. 8000 x 8000 is a size the reader
  // accepts, but a few hundred encoded bytes are too few for it; 40000 already fails as a width.
  const Case cases[] = {
      {half, "JPEG error: Premature end of input file"},
      {WithFrameSize(good, 8000, 8000), "Image data is shorter than its header claims"},
      {WithFrameSize(good, 40000, 8), "Image size is out of range: 40000 x 8"},
      {notJPEG, "JPEG error: Not a JPEG file: starts with 0x00 0x01"},
      {EncodeJPEG(16, 8, 3, JCS_RGB, Pattern(16, 8, 3, Gradient), false, true),
       "JPEG error: arithmetic coding is not supported"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.file, TDIBFileKind::dfkJPEG), c.message);

  ExpectStreamErrorsPassAndImageEndIsKept(good, TDIBFileKind::dfkJPEG);
}

TEST(PNG, DecodesEveryFormToBlueGreenRedAndAlpha) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  struct Case {
    const char* name;
    Bytes file;
    std::int32_t width, bytesPerPixel;
    Bytes pixels;  // top-down, blue first
  };
  // In the palette case 0x18 is 00 01 10 00 in pairs of bits, so the indices are 0, 1, 2 with
  // alpha 128 on the second. The 16-bit samples repeat their high byte in the low one, so 0x8080
  // is 128 whether it is cut or scaled to 8 bits.
  const Case cases[] = {
      {"RGBA",
       EncodePNG(2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4, 5, 6, 7, 8}),
       2,
       4,
       {3, 2, 1, 4, 7, 6, 5, 8}},
      {"palette with transparency",
       EncodePNG(3, 1, 2, PNG_COLOR_TYPE_PALETTE, {0x18}, false, palette, {255, 128}),
       3,
       4,
       {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255}},
      {"grey 16 bits",
       EncodePNG(2, 1, 16, PNG_COLOR_TYPE_GRAY, {0x80, 0x80, 0x12, 0x12}),
       2,
       3,
       {128, 128, 128, 18, 18, 18}},
      {"grey 1 bit",
       EncodePNG(3, 1, 1, PNG_COLOR_TYPE_GRAY, {0xA0}),
       3,
       3,
       {255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {"grey with alpha", EncodePNG(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {90, 30}), 1, 4, {90, 90, 90, 30}},
  };
  for (const Case& c : cases) {
    TDIBHolder dib = Load(c.file, TDIBFileKind::dfkPNG);
    ASSERT_EQ(dib->dibWidth, c.width) << c.name;
    ASSERT_EQ(dib->dibByteCount, c.bytesPerPixel) << c.name;
    // These images are one row high, so the first scan line holds the whole picture.
    EXPECT_EQ(Bytes(dib->scanLine(0), dib->scanLine(0) + c.pixels.size()), c.pixels) << c.name;
  }

  // The largest value is 160 + 24 + 2 = 186, so nothing wraps. Nine pixels a side fill all seven
  // interlace passes and reach beyond one 8 x 8 tile.
  const Bytes rgb =
      Pattern(9, 9, 3, [](int x, int y, int c) { return static_cast<std::uint8_t>(x * 20 + y * 3 + c); });
  TDIBHolder interlaced = Load(EncodePNG(9, 9, 8, PNG_COLOR_TYPE_RGB, rgb, true), TDIBFileKind::dfkPNG);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const std::size_t at = static_cast<std::size_t>(3 * (9 * y + x));
      EXPECT_EQ(PixelBytes(*interlaced, x, y), (Bytes{rgb[at + 2], rgb[at + 1], rgb[at]}));
    }
}

TEST(PNG, WritesWhatItReads) {
  for (const int bytesPerPixel : {1, 2, 3, 4}) {
    TDIBHolder dib(CreateDIB(5, 3, bytesPerPixel));
    // Fills the whole buffer, row padding included; the comparison below looks at pixel bytes
    // alone.
    for (int i = 0; i < dib->dibSize; ++i) dib->dibData[i] = static_cast<std::uint8_t>(i * 7);
    TMemoryStream stream;
    SaveDIBToStream(stream, TDIBFileKind::dfkPNG, *dib);
    stream.setPosition(0);
    TDIBHolder back(LoadDIBFromStream(stream, TDIBFileKind::dfkPNG));
    // Two and four bytes carry alpha and come back as four; one and three come back as three. In a
    // two-byte pixel the first byte is grey and the second alpha.
    ASSERT_EQ(back->dibByteCount, bytesPerPixel % 2 == 0 ? 4 : 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const std::uint8_t* p = dib->scanLine(y) + x * bytesPerPixel;
        const Bytes expected = bytesPerPixel == 1   ? Bytes{p[0], p[0], p[0]}
                               : bytesPerPixel == 2 ? Bytes{p[0], p[0], p[0], p[1]}
                                                    : Bytes(p, p + bytesPerPixel);
        EXPECT_EQ(PixelBytes(*back, x, y), expected) << bytesPerPixel;
      }
  }
}

TEST(PNG, LyingTruncatedOrFailingDataIsRefused) {
  const Bytes good = EncodePNG(9, 9, 8, PNG_COLOR_TYPE_RGB, Pattern(9, 9, 3, Gradient));
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the CRC and the last 4 data
  // bytes of the chunk before it.
  const Bytes cut(good.begin(), good.end() - 20);
  EXPECT_EQ(LoadError(cut, TDIBFileKind::dfkPNG), "PNG error: unexpected end of data");
  EXPECT_EQ(LoadError(WithHeaderSize(good, 8000, 8000), TDIBFileKind::dfkPNG),
            "Image data is shorter than its header claims");
  // This width is refused while the header chunk is being parsed, so the message differs from the
  // one that BMP and JPEG give for a size out of range.
  EXPECT_EQ(LoadError(WithHeaderSize(good, 40000, 1), TDIBFileKind::dfkPNG), "PNG error: Invalid IHDR data");
  EXPECT_EQ(LoadError({1, 2, 3, 4, 5, 6, 7, 8, 9}, TDIBFileKind::dfkPNG), "PNG error: Not a PNG file");
  ExpectStreamErrorsPassAndImageEndIsKept(good, TDIBFileKind::dfkPNG);
}

// Every reader refuses an image above the size limit before it allocates the bitmap.
TEST(ImageSizeLimit, ImagesAboveTheLimitAreRefusedBeforeTheyAreDecoded) {
  const Bytes raw = {16, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0};  // the header alone: nothing more is read
  const std::pair<TDIBFileKind, Bytes> cases[] = {
      {TDIBFileKind::dfkPNG, EncodePNG(16, 8, 8, PNG_COLOR_TYPE_RGB, Pattern(16, 8, 3, Gradient))},
      {TDIBFileKind::dfkJPEG, EncodeJPEG(16, 8, 3, JCS_RGB, Pattern(16, 8, 3, Gradient))},
      {TDIBFileKind::dfkBMP, BMPFile(16, 8, 24, 0, {}, Bytes(16 * 8 * 3))},
      {TDIBFileKind::dfkRaw, raw},
  };
  // The limit is a global shared with the other tests, so it has to be put back. The loop uses
  // EXPECT for that reason: a failed ASSERT would return at once and leave 300 in force.
  const std::int64_t limit = MaxDecodedImageSize;
  MaxDecodedImageSize = 300;  // 16 x 8 in three bytes take 384
  for (const auto& [kind, file] : cases) {
    // In whole MiB the needed 384 bytes are shown rounded up to 1 and the allowed 300 rounded down
    // to 0.
    EXPECT_EQ(LoadError(file, kind), "Image is too large to open: 16 x 8 (1 MiB, at most 0 MiB)")
        << static_cast<int>(kind);
  }
  MaxDecodedImageSize = limit;
  // The same PNG loads once the old limit is back, so the limit was what refused it.
  EXPECT_EQ(Load(cases[0].second, TDIBFileKind::dfkPNG)->dibWidth, 16);
}

TEST(Detection, TriesJPEGThenBMPThenPNG) {
  const Bytes png = EncodePNG(2, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6});
  TLoggingStream stream(png);
  TDIBHolder dib(LoadDIBFromStream(stream, TDIBFileKind::dfkDetect));
  EXPECT_EQ(PixelBytes(*dib, 0, 0), (Bytes{3, 2, 1}));
  // A lower bound, since a reader may read from position 0 more than once. Fewer than three would
  // mean that a reader was skipped or that the stream was not rewound between attempts.
  EXPECT_GE(stream.readsFromStart, 3);  // the JPEG and the bitmap reader started there first

  EXPECT_EQ(
      Load(EncodeJPEG(16, 8, 3, JCS_RGB, Pattern(16, 8, 3, Gradient)), TDIBFileKind::dfkDetect)->dibWidth,
      16);
  EXPECT_EQ(Load(BMPFile(1, 1, 24, 0, {}, {1, 2, 3, 0}), TDIBFileKind::dfkDetect)->dibWidth, 1);

  // Data of none of the three gets the PNG reader's error; damaged data of one of them that
  // reader's own.
  EXPECT_EQ(LoadError({'n', 'o', 'n', 'e', 0, 0, 0, 0, 0, 0, 0, 0}, TDIBFileKind::dfkDetect),
            "PNG error: Not a PNG file");
  const Bytes jpeg = EncodeJPEG(16, 8, 3, JCS_RGB, Pattern(16, 8, 3, Gradient));
  // The first 200 bytes still begin like a JPEG, so detection must stay with that reader and
  // report its error instead of moving on to the next format.
  EXPECT_EQ(LoadError(Bytes(jpeg.begin(), jpeg.begin() + 200), TDIBFileKind::dfkDetect),
            "JPEG error: Premature end of input file");
  EXPECT_EQ(LoadError(BMPFile(4, 4, 24, 0, {}, Bytes(10)), TDIBFileKind::dfkDetect),
            "Image data is shorter than its header claims");
}

}  // namespace
}  // namespace quorix
