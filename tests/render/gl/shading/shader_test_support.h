// A fixture for the tests of shader programs: a GL context (8 x 8 unless a test asks for more) and
// a shader cache of its own over the "shaders" folder of a temporary program folder (empty: the
// built-in programs).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/program_files.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "support/temp_folder.h"

namespace quorix::testing {

class TShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(size(), size());
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, size(), size());
    platform::SetProgramFolder(_folder.path().string());
    _cache = make<CShaderCache>(make<CShaderSource>());
  }
  void TearDown() override {
    _cache = nullptr;
    platform::SetProgramFolder("");
    _surface = nullptr;
  }

  virtual std::int32_t size() const { return 8; }

  IPtr<IGLSurface> _surface;
  TTempFolder _folder;
  IPtr<IShaderCache> _cache;
};

}  // namespace quorix::testing
