/*
 * Turns Windows bitmap data from a stream into an in-memory bitmap and writes such a bitmap back
 * out. ReadLayout parses the headers and colour table into a TBMPLayout and moves the stream to
 * the pixels. That layout is checked against the bytes left, then the bitmap is created and filled
 * by either the row reader or the run-length reader. The steps share the stream position, so their
 * order is fixed. Writing builds the whole head in memory and sends it ahead of the pixel memory.
 */
#include "core/raster/image_bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace quorix {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr std::int64_t kFileHeaderSize = 14;

[[noreturn]] void Invalid(const std::string& reason = {}) {
  throw EInvalidGraphic(reason.empty() ? "Bitmap image is not valid"
                                       : "Bitmap image is not valid: " + reason);
}

[[noreturn]] void Truncated() {
  throw EInvalidGraphic("Image data is shorter than its header claims");
}

std::uint16_t LE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t LE32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLE32(std::uint8_t* p, std::uint32_t v) {
  PutLE16(p, v);
  PutLE16(p + 2, v >> 16);
}

void ReadExactly(TStream& stream, void* buffer, std::int64_t count) {
  if (stream.read(buffer, count) != count) Truncated();
}

// One channel of a bit-field pixel, widened or narrowed to 8 bits.
class TChannelMask {
 public:
  TChannelMask() = default;
  // A zero mask leaves _max at 1, so the call operator yields 0 for an absent channel instead of
  // dividing by zero.
  explicit TChannelMask(std::uint32_t mask) : _mask(mask) {
    if (mask == 0) return;
    _shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> _shift;
    // Adding 1 to an unbroken run of ones clears it, so 0b111 & 0b1000 is 0. A gap shows up: 0b101
    // & 0b110 is 0b100.
    if ((bits & (bits + 1)) != 0) Invalid("colour masks are not contiguous");
    _max = bits;
  }
  bool present() const { return _mask != 0; }
  // Scales 0.._max to 0..255, rounded to nearest. With a _max of 31, 16 becomes (4080 + 15) / 31 =
  // 132. The product is 64-bit because a wide channel times 255 overflows 32 bits.
  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & _mask) >> _shift;
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + _max / 2) / _max);
  }

 private:
  std::uint32_t _mask = 0;
  int _shift = 0;
  std::uint32_t _max = 1;
};

// Header facts as the readers need them: height is positive with the direction kept in topDown,
// and masks count only for bit-field data. The palette holds 256 entries whatever the bit count,
// so no index can leave it.
struct TBMPLayout {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  std::uint32_t bitCount = 0, compression = BI_RGB;
  std::uint32_t masks[4] = {0, 0, 0, 0};        // red, green, blue, alpha
  std::array<std::uint8_t, 256 * 3> palette{};  // blue, green, red
};

