// Small fixed-function routines the frame renderer and the effect passes share: default lights and
// texture parameters, viewport and projections (jittered for antialiasing passes, narrowed to a pick
// rectangle), matrix stacks, the overlay projection, a full-screen quad, matrix upload, and the
// read-back of a frame into a bitmap and its draw-back.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

// Lights 0 and 1 on, 2 and 3 set but off, all directional, with a two-sided light model.
void SetupDefaultLights();
void SetupLight0();
void SetupLight1();
void SetupLight2();
void SetupLight3();

// On the bound 2-D texture: repeat, modulate, linear filters with mipmaps.
void SetTextureDefaults();

// The viewport over the whole size, projection and modelview reset to identity.
void ResetViewport(std::int32_t width, std::int32_t height);
// Multiplies the projection by the matrix (its rows become OpenGL's columns).
void MultProjection(const TMatrix_4x4& matrix);
// The projection shifted by (dx, dy) pixels after the matrix; raises EZeroDivide when a shift over
// the width or height is not finite (a side of 0).
void JitteredProjection(const TMatrix_4x4& matrix, std::int32_t width, std::int32_t height, double dx,
                        double dy);
// Narrows the projection to the rectangle (window pixels, y downwards) of the current viewport.
void PickMatrix(const TRect& rect);

void PushMatrices();
void PopMatrices();
// A pixel projection for overlays: (0, 0) at the top left, y downwards.
void BeginOrtho2D(std::int32_t width, std::int32_t height);
void EndOrtho2D();

// Filled faces with back faces culled, flat shading, lighting and 2-D texturing off: the state of
// passes that draw the scene in one colour or as depth only.
void SetPlainFaceState();

// The bound texture over the whole viewport, white with that alpha.
void DrawScreenQuad(float alpha);

void MultMatrixFloat4x4(const float4x4& m);
void MultMatrix(const TMatrix_4x4& m);
void LoadMatrix(const TMatrix_4x4& m);

// The shift of antialiasing pass index from the pixel centre, times scale; raises ERangeError for an
// index outside the jitter table.
float2 JitterOffset(std::int32_t index, double scale);

// The frame's buffer (GL_BACK, GL_FRONT; on a frame-buffer surface its colour attachment) into a
// 3-byte bitmap of any size, from the bottom left.
void ReadPixelsIntoDIB(TDIB& dib, GLenum buffer);
// The bitmap into the frame's buffer at the bottom left.
void DrawPixelsFromDIB(const TDIB& dib, GLenum buffer);
// The two above on GL_BACK when backBuffer, else GL_FRONT.
void ReadFrameIntoDIB(TDIB& dib, bool backBuffer);
void DrawDIBToFrame(const TDIB& dib, bool backBuffer);

}  // namespace quorix
