// A materials folder of its own for a test, with helpers that write images and settings files
// into it, and a fresh texture cache.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/base/events.h"
#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "scene/materials/renderer_textures.h"
#include "support/temp_folder.h"

namespace quorix::testing {

// Writes a 32-bit BMP of that size filled with one pixel value (blue lowest, alpha highest).
inline std::string WriteImage(const std::string& path, int width, int height,
                              std::uint32_t pixel = 0xFF808080u) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  TDIBHolder dib = CreateDIB(width, height, 4);
  FillDIB(*dib, pixel);
  SaveDIBToFile(path, TDIBFileKind::dfkBMP, *dib);
  return path;
}

class TextureTest : public ::testing::Test {
 protected:
  TextureTest() : _root(temp.file("Materials") + "/"), _savedRoot(MaterialsFolder) {
    std::filesystem::create_directories(_root);
    MaterialsFolder = _root;
    ReleaseTextureCache();
  }
  ~TextureTest() override {
    ReleaseTextureCache();
    MaterialsFolder = _savedRoot;
  }

  const std::string& root() const { return _root; }
  // A file below the materials folder.
  std::string material(const std::string& relative) const { return _root + relative; }
  std::string image(const std::string& relative, int width = 4, int height = 2) const {
    return WriteImage(material(relative), width, height);
  }
  std::string write(const std::string& relative, const std::string& text) const {
    return temp.write("Materials/" + relative, text);
  }
  std::string read(const std::string& relative) const { return TTempFolder::read(material(relative)); }

  IPtr<ITexture> texture(std::string name) const { return texture_cache()->getTexture(name); }

  TTempFolder temp;

 private:
  std::string _root;
  std::string _savedRoot;
};

// Hears ITextureCacheEvents while it lives.
class TTextureListener final : public Implements<TSafeInterfacedObject, ITextureCacheEvents> {
 public:
  void textureChanged(const std::string& name) override { names.push_back(name); }
  std::vector<std::string> names;
};

class TListening {
 public:
  TListening() {
    AddEventListener(ITextureCacheEvents::iid, static_cast<ITextureCacheEvents*>(listener.get()));
  }
  ~TListening() {
    RemoveEventListener(ITextureCacheEvents::iid, static_cast<ITextureCacheEvents*>(listener.get()));
  }
  const std::vector<std::string>& names() const { return listener->names; }

 private:
  IPtr<TTextureListener> listener = make<TTextureListener>();
};

}  // namespace quorix::testing
