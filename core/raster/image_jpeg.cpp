#include "core/raster/image_jpeg.h"

// jpeglib.h needs stdio's declarations first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace quorix {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Corrupt progressive data can announce scan after scan, each a pass over the whole image.
constexpr int kMaxScans = 500;
constexpr JDIMENSION kRowsPerCall = 16;

// libjpeg reports errors by calling error_exit, which must not return. Ours jumps back to the
// guarded step that called into libjpeg; nothing between the two has a destructor to run. Errors
// of the stream under libjpeg are kept and raised again once libjpeg is out of the way.
struct TJPEGErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  std::exception_ptr streamError;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<TJPEGErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (corrupt entropy data and the like) leave the picture as libjpeg can make it.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InitErrors(TJPEGErrors& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ErrorExit;
  errors.pub.emit_message = IgnoreMessage;
  errors.pub.output_message = IgnoreOutput;
  errors.message[0] = 0;
}

// Runs one step of libjpeg work; false when libjpeg gave up, with its message kept.
template <typename Step>
bool Guarded(TJPEGErrors& errors, Step step) {
  if (setjmp(errors.jump) != 0) return false;
  step();
  return true;
}

[[noreturn]] void RaiseFailure(const TJPEGErrors& errors) {
  if (errors.streamError) std::rethrow_exception(errors.streamError);
  throw EJPEG(std::string("JPEG error: ") + errors.message);
}

struct TJPEGReader {
  jpeg_decompress_struct cinfo{};
  TJPEGErrors errors{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  TStream* stream = nullptr;
  std::unique_ptr<JOCTET[]> buffer{new JOCTET[kBufferSize]};

  // Safe also when creation never happened or failed: the record starts zeroed.
  ~TJPEGReader() { jpeg_destroy_decompress(&cinfo); }
};

TJPEGReader& ReaderOf(j_decompress_ptr cinfo) {
  return *static_cast<TJPEGReader*>(cinfo->client_data);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  TJPEGReader& reader = ReaderOf(cinfo);
  std::int64_t got = 0;
  try {
    got = reader.stream->read(reader.buffer.get(), kBufferSize);
  } catch (...) {
    reader.errors.streamError = std::current_exception();
  }
  if (reader.errors.streamError) ERREXIT(cinfo, JERR_FILE_READ);
  // Data that ends before the image does is refused rather than padded out.
  if (got <= 0) ERREXIT(cinfo, JERR_INPUT_EOF);
  reader.source.next_input_byte = reader.buffer.get();
  reader.source.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  TJPEGReader& reader = ReaderOf(cinfo);
  if (count <= 0) return;
  const auto skip = static_cast<std::size_t>(count);
  if (skip <= reader.source.bytes_in_buffer) {
    reader.source.next_input_byte += skip;
    reader.source.bytes_in_buffer -= skip;
    return;
  }
  const auto beyond = static_cast<std::int64_t>(skip - reader.source.bytes_in_buffer);
  reader.source.bytes_in_buffer = 0;
  try {
    reader.stream->seek(std::min(beyond, reader.stream->remaining()), TSeekOrigin::soCurrent);
  } catch (...) {
    reader.errors.streamError = std::current_exception();
  }
  if (reader.errors.streamError) ERREXIT(cinfo, JERR_FILE_READ);
}

void MonitorScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number <= kMaxScans) return;
  auto* errors = reinterpret_cast<TJPEGErrors*>(cinfo->err);
  std::snprintf(errors->message, sizeof(errors->message), "more than %d scans", kMaxScans);
  std::longjmp(errors->jump, 1);
}

// The coded data must hold at least one bit for every 8 x 8 block of every component (a DC code
// in sequential and in progressive files), so a header claiming more blocks than the data can
// carry is refused before libjpeg allocates its buffers and before the bitmap is made.
void CheckDataCovers(const TJPEGReader& reader) {
  const jpeg_decompress_struct& c = reader.cinfo;
  int maxH = 1, maxV = 1;
  for (int i = 0; i < c.num_components; ++i) {
    maxH = std::max(maxH, c.comp_info[i].h_samp_factor);
    maxV = std::max(maxV, c.comp_info[i].v_samp_factor);
  }
  std::int64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const std::int64_t across =
        (static_cast<std::int64_t>(c.image_width) * c.comp_info[i].h_samp_factor + 8 * maxH - 1) / (8 * maxH);
    const std::int64_t down =
        (static_cast<std::int64_t>(c.image_height) * c.comp_info[i].v_samp_factor + 8 * maxV - 1) /
        (8 * maxV);
    blocks += across * down;
  }
  const std::int64_t available =
      static_cast<std::int64_t>(reader.source.bytes_in_buffer) + reader.stream->remaining();
  if ((blocks + 7) / 8 > available) throw EJPEG("Image data is shorter than its header claims");
}

// Adobe's CMYK files store the inks inverted; others store them as they are.
void CMYKToBGR(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int i = 0; i < 3; ++i) {
      const int ink = inverted ? cmyk[2 - i] : 255 - cmyk[2 - i];
      bgr[i] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
  }
}

struct TJPEGWriter {
  jpeg_compress_struct cinfo{};
  TJPEGErrors errors{};
  jpeg_destination_mgr destination{};
  TStream* stream = nullptr;
  std::unique_ptr<JOCTET[]> buffer{new JOCTET[kBufferSize]};