// Reads the headers and the colour table; leaves the stream at the pixel data.
TBMPLayout ReadLayout(TStream& stream) {
  // The pixel offset in the file header counts from here, so a bitmap may start in the middle of a
  // stream.
  const std::int64_t start = stream.getPosition();
  std::uint8_t file[kFileHeaderSize];
  if (stream.read(file, kFileHeaderSize) != kFileHeaderSize || file[0] != 'B' || file[1] != 'M') Invalid();
  const std::uint32_t offBits = LE32(file + 10);

  std::uint8_t info[124] = {};
  ReadExactly(stream, info, 4);
  const std::uint32_t headerSize = LE32(info);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124)
    Invalid("unknown header size " + std::to_string(headerSize));
  ReadExactly(stream, info + 4, headerSize - 4);

  TBMPLayout layout;
  std::int64_t height = 0;
  std::uint32_t colorsUsed = 0;
  // The 12-byte form has unsigned 16-bit sizes and no compression or colour count, so those keep
  // their zero defaults.
  if (headerSize == 12) {
    layout.width = LE16(info + 4);
    height = LE16(info + 6);
    layout.bitCount = LE16(info + 10);
  } else {
    layout.width = static_cast<std::int32_t>(LE32(info + 4));
    height = static_cast<std::int32_t>(LE32(info + 8));
    layout.bitCount = LE16(info + 14);
    layout.compression = LE32(info + 16);
    colorsUsed = LE32(info + 32);
    // Longer headers hold the masks themselves, with alpha from 56 bytes on. After a 40-byte
    // header three masks follow separately and have to be consumed before whatever comes next.
    if (headerSize >= 52)
      for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) layout.masks[i] = LE32(info + 40 + 4 * i);
    else if (layout.compression == BI_BITFIELDS) {
      std::uint8_t masks[12];
      ReadExactly(stream, masks, sizeof(masks));
      for (int i = 0; i < 3; ++i) layout.masks[i] = LE32(masks + 4 * i);
    }
  }
  layout.topDown = height < 0;
  // Negated in 64 bits, so even -2147483648 has a positive counterpart.
  layout.height = height < 0 ? -height : height;

  const std::uint32_t bits = layout.bitCount;
  const std::uint32_t compression = layout.compression;
  const bool known = (compression == BI_RGB &&
                      (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4) ||
                     (compression == BI_BITFIELDS && (bits == 16 || bits == 32));
  if (!known)
    Invalid("unsupported form: " + std::to_string(bits) + " bits, compression " +
            std::to_string(compression));
  if (layout.topDown && compression != BI_RGB && compression != BI_BITFIELDS)
    Invalid("run-length data must be bottom-up");
  if (layout.width <= 0 || layout.height <= 0) Invalid("empty size");
  CheckDecodedImageSize(layout.width, layout.height, bits == 32 ? 4 : 3);

  if (bits <= 8) {
    // Zero means a full table, 16 entries for 4 bits. A shorter table leaves the remaining palette
    // entries black, and the limit of 256 keeps the copy below inside the palette.
    const std::uint32_t count = colorsUsed != 0 ? colorsUsed : 1u << bits;
    if (count > 256) Invalid("colour table of " + std::to_string(count) + " entries");
    const std::int64_t entry = headerSize == 12 ? 3 : 4;
    std::vector<std::uint8_t> table(count * static_cast<std::size_t>(entry));
    ReadExactly(stream, table.data(), static_cast<std::int64_t>(table.size()));
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&layout.palette[3 * i], &table[i * entry], 3);
  }
  // The pixels start where the file header says, unless it points back into the headers.
  const std::int64_t data = start + offBits;
  if (data > stream.getPosition()) {
    if (data > stream.getSize()) Truncated();
    stream.setPosition(data);
  }
  return layout;
}

