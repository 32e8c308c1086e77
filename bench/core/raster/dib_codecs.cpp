// Decoding JPEG and PNG files through our loader against libjpeg-turbo and libpng called directly
// on the same files, into the same 3-byte bottom-up rows.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/image_jpeg.h"
#include "core/raster/image_png.h"

namespace quorix {
namespace {

// Compares decoders on one synthetic picture, saved as JPEG and PNG when Files() is first called
// and removed when its static is destroyed at exit. The benchmarks call Files() before their
// loops, so making the files is not timed. Each iteration opens, decodes and releases everything
// again, so file access and allocation count on both sides.
constexpr std::int32_t kWidth = 1920, kHeight = 1080;

// A picture with smooth areas, edges and some noise, as photographs and textures have.
TDIBHolder Picture() {
  TDIBHolder dib(CreateDIB(kWidth, kHeight, 3));
  std::uint32_t noise = 1;
  for (std::int32_t y = 0; y < kHeight; ++y)
    for (std::int32_t x = 0; x < kWidth; ++x) {
      // A generator with a fixed start, wrapping modulo 2^32, gives the same picture on every run.
      // The noise is taken from bits 16 to 19 because the low bits repeat after short periods; the
      // first step gives 1103527590, hence n = 6.
      noise = noise * 1103515245u + 12345u;
      std::uint8_t* p = dib->scanLine(y) + 3 * x;
      const int n = static_cast<int>((noise >> 16) & 15);
      p[0] = static_cast<std::uint8_t>((x / 7 + n) & 0xFF);
      // Squares of 64 pixels differ by 60 and form the hard edges. The mask wraps the sum, which
      // can pass 255: (1919 + 1079) / 9 is already 333.
      p[1] = static_cast<std::uint8_t>(((x + y) / 9 + ((x / 64 + y / 64) % 2) * 60 + n) & 0xFF);
      p[2] = static_cast<std::uint8_t>((y / 5 + n) & 0xFF);
    }
  return dib;
}

struct TFiles {
  std::string jpeg, png;
  TFiles() {
    const auto folder = std::filesystem::temp_directory_path();
    jpeg = (folder / "quorix-bench-decode.jpg").string();
    png = (folder / "quorix-bench-decode.png").string();
    TDIBHolder picture = Picture();
    SaveDIBToFile(jpeg, TDIBFileKind::dfkJPEG, *picture);
    SaveDIBToFile(png, TDIBFileKind::dfkPNG, *picture);
  }
  ~TFiles() {
    std::filesystem::remove(jpeg);
    std::filesystem::remove(png);
  }
};

const TFiles& Files() {
  static TFiles files;
  return files;
}

void BM_JPEG_OurLoader(benchmark::State& state) {
  const std::string& file = Files().jpeg;
  for (auto _ : state) {
    const TDIBHolder dib = LoadDIBFromFile(file, TDIBFileKind::dfkJPEG);
    benchmark::DoNotOptimize(dib->dibData);
  }
}
BENCHMARK(BM_JPEG_OurLoader)->Unit(benchmark::kMillisecond);

void BM_JPEG_LibjpegDirect(benchmark::State& state) {
  const std::string& file = Files().jpeg;
  for (auto _ : state) {
    FILE* in = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // Must be set before the decompressor is created, which may already report errors. The
    // standard handler ends the process on a fatal error, so no call below checks for one.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets a default colour space, so this choice has to come after it and
    // before decompression starts.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = (cinfo.output_width * 3 + 3) & ~3u;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(stride * cinfo.output_height));
    JSAMPROW rows[16];
    // The library may deliver fewer rows than asked for, so the pointers are rebuilt from
    // output_scanline each time. Rows fill the buffer from its end: with 1080 rows and
    // output_scanline at 1072, count is 8 and i = 7 lands on buffer row 0.
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
      for (JDIMENSION i = 0; i < count; ++i)
        rows[i] = pixels + stride * (cinfo.output_height - 1 - cinfo.output_scanline - i);
      jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}
BENCHMARK(BM_JPEG_LibjpegDirect)->Unit(benchmark::kMillisecond);

void BM_PNG_OurLoader(benchmark::State& state) {
  const std::string& file = Files().png;
  for (auto _ : state) {
    const TDIBHolder dib = LoadDIBFromFile(file, TDIBFileKind::dfkPNG);
    benchmark::DoNotOptimize(dib->dibData);
  }
}
BENCHMARK(BM_PNG_OurLoader)->Unit(benchmark::kMillisecond);

void BM_PNG_LibpngDirect(benchmark::State& state) {
  const std::string& file = Files().png;
  for (auto _ : state) {
    FILE* in = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    // Transformations must be requested between reading the info and updating it.
    png_set_bgr(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes and gets 16. Three bytes
    // per pixel fit only an 8-bit RGB file, as no conversion is requested above.
    const std::size_t stride = (width * 3 + 3) & ~3u;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(stride * height));
    // One pass over the rows is enough only for an image that is not interlaced.
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + stride * (height - 1 - y), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
}
BENCHMARK(BM_PNG_LibpngDirect)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
