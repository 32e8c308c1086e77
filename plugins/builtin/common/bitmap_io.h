// Loading a picture file of any kind the program reads into an existing bitmap.
#pragma once

#include <QImage>
#include <string>

namespace quorix {

// Tries JPEG, then BMP, then PNG; the first that reads the file fills the bitmap. False, with the
// bitmap unchanged, when the file is missing or no kind reads it; nothing is raised.
bool load_bitmap_file(QImage& bitmap, const std::string& fileName);

}  // namespace quorix