// Uncompressed rows of any bit count, converted into 3 or 4 bytes per pixel.
void ReadRows(TStream& stream, const TBMPLayout& layout, TDIB& dib) {
  // File rows are padded to 4 bytes. Five pixels at 24 bits make 120 bits, so 15 bytes of data and
  // a stride of (120 + 31) / 32 * 4 = 16.
  const std::int64_t rowBits = layout.width * layout.bitCount;
  const std::int64_t stride = (rowBits + 31) / 32 * 4;
  const bool bitFields = layout.compression == BI_BITFIELDS;
  const std::uint32_t defaultMasks[4] = {0x7C00, 0x03E0, 0x001F, 0};  // 5-5-5 for 16 bits
  const std::uint32_t* masks = bitFields ? layout.masks : defaultMasks;
  // 32-bit bit fields in the standard places are copied as they are, alpha byte included.
  const bool plain32 = layout.bitCount == 32 &&
                       (!bitFields || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF));
  const TChannelMask red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
  const auto width = static_cast<std::int32_t>(layout.width);
  for (std::int32_t r = 0; r < dib.dibHeight; ++r) {
    const std::int64_t got = stream.read(row.data(), stride);
    if (got < (rowBits + 7) / 8) Truncated();
    // scanLine counts from the top of the picture, so the first row of a bottom-up file goes to
    // the last line.
    std::uint8_t* to = dib.scanLine(layout.topDown ? r : dib.dibHeight - 1 - r);
    const std::uint8_t* from = row.data();
    switch (layout.bitCount) {
      case 1:
      case 4:
      case 8: {
        // The leftmost pixel sits in the highest bits. With 4 bits, pixel 2 reads byte 1 with
        // shift 4 and pixel 3 reads the same byte with shift 0.
        const std::uint32_t bits = layout.bitCount, perByte = 8 / bits, mask = (1u << bits) - 1;
        for (std::int32_t x = 0; x < width; ++x) {
          const std::uint32_t shift = 8 - bits * (1 + static_cast<std::uint32_t>(x) % perByte);
          const std::uint32_t index = (from[static_cast<std::uint32_t>(x) / perByte] >> shift) & mask;
          std::memcpy(to + 3 * x, &layout.palette[3 * index], 3);
        }
        break;
      }
      case 16:
        for (std::int32_t x = 0; x < width; ++x, to += 3) {
          const std::uint32_t pixel = LE16(from + 2 * x);
          to[0] = blue(pixel);
          to[1] = green(pixel);
          to[2] = red(pixel);
        }
        break;
      case 24:
        std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
        break;
      default:
        if (plain32) {
          std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
          break;
        }
        for (std::int32_t x = 0; x < width; ++x, to += 4) {
          const std::uint32_t pixel = LE32(from + 4 * x);
          to[0] = blue(pixel);
          to[1] = green(pixel);
          to[2] = red(pixel);
          to[3] = alpha.present() ? alpha(pixel) : 255;
        }
        break;
    }
  }
}

// Run-length data (8 or 4 bits per index), always bottom-up; pixels the codes skip keep the first
// colour of the table.
void ReadRunLength(TStream& stream, const TBMPLayout& layout, TDIB& dib) {
  const std::int64_t size = stream.remaining();
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(size));
  ReadExactly(stream, codes.data(), size);

  for (std::int32_t y = 0; y < dib.dibHeight; ++y)
    for (std::int32_t x = 0; x < dib.dibWidth; ++x)
      std::memcpy(dib.scanLine(y) + 3 * x, &layout.palette[0], 3);

  const bool four = layout.compression == BI_RLE4;
  std::size_t at = 0;
  std::int64_t x = 0, y = 0;  // y counted from the bottom
  // Code bytes are taken only through here, so data that stops in the middle of a code ends in
  // Truncated, not in a read past the vector.
  auto next = [&]() -> std::uint8_t {
    if (at >= codes.size()) Truncated();
    return codes[at++];
  };
  // x moves on even when nothing is drawn, so a run wider than the image loses its excess and does
  // not wrap into the next row.
  auto put = [&](std::uint32_t index) {
    if (x < dib.dibWidth && y < dib.dibHeight)
      std::memcpy(dib.scanLine(dib.dibHeight - 1 - static_cast<std::int32_t>(y)) + 3 * x,
                  &layout.palette[3 * index], 3);
    ++x;
  };
  // Ends at the end-of-bitmap code or once y passes the top row. Each round consumes at least two
  // bytes, so bad data cannot loop forever.
  while (y < dib.dibHeight) {
    // Separate declarators are evaluated in order, so count is the first byte. A nonzero count
    // repeats value: in 4-bit data the pair 5, 0x12 paints 1 2 1 2 1.
    const std::uint8_t count = next(), value = next();
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      x += next();
      y += next();
    } else {
      // An absolute run of literal indices, at least 3 because 0 to 2 are escapes. Five 4-bit
      // indices take (5 + 1) / 2 = 3 bytes, so one padding byte follows.
      const int bytes = four ? (value + 1) / 2 : value;
      for (int i = 0, b = 0; i < value; ++i) {
        if (!four) {
          put(next());
        } else {
          if (i % 2 == 0) b = next();
          put(i % 2 == 0 ? b >> 4 : b & 0x0F);
        }
      }
      if (bytes % 2 != 0) next();  // absolute runs end on a 16-bit boundary
    }
  }
}

