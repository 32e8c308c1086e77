/*
 * Finds out a picture's kind by trying the decoders in turn, not by looking at the file's
 * extension.
 */
#include "plugins/builtin/common/bitmap_io.h"

#include <filesystem>
#include <system_error>

#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/qt/graphics_dibs.h"

namespace quorix {

bool load_bitmap_file(QImage& bitmap, const std::string& fileName) {
  std::error_code error;
  // With an error_code a path that cannot be examined gives false here instead of an exception.
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  for (const TDIBFileKind kind : {TDIBFileKind::dfkJPEG, TDIBFileKind::dfkBMP, TDIBFileKind::dfkPNG}) {
    try {
      const TDIBHolder dib = LoadDIBFromFile(fileName, kind);
      if (!dib) continue;
      QImage image = DIBToBitmap(dib.get());
      if (image.isNull()) continue;
      // The caller's bitmap is touched only now, after a complete decode.
      bitmap = std::move(image);
      return true;
    } catch (...) {
      // Not of this kind, or damaged: the next kind may read it.
    }
  }
  return false;
}

}  // namespace quorix
