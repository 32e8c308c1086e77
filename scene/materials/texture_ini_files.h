// The texture settings files, parsed once and shared by every read until they change: a file is
// parsed again when its time, size or identity on disk changed, or the program wrote it.
#pragma once

#include <string>

#include "core/config/config_intf.h"

namespace quorix {

// The parsed file at path (a path on disk) for reading only; nil when there is no such file or it
// cannot be read.
IPtr<IINI> ReadTextureIniFile(const std::string& path);
// Forgets the parsed copy: the program wrote or removed the file.
void TextureIniFileWritten(const std::string& path);

}  // namespace quorix