bool IsRunLength(const TBMPLayout& layout) {
  return layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
}

// Refuses, before anything is allocated, an image larger than the data that follows can hold.
void CheckDataCovers(TStream& stream, const TBMPLayout& layout) {
  const std::int64_t size = stream.remaining();
  if (IsRunLength(layout)) {
    // Every two stored bytes paint at most 255 pixels.
    if (size / 2 * 255 < layout.width * layout.height) Truncated();
    return;
  }
  // Full strides for all rows but the last: 5 x 2 pixels at 24 bits need 16 + 15 = 31 bytes.
  const std::int64_t rowBits = layout.width * layout.bitCount;
  // The last row may come without its padding.
  if ((rowBits + 31) / 32 * 4 * (layout.height - 1) + (rowBits + 7) / 8 > size) Truncated();
}

}  // namespace

TDIBHolder ReadBMPImage(TStream& stream) {
  const TBMPLayout layout = ReadLayout(stream);
  CheckDataCovers(stream, layout);
  // The bytes per pixel chosen here must match the steps the readers write with: 4 for 32-bit
  // rows, 3 for all others, run-length data included.
  TDIBHolder dib(CreateDIB(static_cast<std::int32_t>(layout.width), static_cast<std::int32_t>(layout.height),
                           layout.bitCount == 32 ? 4 : 3));
  if (IsRunLength(layout))
    ReadRunLength(stream, layout, *dib);
  else
    ReadRows(stream, layout, *dib);
  return dib;
}

void WriteBMPImage(TStream& stream, const TDIB& dib) {
  if (dib.dibByteCount < 1 || dib.dibByteCount > 4)
    throw EInvalidGraphic("Bitmaps of " + std::to_string(dib.dibByteCount) +
                          " bytes per pixel have no file form");
  // Only 1 byte per pixel needs a table, which puts the pixels at 14 + 40 + 1024 = 1078; otherwise
  // they start at 54.
  const std::uint32_t tableSize = dib.dibByteCount == 1 ? 256 * 4 : 0;
  const std::uint32_t offBits = static_cast<std::uint32_t>(kFileHeaderSize) + 40 + tableSize;
  std::vector<std::uint8_t> head(offBits);
  head[0] = 'B';
  head[1] = 'M';
  PutLE32(&head[2], offBits + static_cast<std::uint32_t>(dib.dibSize));
  PutLE32(&head[10], offBits);
  const TBitmapInfoHeader info = DIBInfoHeader(dib);
  // Fields are placed by hand, which keeps the file little-endian and free of struct padding on
  // any host. They fill the 40 bytes counted in offBits.
  std::uint8_t* p = &head[kFileHeaderSize];
  PutLE32(p, info.biSize);
  PutLE32(p + 4, static_cast<std::uint32_t>(info.biWidth));
  PutLE32(p + 8, static_cast<std::uint32_t>(info.biHeight));
  PutLE16(p + 12, info.biPlanes);
  PutLE16(p + 14, info.biBitCount);
  PutLE32(p + 16, info.biCompression);
  PutLE32(p + 20, info.biSizeImage);
  PutLE32(p + 24, static_cast<std::uint32_t>(info.biXPelsPerMeter));
  PutLE32(p + 28, static_cast<std::uint32_t>(info.biYPelsPerMeter));
  PutLE32(p + 32, info.biClrUsed);
  PutLE32(p + 36, info.biClrImportant);
  // Entry i is the grey i, i, i with a zero fourth byte, so pixel bytes serve as indices
  // unchanged.
  for (std::uint32_t i = 0; i < tableSize / 4; ++i)
    std::memset(&head[kFileHeaderSize + 40 + 4 * i], static_cast<int>(i), 3);
  stream.writeBuffer(head.data(), static_cast<std::int64_t>(head.size()));
  stream.writeBuffer(dib.dibData, dib.dibSize);
}

}  // namespace quorix
