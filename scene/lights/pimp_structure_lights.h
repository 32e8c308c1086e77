// The light model as plug-ins get it: light objects for the spot lights, the sun and the camera
// light, and effect objects for the screen effects in use. Every object is a snapshot of the light
// tree built for the call that made it; later changes of the project do not reach it.
#pragma once

#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/papi_structure.h"
#include "scene/entities/figures.h"
#include "scene/lights/figures_lights.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

class TFreeBase;

class CNLight : public TLightFaces<TSafeInterfacedObject, INLight> {
 public:
  // The node is a coloured light of a tree.
  explicit CNLight(ILightProxy* node);

  float3 getColor() override { return _color; }

  // The node's colour times its effective intensity.
  static float3 computeColor(ILightProxy* node);

 private:
  float3 _color;
};

class CNDirectionalLight : public TLightFaces<CNLight, INDirectionalLight> {
 public:
  float3 getDirection() override { return _direction; }

 protected:
  CNDirectionalLight(ILightProxy* node, const float3& direction);

 private:
  float3 _direction;
};

// The light of a lighting part (a free part, the node's entity).
class CNSpotLight final : public TLightFaces<CNDirectionalLight, INSpotLight> {
 public:
  // EZeroDivide when the part's turn maps (0, 0, -1) to the zero vector.
  explicit CNSpotLight(ILightProxy* node);

  float2 getAngles() override { return _angles; }
  float3 getPosition() override { return _position; }
  IPtr<INTexture> getTexture() override { return _texture; }
  float3x3 getMatrix() override { return _matrix; }

  // The upper-left 3 x 3 block of the part's placement.
  static float3x3 computeMatrix(ILightProxy* node);
  static float3 computeDirection(ILightProxy* node);
  // The centre of the part's box, in metres.
  static float3 computePosition(ILightProxy* node);
  static float2 computeAngles(ILightProxy* node);
  static IPtr<INTexture> computeTexture(ILightProxy* node);

 private:
  float3 _position;
  float2 _angles;
  IPtr<INTexture> _texture;
  float3x3 _matrix;
};

class CNSunLight final : public TLightFaces<CNDirectionalLight, INSunLight> {
 public:
  explicit CNSunLight(ILightProxy* node);

  // From azimuth a and elevation e: (-sin a cos e, -sin e, cos a cos e), downwards for a sun above
  // the horizon.
  static float3 computeDirection(ILightProxy* node);
};

class CNCameraLight final : public TLightFaces<CNLight, INCameraLight> {
 public:
  using TLightFaces::TLightFaces;
};

class CNEffect : public TLightFaces<TSafeInterfacedObject, INEffect> {
 public:
  explicit CNEffect(double strength) : _strength(strength) {}

  double getStrength() override { return _strength; }

 private:
  double _strength;
};

// The effect kinds differ only by their interface.
template <Interface I>
class CNEffectOf final : public TLightFaces<CNEffect, I> {
 public:
  using TLightFaces<CNEffect, I>::TLightFaces;
};

using CNEffectAA = CNEffectOf<INEffectAA>;
using CNEffectEmissive = CNEffectOf<INEffectEmissive>;
using CNEffectReflection = CNEffectOf<INEffectReflection>;
using CNEffectBloom = CNEffectOf<INEffectBloom>;
using CNEffectGlow = CNEffectOf<INEffectGlow>;
using CNEffectNormalmaps = CNEffectOf<INEffectNormalmaps>;
using CNEffectSSAO = CNEffectOf<INEffectSSAO>;

// One row of the effect class table: the model's effect kind and how to make its plug-in object.
struct TMapRec {
  TGUID iid;
  IPtr<INEffect> (*cls)(double strength);
};

// In the order in which a node is matched against the kinds.
const std::vector<TMapRec>& EffectClassTable();

// The camera light, the sun, then the spot lights in scan order, each in any state (black when
// off). A spot light whose direction cannot be computed is left out.
IPtr<IIterator<INLight>> collectPluginLights(TEntityOwner* container);
// The effects in use, with their effective intensities as strengths.
IPtr<IIterator<INEffect>> collectPluginEffects(TEntityOwner* container);
// The spot light of one lighting part; nil when the part is not one. EZeroDivide as for
// CNSpotLight.
IPtr<INSpotLight> GetPartPluginLight(TFreeBase* part);
// Lets free parts hand out their spot light to plug-ins; runs when the program starts.
void RegisterPartPluginLight();

}  // namespace quorix
