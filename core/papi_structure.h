// Records and helpers of the plug-in API's view of the scene structure that the model, the editor
// and the plug-ins share.
#pragma once

#include <cstdint>

#include "core/interfaces.h"

namespace quorix {

// What a change touched, as flags.
using TNUpdateFlags = std::uint32_t;
inline constexpr TNUpdateFlags ufPulse = 1;
inline constexpr TNUpdateFlags ufView = 2;  // what is drawn changed
inline constexpr TNUpdateFlags ufData = 4;  // what is stored changed

// The kind of a view; every kind but voCustom is a parallel projection.
enum TNViewOrientation : std::uint8_t { voCustom, voAxonometry, voPlan, voN, voW, voS, voE };

enum TTextureAlignment : std::uint8_t { ta_min, ta_center, ta_max };

struct TTextureAlignments {
  TTextureAlignment _u = ta_min;
  TTextureAlignment _v = ta_min;

  friend constexpr bool operator==(const TTextureAlignments&, const TTextureAlignments&) = default;
};

inline TTextureAlignments MakeTextureAlignments(TTextureAlignment u, TTextureAlignment v) {
  return {u, v};
}

// The update bracket of the scene-structure objects (the project container, camera views and
// cameras, dimension objects, the selection): changes inside the bracket are gathered and sent once,
// when the outermost bracket closes.
struct IStructureUpdate : virtual IInterface {
  static constexpr TGUID iid = "{7FBB1FB8-A200-4FB2-A3D0-D5C9216F6011}"_guid;
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  virtual void changed(TNUpdateFlags flags) = 0;
};

// Open and close an update bracket on any interface; nothing happens when it has none.
void BeginStructureUpdate(IInterface* intf);
void EndStructureUpdate(IInterface* intf);

// The vertex that takes the place of vertex i (0..2) when a triangle's winding is reversed;
// ERangeError for any other i.
int FlipTriangleVertex(int i);

// The strength curve of reflection and environment intensities, value and strength in 0..1:
// strength 0.5 keeps the value, 0 flattens the curve, 1 steepens it.
double ApplyStrength(double value, double strength);

}  // namespace quorix
