/*
 * Turns a project's light tree into the light and effect objects given to plug-ins. Both
 * collectors build a fresh tree, flatten it and pick a class for each node by the interfaces it
 * answers. A light reads its colour, direction, position and angles from the node while it is
 * constructed, through the compute functions. GetPartPluginLight does the same for one part, from
 * that part's own small tree.
 */
#include "scene/lights/pimp_structure_lights.h"

#include <cmath>
#include <numbers>

#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"
#include "core/geometry/dumb3d.h"
#include "scene/parts/parts.h"

namespace quorix {

namespace {

// Plug-in units per model unit.
constexpr double PluginUnit = 0.0001;

float3 Normalized(const float3& v) {
  // {0, 0, -2} has length 2, so r is 0.5 and the result {0, 0, -1}; a zero length has no
  // reciprocal, hence the EZeroDivide handler in collectPluginLights.
  const double r = CheckedReciprocal(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  return {v.x * r, v.y * r, v.z * r};
}

// The lighting part behind a spot-light node.
TFreeBase* LightingPart(ILightProxy* node) {
  const IPtr<IEntityLight> light = query<IEntityLight>(node);
  auto* part = light ? dynamic_cast<TFreeBase*>(light->getEntity()) : nullptr;
  // Covers a node that is no entity light, a part that has gone and an entity of another class, so
  // callers use the result unchecked.
  if (!part) throw EInvalidCast();
  return part;
}

template <class C>
IPtr<INEffect> MakeEffect(double strength) {
  return make<C>(strength);
}

// Every node of a fresh tree of the project, in tree order.
IPtr<IList<ILightProxy>> TreeNodes(TEntityOwner* container) {
  const IPtr<IList<ILightProxy>> tops = GetLightTree(container);
  return FlattenLightTree(tops.get());
}

}  // namespace

// ---- Lights --------------------------------------------------------------------------------------

CNLight::CNLight(ILightProxy* node) : _color(computeColor(node)) {}

float3 CNLight::computeColor(ILightProxy* node) {
  const IPtr<IColoredLight> light = query<IColoredLight>(node);
  const TSingleRGB color = light->getColor();
  // Already includes the groups above: colour {1, 0.5, 0} at 0.5 under one group at 0.5 gives
  // {0.25, 0.125, 0}; a light switched off turns black.
  const double intensity = light->getEffectiveIntensity();
  return {color.r * intensity, color.g * intensity, color.b * intensity};
}

CNDirectionalLight::CNDirectionalLight(ILightProxy* node, const float3& direction)
    : TLightFaces(node), _direction(direction) {}

// The direction goes to the base before the members here exist, so the compute functions work from
// the node alone.
CNSpotLight::CNSpotLight(ILightProxy* node)
    : TLightFaces(node, computeDirection(node)),
      _position(computePosition(node)),
      _angles(computeAngles(node)),
      _texture(computeTexture(node)),
      _matrix(computeMatrix(node)) {}

float3x3 CNSpotLight::computeMatrix(ILightProxy* node) {
  return Float4x4ToFloat3x3(LightingPart(node)->getMatrix());
}

float3 CNSpotLight::computeDirection(ILightProxy* node) {
  // The beam follows the part's local -Z axis; normalising takes out the part's scale.
  return Normalized(MultiplyFloat3x3ByFloat3(computeMatrix(node), {0, 0, -1}));
}

float3 CNSpotLight::computePosition(ILightProxy* node) {
  const TVector_4 centre = BoxCenter(LightingPart(node)->getBox());
  return {centre.x * PluginUnit, centre.y * PluginUnit, centre.z * PluginUnit};
}

float2 CNSpotLight::computeAngles(ILightProxy* node) {
  const IPtr<ISpotLight> light = query<ISpotLight>(node);
  // The pair is not sorted: a part without stored angles gives {90, 80}.
  return {double(light->getInnerAngle()), double(light->getOuterAngle())};
}

IPtr<INTexture> CNSpotLight::computeTexture(ILightProxy* node) {
  return LightingPart(node)->getLightTexture();
}

CNSunLight::CNSunLight(ILightProxy* node) : TLightFaces(node, computeDirection(node)) {}

float3 CNSunLight::computeDirection(ILightProxy* node) {
  const IPtr<ISunLight> sun = query<ISunLight>(node);
  const double a = sun->getAzimuth() * std::numbers::pi / 180;
  const double e = sun->getElevation() * std::numbers::pi / 180;
  // The defaults, azimuth 135 and elevation 45, give about {-0.5, -0.707, -0.5}; elevation 90
  // points straight down whatever the azimuth.
  return Normalized({-std::sin(a) * std::cos(e), -std::sin(e), std::cos(a) * std::cos(e)});
}

// ---- Effects -------------------------------------------------------------------------------------

const std::vector<TMapRec>& EffectClassTable() {
  static const std::vector<TMapRec> table{
      {IAAEffect::iid, MakeEffect<CNEffectAA>},
      {IEmissiveEffect::iid, MakeEffect<CNEffectEmissive>},
      {IReflectionEffect::iid, MakeEffect<CNEffectReflection>},
      {IBloomEffect::iid, MakeEffect<CNEffectBloom>},
      {IGlowEffect::iid, MakeEffect<CNEffectGlow>},
      {INormalMapsEffect::iid, MakeEffect<CNEffectNormalmaps>},
      {ISSAOEffect::iid, MakeEffect<CNEffectSSAO>},
  };
  return table;
}

// ---- Collecting ----------------------------------------------------------------------------------

IPtr<IIterator<INLight>> collectPluginLights(TEntityOwner* container) {
  const IPtr<IList<INLight>> lights = make<CInterfaceList<INLight>>();
  for (const IPtr<ILightProxy>& node : TreeNodes(container)) {
    // Use is not tested here, so a light that is off is still listed, in black; groups match no
    // branch.
    if (Supports(node.get(), ISpotLight::iid)) {
      // One part turned to nothing must not keep the other lights from the plug-ins.
      try {
        lights->add(IPtr<INLight>(make<CNSpotLight>(node.get())));
      } catch (const EZeroDivide&) {
      }
    } else if (Supports(node.get(), ISunLight::iid)) {
      lights->add(IPtr<INLight>(make<CNSunLight>(node.get())));
    } else if (Supports(node.get(), ICameraLight::iid)) {
      lights->add(IPtr<INLight>(make<CNCameraLight>(node.get())));
    }
  }
  return lights->getEnumerator();
}

IPtr<IIterator<INEffect>> collectPluginEffects(TEntityOwner* container) {
  const IPtr<IList<INEffect>> effects = make<CInterfaceList<INEffect>>();
  for (const IPtr<ILightProxy>& node : TreeNodes(container)) {
    for (const TMapRec& entry : EffectClassTable()) {
      if (!Supports(node.get(), entry.iid)) continue;
      const IPtr<IEffect> effect = query<IEffect>(node.get());
      // Unlike lights, an effect that is off, itself or through a group above, is left out.
      if (effect->getEffectiveUse()) effects->add(entry.cls(effect->getEffectiveIntensity()));
    }
  }
  return effects->getEnumerator();
}

IPtr<INSpotLight> GetPartPluginLight(TFreeBase* part) {
  // Held to the end: parent references are uncounted, and the spot light's effective intensity
  // needs its groups alive.
  const IPtr<ILightGroup> tree = GetPartLightTree(part);
  if (!tree) return nullptr;
  IPtr<ILightProxy> node = tree;
  for (;;) {
    const IPtr<IIterator<ILightProxy>> members = node->getEnumerator();
    if (!members->moveNext()) break;
    // Steps to the first member until a node has none: lights group, spots group, spot light.
    node = members->getCurrent();
  }
  return make<CNSpotLight>(node.get());
}

void RegisterPartPluginLight() {
  PartLightFactory = [](TFreeBase* part) -> IPtr<IInterface> { return GetPartPluginLight(part); };
}

}  // namespace quorix
