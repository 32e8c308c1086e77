#include "core/raster/dib_files.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

#include "core/base/save_file.h"
#include "core/raster/image_bmp.h"
#include "core/raster/image_jpeg.h"
#include "core/raster/image_png.h"

namespace quorix {
namespace {

// Readers and writers of the kinds of stored images.
// Raw form: width, height and bytes per pixel as little-endian 32-bit integers, then the pixel
// memory as held.
TDIBHolder ReadRaw(TStream& stream) {
  std::uint8_t bytes[12];
  stream.readBuffer(bytes, sizeof(bytes));
  std::int32_t header[3];
  for (int i = 0; i < 3; ++i)
    header[i] = static_cast<std::int32_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                                          (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24));
  CheckDecodedImageSize(header[0], header[1], header[2]);
  const std::int32_t size = CheckDIBSize(header[0], header[1], header[2]);
  if (size > stream.remaining()) throw EInvalidGraphic("Image data is shorter than its header claims");
  TDIBHolder dib(CreateDIB(header[0], header[1], header[2]));
  stream.readBuffer(dib->dibData, dib->dibSize);
  return dib;
}

void WriteRaw(TStream& stream, const TDIB& dib) {
  std::uint8_t bytes[12];
  const std::int32_t header[3] = {dib.dibWidth, dib.dibHeight, dib.dibByteCount};
  for (int i = 0; i < 12; ++i)
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(header[i / 4]) >> (8 * (i % 4)));
  stream.writeBuffer(bytes, sizeof(bytes));
  stream.writeBuffer(dib.dibData, dib.dibSize);
}

bool StartsWith(const std::uint8_t* bytes, std::int64_t count,
                std::initializer_list<std::uint8_t> signature) {
  return count >= static_cast<std::int64_t>(signature.size()) &&
         std::equal(signature.begin(), signature.end(), bytes);
}

// JPEG, else BMP, else PNG. When every reader fails, the error of the reader whose signature the
// data carries explains it best; data of none of the three gets the PNG reader's error.
TDIBHolder DetectAndRead(TStream& stream) {
  const std::int64_t start = stream.getPosition();
  std::uint8_t head[8];
  const std::int64_t got = stream.read(head, sizeof(head));
  stream.setPosition(start);
  const bool looksJPEG = StartsWith(head, got, {0xFF, 0xD8});
  const bool looksBMP = StartsWith(head, got, {'B', 'M'});

  std::exception_ptr explained;
  for (auto [reader, recognised] :
       {std::pair{&ReadJPEGImage, looksJPEG}, std::pair{&ReadBMPImage, looksBMP}}) {
    try {
      return reader(stream);
    } catch (const Exception&) {
      if (recognised) explained = std::current_exception();
      stream.setPosition(start);
    }
  }
  try {
    return ReadPNGImage(stream);
  } catch (const Exception&) {
    if (explained) std::rethrow_exception(explained);
    throw;
  }
}

bool IsStoredKind(TDIBFileKind kind) {
  return kind >= TDIBFileKind::dfkDetect && kind <= TDIBFileKind::dfkPNG;
}

}  // namespace

TDIBHolder LoadDIBFromStream(TStream& stream, TDIBFileKind kind) {
  switch (kind) {
    case TDIBFileKind::dfkDetect:
      return DetectAndRead(stream);
    case TDIBFileKind::dfkRaw:
      return ReadRaw(stream);
    case TDIBFileKind::dfkBMP:
      return ReadBMPImage(stream);
    case TDIBFileKind::dfkJPEG:
      return ReadJPEGImage(stream);
    case TDIBFileKind::dfkPNG:
      return ReadPNGImage(stream);
    default:
      return nullptr;
  }
}

TDIBHolder LoadDIBFromFile(const std::string& fileName, TDIBFileKind kind) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  return LoadDIBFromStream(file, kind);
}

void SaveDIBToStream(TStream& stream, TDIBFileKind kind, const TDIB& dib) {
  switch (kind) {
    case TDIBFileKind::dfkDetect:
    case TDIBFileKind::dfkBMP:
      WriteBMPImage(stream, dib);
      break;
    case TDIBFileKind::dfkRaw:
      WriteRaw(stream, dib);
      break;
    case TDIBFileKind::dfkJPEG:
      WriteJPEGImage(stream, dib);
      break;
    case TDIBFileKind::dfkPNG:
      WritePNGImage(stream, dib);
      break;
    default:
      break;
  }
}

void SaveDIBToFile(const std::string& fileName, TDIBFileKind kind, const TDIB& dib) {
  if (!IsStoredKind(kind)) return;
  // Encoded first, so that an image that cannot be encoded does not even touch the folder.
  TMemoryStream encoded;
  SaveDIBToStream(encoded, kind, dib);
  TSaveFileStream file(fileName);
  file.writeBuffer(encoded.getMemory(), encoded.getSize());
  file.commit();
}

}  // namespace quorix
