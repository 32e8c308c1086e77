// Six arbitrary face files through reading and the checks before upload: the input is split into
// six files at each "\n--\n"; a set that passes has six square faces of one size and 1 to 4 bytes
// per pixel.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/config/paths.h"
#include "render/gl/draw/gl_environmentmap.h"

namespace {

// The files of one run, removed with the process.
struct TFaceFolder {
  TFaceFolder() { std::filesystem::create_directories(path); }
  ~TFaceFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quorix-fuzz-cube-" + std::to_string(::getpid()));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const TFaceFolder faceFolder;
  const std::filesystem::path& folder = faceFolder.path;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const char* suffix : {".posx", ".negx", ".negy", ".posy", ".posz", ".negz"}) {
    const std::size_t cut = input.find("\n--\n");
    const std::string_view file = input.substr(0, cut);
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4);
    std::ofstream((folder / (std::string("sky") + suffix)).string(), std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  StoredFolderChanged(folder.string());
  const std::optional<TCubeFaceImages> faces = LoadCubeMapFaces((folder / "sky").string());
  if (!faces) return 0;
  const std::int32_t side = (*faces)[0]->dibWidth;
  for (const TDIBHolder& face : *faces) {
    if (!face || face->dibWidth != side || face->dibHeight != side || side <= 0) std::abort();
    if (face->dibByteCount < 1 || face->dibByteCount > 4) std::abort();
  }
  return 0;
}
