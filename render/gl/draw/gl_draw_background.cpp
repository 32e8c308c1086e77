/*
 * Fills the pixels of a view that no geometry has covered, with one view-sized quad per layer
 * under a projection measured in pixels. The constructor turns an optional picture into a texture
 * once, and each draw picks its layers from the flags. The depth test does the masking, so draw
 * has to run after the geometry has written its depth and before that depth is cleared.
 */
#include "render/gl/draw/gl_draw_background.h"

#include <QtGui/qopengl.h>

#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/platform/gl_mipmaps.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

namespace {

void Quad(std::int32_t width, std::int32_t height, float s, float t) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2i(0, 0);
  glTexCoord2f(s, 0);
  glVertex2i(width, 0);
  glTexCoord2f(s, t);
  glVertex2i(width, height);
  glTexCoord2f(0, t);
  glVertex2i(0, height);
  glEnd();
}

// One repeat every size / 2k pixels.
void Tiled(ISizedBindableResource& texture, std::int32_t width, std::int32_t height, float k) {
  // An empty texture would divide by zero in the repeat counts below.
  if (texture.getWidth() <= 0 || texture.getHeight() <= 0) return;
  texture.bind();
  glEnable(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 1);
  // With k = 1, a texture 256 wide over a view 1024 wide gets s = 2 * 1024 / 256 = 8, one repeat
  // every 128 pixels.
  Quad(width, height, 2 * k * float(width) / float(texture.getWidth()),
       2 * k * float(height) / float(texture.getHeight()));
  glDisable(GL_TEXTURE_2D);
  texture.unbind();
}

}  // namespace

CBackgroundRenderer::CBackgroundRenderer(const TDIB* picture) {
  if (picture) _mipmaps = TextureFromDIB(picture, TextureSizeLimit());
}

void CBackgroundRenderer::draw(std::int32_t width, std::int32_t height, std::uint32_t flags, std::int32_t) {
  BeginOrtho2D(width, height);
  // Declared before the attribute scope and so destroyed after it, also when drawing throws.
  struct TEnd {
    ~TEnd() { EndOrtho2D(); }
  } end;
  const TGLAttribScope attributes(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);  // the quads lie at the far depth 0: only where nothing was drawn
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  // bgHatch alone lands here too and gives plain white.
  if ((flags & (bgPicture | bgGradient)) == 0) {
    glColor4f(1, 1, 1, 1);
    Quad(width, height, 0, 0);
  } else if ((flags & bgPicture) != 0 && _mipmaps) {
    Tiled(*_mipmaps, width, height, 1);
  } else {
    if ((flags & bgHatch) != 0) {
      const IPtr<IRenderTarget> hatch = GetResourceTexture(ResourceHash);
      if (hatch) Tiled(*hatch, width, height, 0.6f);
    }
    if ((flags & bgGradient) != 0) {
      // Laid over the hatch: the grey fades from alpha 0.4 at y = 0 to nothing at y = height.
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glBegin(GL_QUADS);
      glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
      glVertex2i(0, 0);
      glVertex2i(width, 0);
      glColor4f(1, 1, 1, 0);
      glVertex2i(width, height);
      glVertex2i(0, height);
      glEnd();
    }
  }
  glDisable(GL_DEPTH_TEST);
}

IPtr<IBackgroundRenderer> NewBackgroundRenderer(const TDIB* picture) {
  return make<CBackgroundRenderer>(picture);
}

}  // namespace quorix
