/*
 * Fills a matrix parameter from a TMatrix_4x4 and sends any TCgParameter to Cg through the call
 * that matches its kind, reading only the union member that the kind names.
 */
#include "render/gl/shading/gl_cg_parameters.h"

namespace quorix {

TCgParameter::TCgParameter(const TMatrix_4x4& m) : paramKind(spMatrixd), paramMatrixd{} {
  // Elements are stored in index order, and the upload reads them as rows.
  for (int i = 0; i < 16; ++i) paramMatrixd[static_cast<std::size_t>(i)] = m.element(i);
}

void UploadCgParameter(const TCgParameter& value, cg::CGparameter parameter) {
  // There is no default case, so a kind added to the enum without a case here would send nothing.
  switch (value.paramKind) {
    case TCgParameter::spUnassigned:
      break;
    case TCgParameter::sp1f:
      cg::cgGLSetParameter1fv(parameter, &value.param1f);
      break;
    case TCgParameter::sp2f: {
      // The Cg vector calls take a pointer to consecutive values, so the members are laid out in a
      // local array first.
      const float v[] = {value.param2f.x, value.param2f.y};
      cg::cgGLSetParameter2fv(parameter, v);
      break;
    }
    case TCgParameter::sp3f: {
      const float v[] = {value.param3f.x, value.param3f.y, value.param3f.z};
      cg::cgGLSetParameter3fv(parameter, v);
      break;
    }
    case TCgParameter::sp4f: {
      const float v[] = {value.param4f.x, value.param4f.y, value.param4f.z, value.param4f.w};
      cg::cgGLSetParameter4fv(parameter, v);
      break;
    }
    case TCgParameter::sp1d:
      cg::cgGLSetParameter1dv(parameter, &value.param1d);
      break;
    case TCgParameter::sp2d: {
      const double v[] = {value.param2d.x, value.param2d.y};
      cg::cgGLSetParameter2dv(parameter, v);
      break;
    }
    case TCgParameter::sp3d: {
      const double v[] = {value.param3d.x, value.param3d.y, value.param3d.z};
      cg::cgGLSetParameter3dv(parameter, v);
      break;
    }
    case TCgParameter::sp4d: {
      const double v[] = {value.param4d.x, value.param4d.y, value.param4d.z, value.param4d.w};
      cg::cgGLSetParameter4dv(parameter, v);
      break;
    }
    case TCgParameter::spMatrixf:
      // The r at the end of this call and the double one means row order; the column variants
      // would transpose the matrix.
      cg::cgGLSetMatrixParameterfr(parameter, value.paramMatrixf.data());
      break;
    case TCgParameter::spMatrixd:
      cg::cgGLSetMatrixParameterdr(parameter, value.paramMatrixd.data());
      break;
  }
}

}  // namespace quorix
