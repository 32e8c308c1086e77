// Push and pop of the fixed-function matrix stacks with a matrix multiplied on.
#pragma once

#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/math_vector.h"

namespace quorix {

enum class TMatrixStack { mtxModelView, mtxProjection, mtxTexture };

// Has no identifier of its own: it is held, never asked for.
struct IMatrixStack : virtual IInterface {
  static constexpr TGUID iid = "{8C6E2F0A-5B41-4D1E-9A3C-7F20D4E61B95}"_guid;
  // Pushes the stack and multiplies the matrix (rows as OpenGL's columns) on; the matrix mode is
  // left on the stack. Each pop undoes one push.
  virtual void push(const float4x4& matrix) = 0;
  virtual void pop() = 0;
};

class CBaseMatrixStack : public TSafeInterfacedObject {
 public:
  explicit CBaseMatrixStack(TMatrixStack kind) : _kind(kind) {}

 protected:
  TMatrixStack _kind;
};

class CCanonicalMatrixStack : public Implements<CBaseMatrixStack, IMatrixStack> {
 public:
  using Implements::Implements;

  void push(const float4x4& matrix) override;
  void pop() override;

 private:
  std::vector<bool> _pushed;  // for every push not yet popped, whether GL's stack was pushed
};

IPtr<IMatrixStack> NewMatrixStack(TMatrixStack kind);

}  // namespace quorix
