// Stored images: loading and saving bitmaps in the kinds that settings name by number, by way of
// the image codecs (JPEG, BMP, PNG) and the raw form. It lies above both the bitmaps and the codecs,
// so that the bitmaps know no codec.
#pragma once

#include <string>

#include "core/base/byte_stream.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

// Kinds of stored images; settings keep them as their numbers.
enum class TDIBFileKind : int {
  dfkDetect = 0,  // reading: JPEG, else BMP, else PNG; writing: BMP
  dfkRaw = 1,
  dfkBMP = 2,
  dfkJPEG = 3,
  dfkPNG = 4,
};

// Nil for a kind the table does not have.
TDIBHolder LoadDIBFromStream(TStream& stream, TDIBFileKind kind);
TDIBHolder LoadDIBFromFile(const std::string& fileName, TDIBFileKind kind);
// A kind the table does not have writes nothing (and creates no file).
void SaveDIBToStream(TStream& stream, TDIBFileKind kind, const TDIB& dib);
void SaveDIBToFile(const std::string& fileName, TDIBFileKind kind, const TDIB& dib);

}  // namespace quorix
