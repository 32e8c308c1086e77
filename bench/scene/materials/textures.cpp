// Opening a project's materials: 10,000 part materials naming 500 textures in 10 folders (50
// sections in each folder's settings, names in mixed case and with "\"), resolved with their
// settings from a cold cache. The reference in the same run parses each folder's two settings
// files once and looks the names up in a hash map; the figures are both times and their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/support/references.h"
#include "core/base/sys_utils.h"
#include "core/config/config_impl.h"
#include "core/config/paths.h"
#include "scene/materials/renderer_textures.h"
#include "scene/materials/texture_ini_files.h"

namespace quorix {
namespace {

constexpr int kFolders = 10;
constexpr int kTexturesPerFolder = 50;
constexpr int kMaterials = 10000;

std::string FolderName(int f) {
  return "Folder" + std::to_string(f) + "/";
}
std::string ImageName(int t) {
  return "Texture" + std::to_string(t) + ".jpg";
}

struct TLibrary {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "quorix-bench-textures" / "Materials";
  std::vector<std::string> names;  // the materials as the parts store them

  TLibrary() {
    std::filesystem::remove_all(root);
    std::mt19937 random(20261226);
    for (int f = 0; f < kFolders; ++f) {
      const std::filesystem::path folder = root / FolderName(f);
      std::filesystem::create_directories(folder);
      std::ofstream settings(folder / "textures.ini", std::ios::binary);
      settings << "[defaultsize]\r\nxmm=1000\r\nymm=1000\r\n[default]\r\nthickness=18\r\n";
      std::ofstream shipped(folder / "textures.default.ini", std::ios::binary);
      shipped << "[default]\r\nglass=0\r\n";
      for (int t = 0; t < kTexturesPerFolder; ++t) {
        std::ofstream(folder / ImageName(t), std::ios::binary) << "image";
        settings << "[" << ImageName(t) << "]\r\nxmm=" << 100 + t << "\r\nymm=" << 200 + f
                 << "\r\npriceID=" << t << "\r\nspecular.exponent=" << 1 + t % 7 << "\r\n";
      }
    }
    MaterialsFolder = root.string() + "/";
    for (int i = 0; i < kMaterials; ++i) {
      const int f = static_cast<int>(random() % kFolders);
      const int t = static_cast<int>(random() % kTexturesPerFolder);
      std::string name = FolderName(f) + ImageName(t);
      for (char& c : name) {
        if (random() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == '/' && random() % 2) c = '\\';
      }
      // A third of the names are stored as full paths.
      names.push_back(i % 3 == 0 ? MaterialsFolder + name : name);
    }
  }
  ~TLibrary() { std::filesystem::remove_all(root.parent_path()); }

  // Forgets every parsed file and folder listing, so that the next run starts cold.
  void chill() const {
    ReleaseTextureCache();
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = MaterialsFolder + FolderName(f);
      TextureIniFileWritten(folder + "textures.ini");
      TextureIniFileWritten(folder + "textures.default.ini");
      StoredFolderChanged(folder);
    }
    StoredFolderChanged(MaterialsFolder);
  }
};

// The reference: every folder's files parsed once, then one hash look-up per material.
std::int64_t ResolveByHashMap(const TLibrary& library) {
  std::unordered_map<std::string, TTextureData> settings;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = MaterialsFolder + FolderName(f);
    const IPtr<IINI> files[] = {CreateFileINI(folder + "textures.default.ini"),
                                CreateFileINI(folder + "textures.ini")};
    const auto read = [&](TTextureData& d, const std::string& section) {
      for (const IPtr<IINI>& ini : files) read_texture_section(ini.get(), d, section);
    };
    TTextureData defaults;
    read(defaults, "defaultsize");
    read(defaults, "default");
    for (const std::string& section : files[1]->readSections()) {
      TTextureData d = defaults;
      read(d, section);
      settings.emplace(AnsiFoldCase(folder + section), d);
    }
  }
  std::int64_t sum = 0;
  const std::string foldedRoot = AnsiFoldCase(MaterialsFolder);
  for (const std::string& name : library.names) {
    std::string key = AnsiFoldCase(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    if (!key.starts_with(foldedRoot)) key = foldedRoot + key;
    sum += settings.at(key).tdXSize;
  }
  return sum;
}

std::int64_t ResolveThroughTheCache(const TLibrary& library, std::vector<IPtr<ITexture>>& held) {
  std::int64_t sum = 0;
  for (const std::string& stored : library.names) {
    std::string name = stored;
    IPtr<ITexture> texture = ResolveTextureName(name, nullptr);
    sum += texture->getXSize();
    held.push_back(std::move(texture));  // the parts hold their textures
  }
  return sum;
}

void BM_ResolveMaterials(benchmark::State& state) {
  const TLibrary library;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    library.chill();
    std::vector<IPtr<ITexture>> held;
    held.reserve(kMaterials);
    timer.startFigure();
    const std::int64_t viaCache = ResolveThroughTheCache(library, held);
    timer.startReference();
    const std::int64_t viaMap = ResolveByHashMap(library);
    timer.stop(state);
    if (viaCache != viaMap) state.SkipWithError("the two resolutions disagree");
    held.clear();
  }
  timer.report(state, "cache_ms", "reference_ms");
  library.chill();
}
BENCHMARK(BM_ResolveMaterials)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
