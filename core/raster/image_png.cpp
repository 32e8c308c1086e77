/*
 * Reads PNG data from a stream into a bitmap of 3 or 4 bytes per pixel and writes bitmaps of 1 to
 * 4 bytes per pixel as PNG, both through libpng. A session object owns libpng's records and the
 * state its callbacks share: the stream, the read buffer and the failure. Work runs in guarded
 * steps, and a failed step is turned into a C++ exception only after libpng has been left. Reading
 * checks the header's claims between steps, before the bitmap is created.
 */
#include "core/raster/image_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace quorix {
namespace {

// Deflate turns one byte into at most 1032, so pixels beyond that ratio to the data that is left
// cannot be there.
constexpr std::int64_t kMaxDeflateRatio = 1032;
// Ancillary chunks we never use are skipped unread; the others stay below this size.
constexpr png_alloc_size_t kMaxChunkSize = 8 * 1024 * 1024;
// Six names of five bytes each, the last one ended by the literal's own zero. The count passed in
// ReadPNGImage has to change with this list.
constexpr png_byte kSkippedChunks[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf";

// libpng reports errors through OnError, which jumps back to the guarded step that called into
// libpng; nothing between the two has a destructor to run. Errors of the stream under libpng are
// kept and raised again once libpng is out of the way.
struct TPNGState {
  TStream* stream = nullptr;
  std::exception_ptr streamError;
  char message[256] = {};
  // libpng asks for chunk headers, data and checksums one by one: reads go through a buffer.
  std::vector<png_byte> buffer;
  // Bytes from next up to end have left the stream but not yet reached libpng.
  std::size_t next = 0, end = 0;
};

constexpr std::size_t kBufferSize = 64 * 1024;

// OnError uses the error pointer because it is set at creation, while the io pointer exists only
// once the read or write function is installed.
TPNGState& StateOf(png_structp png, bool io) {
  return *static_cast<TPNGState*>(io ? png_get_io_ptr(png) : png_get_error_ptr(png));
}

// Has to leave by the jump, as libpng does not expect its error handler to return. Longer messages
// are cut to fit.
void OnError(png_structp png, png_const_charp text) {
  std::snprintf(StateOf(png, false).message, sizeof(TPNGState::message), "%s", text);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Serves a request across refills: with 30 bytes buffered and 100 wanted, it copies 30, refills
// and copies 70. The refill's allocation is inside the try too, since no exception may pass
// through libpng's C frames.
void ReadData(png_structp png, png_bytep data, std::size_t length) {
  TPNGState& state = StateOf(png, true);
  bool ended = false;
  try {
    while (length > 0 && !ended) {
      if (state.next == state.end) {
        state.buffer.resize(kBufferSize);
        state.next = 0;
        state.end = static_cast<std::size_t>(state.stream->read(state.buffer.data(), kBufferSize));
        ended = state.end == 0;
      }
      const std::size_t n = std::min(length, state.end - state.next);
      std::memcpy(data, state.buffer.data() + state.next, n);
      state.next += n;
      data += n;
      length -= n;
    }
  } catch (...) {
    state.streamError = std::current_exception();
  }
  // Raised after the catch block has ended, because a jump out of a handler would leave its
  // exception unfinished.
  if (state.streamError) png_error(png, "read error");
  if (ended) png_error(png, "unexpected end of data");
}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  TPNGState& state = StateOf(png, true);
  try {
    state.stream->writeBuffer(data, static_cast<std::int64_t>(length));
  } catch (...) {
    state.streamError = std::current_exception();
  }
  if (state.streamError) png_error(png, "write error");
}

void FlushData(png_structp) {}

// The jump target is valid only while this call is running, so libpng calls that may raise an
// error belong inside a step.
template <typename Step>
bool Guarded(png_structp png, Step step) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  step();
  return true;
}

// The stream's own exception wins over libpng's message, so the caller sees its original type.
[[noreturn]] void RaiseFailure(const TPNGState& state) {
  if (state.streamError) std::rethrow_exception(state.streamError);
  throw EPNGError(std::string("PNG error: ") + state.message);
}

// libpng's two records of one reading or writing, freed together.
template <bool Reading>
struct TPNGSession {
  TPNGState state;
  png_structp png = nullptr;
  png_infop info = nullptr;

  // A null info covers failure of either creation. The destructor does not run when a constructor
  // throws, hence the explicit destroy. libpng keeps the address of state, which is why sessions
  // cannot be copied.
  TPNGSession() {
    png = Reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning)
                  : png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (png != nullptr) info = png_create_info_struct(png);
    if (info == nullptr) {
      destroy();
      throw std::bad_alloc();
    }
  }
  ~TPNGSession() { destroy(); }
  TPNGSession(const TPNGSession&) = delete;
  TPNGSession& operator=(const TPNGSession&) = delete;

