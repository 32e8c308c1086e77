/*
 * Checks how a shader parameter value stores its kind and components and how two of them compare,
 * and that sending an unassigned one does nothing. The shader cache relies on this equality to
 * decide whether a value has to be sent again.
 */
#include "render/gl/shading/gl_cg_parameters.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(CgParameters, ValuesAreEqualOnlyInKindAndEveryComponent) {
  EXPECT_EQ(TCgParameter(), TCgParameter());
  EXPECT_EQ(TCgParameter(TSingleRGB{0.1f, 0.2f, 0.3f}), TCgParameter(TCgVector3f{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(TCgParameter(TSingleRGBA{1, 2, 3, 4}), TCgParameter(TCgVector4f{1, 2, 3, 4}));
  // The number is the same but one is a float and the other a double, so the kinds differ.
  // Likewise an unassigned value below is not a zero.
  EXPECT_NE(TCgParameter(1.0f), TCgParameter(1.0));
  EXPECT_NE(TCgParameter(TCgVector3f{1, 2, 3}), TCgParameter(TCgVector3f{1, 2, 4}));
  EXPECT_NE(TCgParameter(TCgVector2d{1, 2}), TCgParameter(TCgVector2d{1, 3}));
  EXPECT_NE(TCgParameter(), TCgParameter(0.0f));

  TVector_4 v;
  v.x = 1, v.y = 2, v.z = 3, v.w = 4;
  const TCgParameter fromVector(v);
  EXPECT_EQ(fromVector.paramKind, TCgParameter::sp4d);
  EXPECT_EQ(fromVector.param4d, (TCgVector4d{1, 2, 3, 4}));

  TMatrix_4x4 m{};
  m[0][3] = 0.5;
  m[3][0] = 2;
  const TCgParameter fromMatrix(m);
  EXPECT_EQ(fromMatrix.paramKind, TCgParameter::spMatrixd);
  // The matrix is stored row by row: [0][3] is element 0 * 4 + 3 = 3 and [3][0] is element 3 * 4 +
  // 0 = 12.
  EXPECT_EQ(fromMatrix.paramMatrixd[3], 0.5);
  EXPECT_EQ(fromMatrix.paramMatrixd[12], 2);
  TMatrix_4x4 other = m;
  other[2][2] = 1;
  EXPECT_NE(fromMatrix, TCgParameter(other));
}

TEST(CgParameters, AnUnassignedValueSendsNothing) {
  // The counter runs on through the process, so the difference is what is checked.
  const auto before = cg::cgGetCounters().parameterSets;
  // No handle at all: any call would be an error.
  UploadCgParameter(TCgParameter(), nullptr);
  EXPECT_EQ(cg::cgGetError(), cg::CG_NO_ERROR);
  EXPECT_EQ(cg::cgGetCounters().parameterSets, before);
}

}  // namespace
}  // namespace quorix
