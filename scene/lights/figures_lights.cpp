/*
 * Builds the tree of lights and effects for a project and gives its nodes their values. A node
 * holds hardly any state: it reads and writes its settings in the property set of its entity,
 * under keys made from its name, and falls back on the defaults it was built with. A tree can
 * therefore be thrown away and built again without losing settings. The builder makes the fixed
 * groups first, then scans the entities for light parts and emission, and last adds the effects
 * that depend on what the scan found. A node's effective values come from walking up its parents.
 */
#include "scene/lights/figures_lights.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "core/base/sys_utils.h"
#include "scene/lights/main_window_render.h"
#include "scene/parts/parts.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

namespace {

// A stored use: any number (true when not zero) or "True" / "False" in any letter case.
std::optional<bool> ParseUse(const std::string& text) {
  // setUse writes "-1" or "0", which the number branch reads back; the words are accepted besides.
  // Text that is neither gives no value, and getUse then takes the light's default.
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  if (const std::optional<long double> number = StoredTextToFloat(text)) return *number != 0;
  return std::nullopt;
}

std::optional<std::uint32_t> ParseUnsigned(const std::string& text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: "12x", " 12" and "-1" give nothing, nor does "4294967296",
  // which overflows 32 bits. getFlags turns all of these into 0.
  if (error != std::errc() || last != end || text.empty()) return std::nullopt;
  return value;
}

float FiniteOr(long double value, float def) {
  // The check follows the narrowing, because a long double such as 1e300 is finite itself but too
  // large for a float.
  const auto single = static_cast<float>(value);
  return std::isfinite(single) ? single : def;
}

// The effective intensity and use of a node: the walk up through its light ancestors.
std::pair<float, bool> EffectiveValues(ILightProxy* node) {
  // The walk starts at the node itself. A light of 0.5 in a group of 0.8 under a group of 1.0
  // gives 0.4; one node switched off gives 0 and false at once. Nodes that are no ILight are
  // passed over without changing the product.
  float intensity = 1;
  for (IPtr<ILightProxy> current(node); current; current = current->getParent()) {
    if (const IPtr<ILight> light = query<ILight>(current.get())) {
      if (!light->getUse()) return {0.0f, false};
      intensity *= light->getIntensity();
    }
  }
  return {intensity, true};
}

}  // namespace

// ---- CLightProxy ---------------------------------------------------------------------------------

CLightProxy::CLightProxy(ILightGroup* parent, std::string_view name, std::string_view caption,
                         TEntity* entity, std::uint32_t id)
    : _parent(parent), _name(name), _caption(caption), _id(id) {
  setEntity(entity);
  // The parent's list takes the node here, so the builder can drop the result of make and the node
  // stays alive in its group.
  if (parent) parent->add(this);
}

CLightProxy::~CLightProxy() {
  // Takes the guard off, so that the entity is not left with a pointer to a node that is gone.
  setEntity(nullptr);
}

IPtr<IIterator<ILightProxy>> CLightProxy::getEnumerator() {
  // Empty for a node without members; Flatten relies on this to end at the leaves.
  return make<CArrayIterator<ILightProxy>>(nullptr);
}

std::string CLightProxy::getPrefix() {
  // The name is part of the prefix, which keeps nodes apart that share the project's one property
  // set.
  std::string prefix(LightingKeyPrefix);
  return prefix.append(_name).append(".");
}

void CLightProxy::setEntity(TEntity* entity) {
  // Setting the same entity again must not add a second guard, as one remove_guard is all that
  // follows.
  if (entity == _entity) return;
  if (_entity) _entity->remove_guard(this);
  _entity = entity;
  if (_entity) _entity->add_guard(this);
}

void CLightProxy::entityDetached(TEntity*) {
  setEntity(nullptr);
}

IPtr<IPropertySet> CLightProxy::getProperties() {
  if (_entity) return _entity->getProperties();
  // A node whose entity has gone gets a new empty set at each call: its settings read as defaults,
  // and what is written to it is lost.
  return make<CPropertySet>(static_cast<IInterface*>(nullptr));
}

std::uint32_t CLightProxy::getFlags() {
  // The mark goes in front of the complete key, so the flags lie outside the node's ordinary
  // prefix.
  std::string flagsKey(HiddenLightKeyMark);
  flagsKey.append(key(LightFlagsKey));
  return ParseUnsigned(getProperties()->getValue(flagsKey)).value_or(0);
}

