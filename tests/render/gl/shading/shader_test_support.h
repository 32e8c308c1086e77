// A fixture for the tests of shader programs: an 8 x 8 GL context and a shader cache of its own
// over the "shaders" folder of a temporary program folder (empty: the built-in programs).
#pragma once

#include <gtest/gtest.h>

#include "platform/program_files.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "support/temp_folder.h"

namespace quorix::testing {

class TShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _surface = NewPBufferSurface(8, 8);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, 8, 8);
    platform::SetProgramFolder(_folder.path().string());
    _cache = make<CShaderCache>(make<CShaderSource>());
  }
  void TearDown() override {
    _cache = nullptr;
    platform::SetProgramFolder("");
    _surface = nullptr;
  }

  IPtr<IGLSurface> _surface;
  TTempFolder _folder;
  IPtr<IShaderCache> _cache;
};

}  // namespace quorix::testing