 private:
  void destroy() {
    if constexpr (Reading)
      png_destroy_read_struct(&png, &info, nullptr);
    else
      png_destroy_write_struct(&png, &info);
  }
};

}  // namespace

TDIBHolder ReadPNGImage(TStream& stream) {
  TPNGSession<true> reader;
  reader.state.stream = &stream;
  png_structp png = reader.png;
  png_infop info = reader.info;

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  const bool headerRead = Guarded(png, [&] {
    png_set_read_fn(png, &reader.state, ReadData);
    // The limits must be set before png_read_info, which applies them while it parses.
    png_set_user_limits(png, MaxDIBDimension, MaxDIBDimension);
    png_set_chunk_malloc_max(png, kMaxChunkSize);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, 6);
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  });
  if (!headerRead) RaiseFailure(reader.state);

  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const int bytesPerPixel = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparent ? 4 : 3;
  CheckDecodedImageSize(width, height, bytesPerPixel);
  const std::int64_t storedBytes =
      static_cast<std::int64_t>(width) * height * png_get_channels(png, info) * depth / 8;
  // Data already buffered counts as well as what the stream still holds. An image of 1000 x 1000
  // with 3 channels of 8 bits stores 3,000,000 bytes and passes with 2,906 or more available.
  const auto available = stream.remaining() + static_cast<std::int64_t>(reader.state.end - reader.state.next);
  if (storedBytes > kMaxDeflateRatio * (available + 1))
    throw EPNGError("Image data is shorter than its header claims");

  png_size_t rowBytes = 0;
  // Brings every colour type to 8-bit blue, green, red and optional alpha. The update call comes
  // last so that rowBytes reflects all the conversions requested before it.
  const bool prepared = Guarded(png, [&] {
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparent) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
  });
  if (!prepared) RaiseFailure(reader.state);
  // Rows are decoded straight into the bitmap, so a longer row than it was sized for would overrun
  // it.
  if (rowBytes != static_cast<png_size_t>(width) * static_cast<png_size_t>(bytesPerPixel))
    throw EPNGError("PNG error: unexpected pixel layout");

  TDIBHolder dib(
      CreateDIB(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bytesPerPixel));
  // Interlaced passes return to the same rows, so libpng needs pointers to all of them at once.
  // The vector is filled outside the guarded step, where allocation may throw.
  std::vector<png_bytep> rows;
  if (interlace != PNG_INTERLACE_NONE) {
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = dib->scanLine(static_cast<std::int32_t>(y));
  }
  const bool done = Guarded(png, [&] {
    if (!rows.empty())
      png_read_image(png, rows.data());
    else
      for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, dib->scanLine(static_cast<std::int32_t>(y)), nullptr);
    // Reads through the end chunk, so what stays buffered lies after the image and can be given
    // back to the stream.
    png_read_end(png, nullptr);
  });
  if (!done) RaiseFailure(reader.state);
  // Leaves the stream just after the image.
  stream.seek(-static_cast<std::int64_t>(reader.state.end - reader.state.next), TSeekOrigin::soCurrent);
  return dib;
}

void WritePNGImage(TStream& stream, const TDIB& dib) {
  // Indexed by bytes per pixel less one, so the range check below has to come before its use.
  static constexpr int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                        PNG_COLOR_TYPE_RGB_ALPHA};
  if (dib.dibByteCount < 1 || dib.dibByteCount > 4)
    throw EPNGError("Bitmaps of " + std::to_string(dib.dibByteCount) + " bytes per pixel have no PNG form");
  TPNGSession<false> writer;
  writer.state.stream = &stream;
  png_structp png = writer.png;
  png_infop info = writer.info;
  const bool done = Guarded(png, [&] {
    png_set_write_fn(png, &writer.state, WriteData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(dib.dibWidth), static_cast<png_uint_32>(dib.dibHeight),
                 8, kColorTypes[dib.dibByteCount - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Only colour pixels have a channel order to swap.
    if (dib.dibByteCount >= 3) png_set_bgr(png);
    for (std::int32_t y = 0; y < dib.dibHeight; ++y) png_write_row(png, dib.scanLine(y));
    png_write_end(png, info);
  });
  // Output goes to the stream as libpng produces it, so a failure can leave part of an image
  // there.
  if (!done) RaiseFailure(writer.state);
}

}  // namespace quorix