void CLightProxy::setFlags(std::uint32_t value) {
  std::string flagsKey(HiddenLightKeyMark);
  flagsKey.append(key(LightFlagsKey));
  getProperties()->setValue(flagsKey, std::to_string(value));
}

// ---- Groups --------------------------------------------------------------------------------------

TLightMembers::TLightMembers() : _lights(make<CInterfaceList<ILightProxy>>()) {}

TLightMembers::~TLightMembers() {
  // Members that outlive the group must not reach it through their parent reference.
  for (const IPtr<ILightProxy>& member : _lights) {
    if (auto* node = dynamic_cast<CLightProxy*>(member.get())) node->_parent = nullptr;
  }
}

CBaseLightGroup::CBaseLightGroup(ILightGroup* parent, std::string_view name, std::string_view caption,
                                 TEntity* entity, std::uint32_t id)
    : TLightFaces(parent, name, caption, entity, id) {}

CLightGroup::CLightGroup(ILightGroup* parent, std::string_view name, std::string_view caption,
                         TEntity* entity, std::uint32_t id, float defaultIntensity, bool defaultOn)
    : TLightFaces(parent, name, caption, entity, id, defaultIntensity, defaultOn) {}

// ---- CBaseLight ----------------------------------------------------------------------------------

CBaseLight::CBaseLight(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity,
                       std::uint32_t id, float defaultIntensity, bool defaultOn)
    : TLightFaces(parent, name, caption, entity, id), _intensity(defaultIntensity), _on(defaultOn) {}

float CBaseLight::getIntensity() {
  // The default serves twice: for a missing or unreadable text, and for a number that is not
  // finite as a float.
  return FiniteOr(getProperties()->getFloat(key(LightIntensityKey), _intensity), _intensity);
}

void CBaseLight::setIntensity(float value) {
  // Limits to 0..1. NaN fails both comparisons and becomes 0. Reading does not limit, so a stored
  // value above 1 comes back as it is.
  const float clamped = value > 1 ? 1 : value >= 0 ? value : 0;
  getProperties()->setFloat(key(LightIntensityKey), clamped);
}

bool CBaseLight::getUse() {
  return ParseUse(getProperties()->getValue(key(LightUseKey))).value_or(_on);
}

void CBaseLight::setUse(bool value) {
  // Off is stored as "0", not as empty text, which would remove the key and bring the default
  // back.
  getProperties()->setValue(key(LightUseKey), value ? "-1" : "0");
}

float CBaseLight::getEffectiveIntensity() {
  return EffectiveValues(this).first;
}

bool CBaseLight::getEffectiveUse() {
  return EffectiveValues(this).second;
}

// ---- Coloured lights -----------------------------------------------------------------------------

TSingleRGB CColoredLight::getColor() {
  const TSingleRGB stored = getProperties()->getColor(key(LightColorKey), DefaultLightColor);
  TSingleRGB color;
  // Checked channel by channel: one bad channel takes its default and the other two keep their
  // stored values.
  for (int i = 0; i < 3; ++i) color[i] = FiniteOr(stored[i], DefaultLightColor[i]);
  return color;
}

void CColoredLight::setColor(const TSingleRGB& value) {
  getProperties()->setColor(key(LightColorKey), value);
}

CEntityLight::CEntityLight(ILightGroup* parent, std::string_view name, std::string_view caption,
                           TEntity* entity)
    : TLightFaces(parent, name, caption, entity, entity->getIdentity(), DefaultSpotIntensity, true) {}

CSpotLight::CSpotLight(ILightGroup* parent, TEntity* part)
    : TLightFaces(parent, SpotLightName, SpotLightCaption, part) {}

std::int32_t CSpotLight::getInnerAngle() {
  return TextToInt(getProperties()->getValue(key(LightInnerAngleKey))).value_or(DefaultSpotInnerAngle);
}

std::int32_t CSpotLight::getOuterAngle() {
  return TextToInt(getProperties()->getValue(key(LightOuterAngleKey))).value_or(DefaultSpotOuterAngle);
}

void CSpotLight::setInnerAngle(std::int32_t value) {
  getProperties()->setValue(key(LightInnerAngleKey), std::to_string(value));
}

