// Installed fonts by family name, as the platform's font mapper finds them: fontconfig picks the
// file, substituting a near face where the family is missing. The program's user-interface face,
// which Wine's font package ships outside fontconfig's folders, is added by path.
#pragma once

#include <optional>
#include <string>

namespace quorix {

struct TFontFaceFile {
  std::string file;
  int index = 0;
};

// The scalable face fontconfig picks for the family and style; nothing when it picks none. The
// family is only ever a name to match, never a path.
std::optional<TFontFaceFile> MatchFontFace(const std::string& family, bool bold, bool italic);

// Makes the font file's faces available to the matches of this process.
bool AddFontFaceFile(const std::string& path);

}  // namespace quorix