  ~TJPEGWriter() { jpeg_destroy_compress(&cinfo); }
};

TJPEGWriter& WriterOf(j_compress_ptr cinfo) {
  return *static_cast<TJPEGWriter*>(cinfo->client_data);
}

void InitDestination(j_compress_ptr cinfo) {
  TJPEGWriter& writer = WriterOf(cinfo);
  writer.destination.next_output_byte = writer.buffer.get();
  writer.destination.free_in_buffer = kBufferSize;
}

void WriteOut(j_compress_ptr cinfo, std::size_t count) {
  TJPEGWriter& writer = WriterOf(cinfo);
  try {
    writer.stream->writeBuffer(writer.buffer.get(), static_cast<std::int64_t>(count));
  } catch (...) {
    writer.errors.streamError = std::current_exception();
  }
  if (writer.errors.streamError) ERREXIT(cinfo, JERR_FILE_WRITE);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  WriteOut(cinfo, kBufferSize);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  WriteOut(cinfo, kBufferSize - WriterOf(cinfo).destination.free_in_buffer);
}

}  // namespace

TDIBHolder ReadJPEGImage(TStream& stream) {
  TJPEGReader reader;
  reader.stream = &stream;
  InitErrors(reader.errors);
  jpeg_decompress_struct& cinfo = reader.cinfo;
  cinfo.err = &reader.errors.pub;

  const bool headerRead = Guarded(reader.errors, [&] {
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = &reader;
    reader.source.init_source = InitSource;
    reader.source.fill_input_buffer = FillInputBuffer;
    reader.source.skip_input_data = SkipInputData;
    reader.source.resync_to_restart = jpeg_resync_to_restart;
    reader.source.term_source = TermSource;
    cinfo.src = &reader.source;
    reader.progress.progress_monitor = MonitorScans;
    cinfo.progress = &reader.progress;
    jpeg_read_header(&cinfo, TRUE);
  });
  if (!headerRead) RaiseFailure(reader.errors);

  CheckDecodedImageSize(cinfo.image_width, cinfo.image_height, 3);
  // Arithmetic coding can pack a block into far less than a bit, so no size check could stand
  // before allocation; such files are refused.
  if (cinfo.arith_code) throw EJPEG("JPEG error: arithmetic coding is not supported");
  CheckDataCovers(reader);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

  if (!Guarded(reader.errors, [&] { jpeg_start_decompress(&cinfo); })) RaiseFailure(reader.errors);

  TDIBHolder dib(CreateDIB(static_cast<std::int32_t>(cinfo.output_width),
                           static_cast<std::int32_t>(cinfo.output_height), 3));
  std::vector<JSAMPLE> inks(cmyk ? static_cast<std::size_t>(cinfo.output_width) * 4 : 0);
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  const bool done = Guarded(reader.errors, [&] {
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION top = cinfo.output_scanline;
      if (cmyk) {
        rows[0] = inks.data();
        jpeg_read_scanlines(&cinfo, rows, 1);
        CMYKToBGR(inks.data(), dib->scanLine(static_cast<std::int32_t>(top)), cinfo.output_width, inverted);
        continue;
      }
      const JDIMENSION count = std::min(kRowsPerCall, cinfo.output_height - top);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = dib->scanLine(static_cast<std::int32_t>(top + i));
      jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
  });
  if (!done) RaiseFailure(reader.errors);
  // Leaves the stream just after the image.
  stream.seek(-static_cast<std::int64_t>(reader.source.bytes_in_buffer), TSeekOrigin::soCurrent);
  return dib;
}

void WriteJPEGImage(TStream& stream, const TDIB& dib, int quality) {
  if (dib.dibByteCount < 1 || dib.dibByteCount > 4)
    throw EJPEG("Bitmaps of " + std::to_string(dib.dibByteCount) + " bytes per pixel have no JPEG form");
  TJPEGWriter writer;
  writer.stream = &stream;
  InitErrors(writer.errors);
  jpeg_compress_struct& cinfo = writer.cinfo;
  cinfo.err = &writer.errors.pub;

  const bool grey = dib.dibByteCount <= 2;
  // Grey with alpha loses its alpha byte on the way.
  std::vector<JSAMPLE> greyRow(dib.dibByteCount == 2 ? static_cast<std::size_t>(dib.dibWidth) : 0);
  const bool done = Guarded(writer.errors, [&] {
    jpeg_create_compress(&cinfo);
    cinfo.client_data = &writer;
    writer.destination.init_destination = InitDestination;
    writer.destination.empty_output_buffer = EmptyOutputBuffer;
    writer.destination.term_destination = TermDestination;
    cinfo.dest = &writer.destination;
    cinfo.image_width = static_cast<JDIMENSION>(dib.dibWidth);
    cinfo.image_height = static_cast<JDIMENSION>(dib.dibHeight);
    cinfo.input_components = grey ? 1 : dib.dibByteCount;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : dib.dibByteCount == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = dib.scanLine(static_cast<std::int32_t>(cinfo.next_scanline));
      if (!greyRow.empty()) {
        for (std::int32_t x = 0; x < dib.dibWidth; ++x) greyRow[static_cast<std::size_t>(x)] = row[2 * x];
        row = greyRow.data();
      }
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
  });
  if (!done) RaiseFailure(writer.errors);
}

}  // namespace quorix