void CSpotLight::setOuterAngle(std::int32_t value) {
  getProperties()->setValue(key(LightOuterAngleKey), std::to_string(value));
}

std::int32_t CSunLight::getAzimuth() {
  return TextToInt(getProperties()->getValue(key(LightAzimuthKey))).value_or(DefaultSunAzimuth);
}

std::int32_t CSunLight::getElevation() {
  return TextToInt(getProperties()->getValue(key(LightElevationKey))).value_or(DefaultSunElevation);
}

void CSunLight::setAzimuth(std::int32_t value) {
  getProperties()->setValue(key(LightAzimuthKey), std::to_string(value));
}

void CSunLight::setElevation(std::int32_t value) {
  getProperties()->setValue(key(LightElevationKey), std::to_string(value));
}

void CSunLight::setDirection(std::int32_t azimuth, std::int32_t elevation) {
  const IPtr<IPropertySet> properties = getProperties();
  // The bracket makes the owner hear of both angles once; two plain calls would tell it in
  // between, with the new azimuth and the old elevation.
  properties->beginUpdate();
  properties->setValue(key(LightAzimuthKey), std::to_string(azimuth));
  properties->setValue(key(LightElevationKey), std::to_string(elevation));
  properties->endUpdate();
}

// ---- Effects with the main window's switches -------------------------------------------------------

bool CAAEffect::getUse() {
  // The switch is read from the main window, not from the properties. Without a window the effect
  // counts as off, and setting it does nothing.
  TMainWindowRender* window = GetMainWindowRender();
  return window && window->getAntialias();
}

void CAAEffect::setUse(bool value) {
  if (TMainWindowRender* window = GetMainWindowRender()) window->setAntialias(value);
}

bool CReflectionEffect::getUse() {
  TMainWindowRender* window = GetMainWindowRender();
  return window && window->getReflections();
}

void CReflectionEffect::setUse(bool value) {
  if (TMainWindowRender* window = GetMainWindowRender()) window->setReflections(value);
}

std::string CReflectionEffect::getEnvironment() {
  return getProperties()->getValue(key(LightEnvironmentKey));
}

void CReflectionEffect::setEnvironment(std::string_view value) {
  getProperties()->setValue(key(LightEnvironmentKey), value);
}

// ---- Building ------------------------------------------------------------------------------------

namespace {

// One build of a project's tree: the nodes are numbered as they are made.
class TLightTreeBuilder {
 public:
  explicit TLightTreeBuilder(TEntityOwner* container) : _container(container) {}

  // Numbers follow the order of making: effects 1, lights 2, global 3, camera 4, sun 5. The spots
  // group and the emissive effect take the next ones when they exist, so antialiasing is 6 without
  // them and 8 with both. A node's number can thus change from one build to the next.
  TLightTree build() {
    TLightTree tree;
    tree.tops = make<CInterfaceList<ILightProxy>>();
    const IPtr<ILightGroup> effects =
        make<CBaseLightGroup>(nullptr, EffectsGroupName, EffectsGroupCaption, _container, next());
    tree.tops->add(effects);
    _lights = make<CLightGroup>(nullptr, LightsGroupName, LightsGroupCaption, _container, next(), 1.0f, true);
    tree.tops->add(_lights);
    ILightGroup* global =
        make<CLightGroup>(_lights.get(), GlobalGroupName, GlobalGroupCaption, _container, next(), 1.0f, true);
    make<CCameraLight>(global, CameraLightName, CameraLightCaption, _container, next(), 0.4f, true);
    make<CSunLight>(global, SunLightName, SunLightCaption, _container, next(), 0.8f, true);

    if (TRoom* room = _container->getRoom()) {
      // Stops at the first wall that emits; one is enough for the emissive effect.
      for (int w = 0; w < WallCount && !_emission; ++w) _emission = HasEmission(room->getTexture(TNWall(w)));
    }
    // Must come before the conditional nodes below: it settles _emission, _spots and _selected.
    scan(_container);
    tree.selected = _selected;

    if (_emission) {
      make<CEmissiveEffect>(global, EmissiveEffectName, EmissiveEffectCaption, _container, next(), 1.0f,
                            true);
    }
    ILightGroup* const fx = effects.get();
    make<CAAEffect>(fx, AAEffectName, AAEffectCaption, _container, next(), 0.25f, false);
    make<CGlowEffect>(fx, GlowEffectName, GlowEffectCaption, _container, next(), 0.15f, false);
    make<CNormalMapsEffect>(fx, NormalMapsEffectName, NormalMapsEffectCaption, _container, next(), 1.0f,
                            true);
    make<CSSAOEffect>(fx, SSAOEffectName, SSAOEffectCaption, _container, next(), 0.5f, false);
    make<CReflectionEffect>(fx, ReflectionsEffectName, ReflectionsEffectCaption, _container, next(), 0.5f,
                            false);
    // _spots is set once the scan has met a light part, so a project without one gets neither the
    // spots group nor this effect.
    if (_spots)
      make<CBloomEffect>(fx, CoronasEffectName, CoronasEffectCaption, _container, next(), 0.5f, true);
    return tree;
  }

