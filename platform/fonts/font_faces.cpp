/*
 * Turns a family name and style into a font file and face index through fontconfig. Both public
 * functions first run the one-time set-up, which loads the configuration and adds the extra
 * user-interface fonts, so that matches can see them. Fonts added later join the same process-wide
 * configuration.
 */
#include "platform/fonts/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

namespace quorix {

namespace {

constexpr const char* UserInterfaceFaceFolder = "/usr/share/wine/fonts";

// Once per process, before the first match.
void InitFontconfig() {
  // The static initialiser runs once even when several threads arrive together; the others wait
  // for it to finish.
  static const bool done = [] {
    FcInit();
    std::error_code error;
    if (std::filesystem::is_directory(UserInterfaceFaceFolder, error))
      for (const auto& entry : std::filesystem::directory_iterator(UserInterfaceFaceFolder, error))
        if (entry.path().filename().string().starts_with("tahoma"))
          FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(entry.path().c_str()));
    return true;
  }();
  (void)done;
}

}  // namespace

std::optional<TFontFaceFile> MatchFontFace(const std::string& family, bool bold, bool italic) {
  InitFontconfig();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede FcFontMatch: this one applies the configuration's rules, the
  // next fills in whatever the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<TFontFaceFile> face;
  FcChar8* path = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    face.emplace();
    // The path points into the match, so it is copied before the match is destroyed.
    face->file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &face->index) != FcResultMatch) face->index = 0;
  }
  FcPatternDestroy(match);
  return face;
}

bool AddFontFaceFile(const std::string& path) {
  InitFontconfig();
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

}  // namespace quorix