 private:
  std::uint32_t next() { return ++_id; }

  void scan(TEntity* entity) {
    // Goes depth first, each child before its own children, so spots appear in that order. The
    // container itself is not visited.
    for (TEntity* child : entity->getEnumerator()) {
      if (auto* part = dynamic_cast<TPart*>(child)) visit(part);
      scan(child);
    }
  }

  void visit(TPart* part) {
    // Stands before the light test because parts that are no lights can emit too.
    if (!_emission) _emission = HasEmission(part->getTexture());
    if (!part->getIsLight()) return;
    if (!_spots) {
      _spots =
          make<CLightGroup>(_lights.get(), SpotsGroupName, SpotsGroupCaption, _container, next(), 1.0f, true);
    }
    ILightProxy* const spot = make<CSpotLight>(_spots, part);
    if (part->getInsideSelection()) {
      // A spot is reported only when it is the sole selected one. The second clears the result,
      // and _selectionFound keeps a third from setting it again.
      _selected = _selectionFound ? nullptr : spot;
      _selectionFound = true;
    }
  }

  TEntityOwner* _container;
  std::uint32_t _id = 0;
  bool _emission = false;
  bool _selectionFound = false;
  IPtr<ILightGroup> _lights;
  ILightGroup* _spots = nullptr;  // held by the lights group
  IPtr<ILightProxy> _selected;
};

// Puts a node before its members, so a group directly precedes its contents in the flat list.
void Flatten(IList<ILightProxy>& into, ILightProxy* node) {
  into.add(node);
  for (const IPtr<ILightProxy>& member : node->getEnumerator()) Flatten(into, member.get());
}

}  // namespace

TLightTree buildLightTree(TEntityOwner* container) {
  return TLightTreeBuilder(container).build();
}

IPtr<IList<ILightProxy>> GetLightTree(TEntityOwner* container) {
  // Keeps the top nodes and drops the selected light; callers that need it use buildLightTree.
  return buildLightTree(container).tops;
}

IPtr<IList<ILightProxy>> FlattenLightTree(IList<ILightProxy>* tops) {
  IPtr<IList<ILightProxy>> nodes = make<CInterfaceList<ILightProxy>>();
  for (const IPtr<ILightProxy>& top : *tops) Flatten(*nodes, top.get());
  return nodes;
}

IPtr<ILightGroup> GetPartLightTree(TPart* part) {
  if (!part->getIsLight()) return nullptr;
  // The groups read the project's settings of the full tree's groups of the same names.
  TEntity* const project = part->getOwner();
  // The number 0 marks no place in a full tree, where numbering begins at 1. The spot's effective
  // values match those of the full tree, since there too its ancestors are just the spots group
  // and the lights group.
  IPtr<ILightGroup> lights =
      make<CLightGroup>(nullptr, LightsGroupName, LightsGroupCaption, project, 0, 1.0f, true);
  ILightGroup* const spots =
      make<CLightGroup>(lights.get(), SpotsGroupName, SpotsGroupCaption, project, 0, 1.0f, true);
  make<CSpotLight>(spots, part);
  // Returning the outer group is enough: it holds the spots group, which holds the spot.
  return lights;
}

bool HasEmission(ITexture* texture) {
  if (!texture) return false;
  const TSingleRGB emission = texture->getMaterial().miEmission;
  // One channel other than 0 is enough, so a purely blue emission counts.
  return emission.r != 0 || emission.g != 0 || emission.b != 0;
}

}  // namespace quorix
