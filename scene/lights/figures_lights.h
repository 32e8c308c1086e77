// The lighting of a project as a tree of light nodes, built on demand from the project and thrown
// away after use: an effects group (the renderer's screen effects) and a lights group holding the
// global lights (camera light, sun, and the emissive effect when some surface glows) and, when the
// project has lighting parts, a group of spot lights, one per lighting part.
//
// A node keeps no setting of its own: every setting is a key of its entity's property set (the
// project's for groups, global lights and effects, the lighting part's for its spot light), so
// settings are saved, copied and undone with the project, and two trees of one project see each
// other's changes at once. The lights panel, the renderer (every frame) and the plug-in light
// objects build trees.
//
// Ownership: a group holds its members counted, a member's parent is an uncounted back reference
// that the group clears when it goes. Callers hold the top nodes (or every node they use).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/raster/graphics_colors.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

class TPart;

// ---- Interfaces of the light tree ----------------------------------------------------------------

struct ILightProxy : virtual IInterface {
  static constexpr TGUID iid = "{A891B7F3-7CD9-4E84-96EE-D3BCECEB53C1}"_guid;
  // The members of a group in their order; exhausted at once for a node that is no group.
  virtual IPtr<IIterator<ILightProxy>> getEnumerator() = 0;
  // Nil for a top node, and once the parent went.
  virtual IPtr<ILightProxy> getParent() = 0;
  // The name is the key component of the node's settings; the caption is shown to the user.
  virtual std::string getName() = 0;
  virtual std::string getCaption() = 0;
  virtual std::uint32_t getId() = 0;
  // A value kept for the caller in the node alone; 0 when the node is made.
  virtual std::uint32_t getTag() = 0;
  virtual void setTag(std::uint32_t value) = 0;
  // View state of the node for its viewers; the model gives the bits no meaning.
  virtual std::uint32_t getFlags() = 0;
  virtual void setFlags(std::uint32_t value) = 0;
};

struct ILightGroup : virtual ILightProxy {
  static constexpr TGUID iid = "{59588361-21F8-4F7C-B83A-6D877A61A2FC}"_guid;
  // Appends the node to the members (counted).
  virtual void add(ILightProxy* node) = 0;
};

struct ILight : virtual ILightProxy {
  static constexpr TGUID iid = "{27D5D774-BAFE-4C29-92F0-B3125B07639E}"_guid;
  // The node's own setting; writing clamps to 0 .. 1.
  virtual float getIntensity() = 0;
  virtual void setIntensity(float value) = 0;
  virtual bool getUse() = 0;
  virtual void setUse(bool value) = 0;
  // The product of the intensities of the node and its light ancestors while all of them are in
  // use, else 0 and false. Renderers use these.
  virtual float getEffectiveIntensity() = 0;
  virtual bool getEffectiveUse() = 0;
};

struct IColoredLight : virtual ILight {
  static constexpr TGUID iid = "{46C223B6-4B6C-4E31-ACD6-E74708139967}"_guid;
  virtual TSingleRGB getColor() = 0;
  virtual void setColor(const TSingleRGB& value) = 0;
};

struct IEntityLight : virtual IColoredLight {
  static constexpr TGUID iid = "{DCF08FD9-216D-4C74-8265-F87FCB11FCCE}"_guid;
  // The lighting part; nil once it went away.
  virtual TEntity* getEntity() = 0;
};

// Angles in degrees.
struct ISpotLight : virtual IEntityLight {
  static constexpr TGUID iid = "{258CC317-3267-4842-8CF9-851279500DB7}"_guid;
  virtual std::int32_t getInnerAngle() = 0;
  virtual std::int32_t getOuterAngle() = 0;
  virtual void setInnerAngle(std::int32_t value) = 0;
  virtual void setOuterAngle(std::int32_t value) = 0;
};

// Angles in degrees.
struct ISunLight : virtual IColoredLight {
  static constexpr TGUID iid = "{AEC31C11-FB62-43C3-9968-1CFB5880C7E3}"_guid;
  virtual std::int32_t getAzimuth() = 0;
  virtual std::int32_t getElevation() = 0;
  virtual void setAzimuth(std::int32_t value) = 0;
  virtual void setElevation(std::int32_t value) = 0;
  // Both in one change of the entity.
  virtual void setDirection(std::int32_t azimuth, std::int32_t elevation) = 0;
};

// The kinds below only tell what a node is; renderers, the lights panel and the plug-in light
// objects select nodes by their identifiers.
struct ICameraLight : virtual IColoredLight {
  static constexpr TGUID iid = "{0801CDF2-73D7-4C9C-B80D-79E6E23FD21E}"_guid;
};
struct IEffect : virtual ILight {
  static constexpr TGUID iid = "{837DBB14-BA9B-451A-A963-FCE69B3A7A24}"_guid;
};
struct IReflectionEffect : virtual ILight {
  static constexpr TGUID iid = "{A8249992-C4B6-404C-A2F9-30937D009AF6}"_guid;
  // The name of the environment map.
  virtual std::string getEnvironment() = 0;
  virtual void setEnvironment(std::string_view value) = 0;
};
struct IEmissiveEffect : virtual ILight {
  static constexpr TGUID iid = "{4D58CCCA-95F4-47D7-9DC7-C726605A4AFD}"_guid;
};
struct IBloomEffect : virtual ILight {
  static constexpr TGUID iid = "{F43CD5F7-C01A-4A28-9A51-B31CF4D68A5F}"_guid;
};
struct IGlowEffect : virtual ILight {
  static constexpr TGUID iid = "{EC7261E7-09FC-410F-8F87-E3F13B06FEB6}"_guid;
};
struct INormalMapsEffect : virtual ILight {
  static constexpr TGUID iid = "{EEDC4214-C362-4386-B650-78B31981C007}"_guid;
};
struct ISSAOEffect : virtual ILight {
  static constexpr TGUID iid = "{E40CB7E1-3070-4E5B-8947-C118CEBEDB4D}"_guid;
};
struct IAAEffect : virtual ILight {
  static constexpr TGUID iid = "{6573AA32-D9D0-4E44-BE39-FD67AC4E0591}"_guid;
};

// ---- Settings ------------------------------------------------------------------------------------

// Every key of a node is its prefix, ".lighting." + name + ".", followed by the setting word; the
// flags key has "__" in front, which keeps it in undo snapshots and out of project files.
inline constexpr std::string_view LightingKeyPrefix = ".lighting.";
inline constexpr std::string_view LightUseKey = "use";
inline constexpr std::string_view LightIntensityKey = "intensity";
inline constexpr std::string_view LightColorKey = "color";
inline constexpr std::string_view LightInnerAngleKey = "innerAngle";
inline constexpr std::string_view LightOuterAngleKey = "outerAngle";
inline constexpr std::string_view LightAzimuthKey = "azimuth";
inline constexpr std::string_view LightElevationKey = "elevation";
inline constexpr std::string_view LightEnvironmentKey = "environment";
inline constexpr std::string_view LightFlagsKey = "flags";
inline constexpr std::string_view HiddenLightKeyMark = "__";

// The defaults of the settings a node does not set itself.
inline constexpr TSingleRGB DefaultLightColor{1, 1, 1};
// The default cone has its outer angle below its inner one, and the renderer reads the two the
// other way round; stored projects and the renderer rely on both, so they stay as they are.
inline constexpr std::int32_t DefaultSpotInnerAngle = 90;
inline constexpr std::int32_t DefaultSpotOuterAngle = 80;
inline constexpr std::int32_t DefaultSunAzimuth = 135;
inline constexpr std::int32_t DefaultSunElevation = 45;
inline constexpr float DefaultSpotIntensity = 0.75f;

// ---- The fixed tree: names and captions ------------------------------------------------------------

inline constexpr std::string_view EffectsGroupName = "effects";
inline constexpr std::string_view LightsGroupName = "lights";
inline constexpr std::string_view GlobalGroupName = "global";
inline constexpr std::string_view CameraLightName = "camera";
inline constexpr std::string_view SunLightName = "sun";
inline constexpr std::string_view SpotsGroupName = "spots";
inline constexpr std::string_view SpotLightName = "spotlight";
inline constexpr std::string_view EmissiveEffectName = "emissive";
// Spelled so in stored projects.
inline constexpr std::string_view AAEffectName = "antyaliasing";
inline constexpr std::string_view GlowEffectName = "glow";
inline constexpr std::string_view NormalMapsEffectName = "normalmaps";
inline constexpr std::string_view SSAOEffectName = "ssao";
inline constexpr std::string_view ReflectionsEffectName = "reflections";
inline constexpr std::string_view CoronasEffectName = "coronas";

inline constexpr std::string_view EffectsGroupCaption = "Эффекты";
inline constexpr std::string_view LightsGroupCaption = "Освещение";
inline constexpr std::string_view GlobalGroupCaption = "Общее";
inline constexpr std::string_view CameraLightCaption = "Окружающий";
inline constexpr std::string_view SunLightCaption = "Солнечный";
inline constexpr std::string_view SpotsGroupCaption = "Галогены";
inline constexpr std::string_view SpotLightCaption = "Галоген";
inline constexpr std::string_view EmissiveEffectCaption = "Свечение (emissive)";
inline constexpr std::string_view AAEffectCaption = "Сглаживание";
inline constexpr std::string_view GlowEffectCaption = "Отблеск";
inline constexpr std::string_view NormalMapsEffectCaption = "Рельефность";
inline constexpr std::string_view SSAOEffectCaption = "Глобальное затенение";
inline constexpr std::string_view ReflectionsEffectCaption = "Отражение";
inline constexpr std::string_view CoronasEffectCaption = "Венец";

// ---- Node classes --------------------------------------------------------------------------------

// Adds the interfaces to the interface table of Base as virtual bases (Implements makes them plain
// ones), so that a class can implement a child interface over the parent its base implements.
template <class Base, Interface... Intfs>
class TLightFaces : public Base, public virtual Intfs... {
 public:
  using Base::Base;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return (AnswerFace<Intfs>(this, iid, obj) || ...) || Base::getInterface(iid, obj);
  }
};

// A node: name, caption, id and tag, and the entity whose property set holds its settings. The
// entity is not counted: the node guards it and forgets it when it goes (its settings then read
// the defaults and writes are lost).
class CLightProxy : public TLightFaces<TSafeInterfacedObject, IEntityEvents, ILightProxy> {
 public:
  ~CLightProxy() override;

  IPtr<IIterator<ILightProxy>> getEnumerator() override;
  IPtr<ILightProxy> getParent() override { return _parent; }
  std::string getName() override { return _name; }
  std::string getCaption() override { return _caption; }
  std::uint32_t getId() override { return _id; }
  std::uint32_t getTag() override { return _tag; }
  void setTag(std::uint32_t value) override { _tag = value; }
  std::uint32_t getFlags() override;
  void setFlags(std::uint32_t value) override;

  void entityDetached(TEntity* entity) override;

  // ".lighting." + name + ".".
  virtual std::string getPrefix();

  // Appends itself to the parent's members when there is a parent.
  CLightProxy(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity,
              std::uint32_t id);

 protected:
  void setEntity(TEntity* entity);
  TEntity* entity() const noexcept { return _entity; }
  // The entity's property set, or an empty one that belongs to nothing.
  IPtr<IPropertySet> getProperties();
  std::string key(std::string_view setting) { return getPrefix().append(setting); }

 private:
  friend class TLightMembers;

  ILightProxy* _parent;
  std::string _name;
  std::string _caption;
  TEntity* _entity = nullptr;
  std::uint32_t _id;
  std::uint32_t _tag = 0;
};

// The members of a group: counted, in the order added; each member's parent reference is cleared
// when the group goes.
class TLightMembers {
 public:
  TLightMembers();
  ~TLightMembers();
  TLightMembers(const TLightMembers&) = delete;
  TLightMembers& operator=(const TLightMembers&) = delete;

  void add(ILightProxy* node) { _lights->add(node); }
  IPtr<IIterator<ILightProxy>> getEnumerator() { return _lights->getEnumerator(); }

 private:
  IPtr<IList<ILightProxy>> _lights;
};

// A group without settings of its own (the effects group).
class CBaseLightGroup final : public TLightFaces<CLightProxy, ILightGroup> {
 public:
  CBaseLightGroup(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity,
                  std::uint32_t id);

  IPtr<IIterator<ILightProxy>> getEnumerator() override { return _lights.getEnumerator(); }
  void add(ILightProxy* node) override { _lights.add(node); }

 private:
  TLightMembers _lights;
};

// A node with use and intensity, and their defaults.
class CBaseLight : public TLightFaces<CLightProxy, ILight> {
 public:
  float getIntensity() override;
  void setIntensity(float value) override;
  bool getUse() override;
  void setUse(bool value) override;
  float getEffectiveIntensity() override;
  bool getEffectiveUse() override;

  CBaseLight(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity,
             std::uint32_t id, float defaultIntensity, bool defaultOn);

 private:
  float _intensity;
  bool _on;
};

// A group that is a light itself: switching it off or dimming it acts on every light below.
class CLightGroup final : public TLightFaces<CBaseLight, ILightGroup> {
 public:
  CLightGroup(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity,
              std::uint32_t id, float defaultIntensity, bool defaultOn);

  IPtr<IIterator<ILightProxy>> getEnumerator() override { return _lights.getEnumerator(); }
  void add(ILightProxy* node) override { _lights.add(node); }

 private:
  TLightMembers _lights;
};

class CColoredLight : public TLightFaces<CBaseLight, IColoredLight> {
 public:
  TSingleRGB getColor() override;
  void setColor(const TSingleRGB& value) override;

  using TLightFaces::TLightFaces;
};

class CEntityLight : public TLightFaces<CColoredLight, IEntityLight> {
 public:
  TEntity* getEntity() override { return entity(); }

  // Its id is the entity's identity, so that a rebuilt tree gives the same light the same id.
  CEntityLight(ILightGroup* parent, std::string_view name, std::string_view caption, TEntity* entity);
};

// The spot light of a lighting part, kept in the part's own property set.
class CSpotLight final : public TLightFaces<CEntityLight, ISpotLight> {
 public:
  CSpotLight(ILightGroup* parent, TEntity* part);

  std::int32_t getInnerAngle() override;
  std::int32_t getOuterAngle() override;
  void setInnerAngle(std::int32_t value) override;
  void setOuterAngle(std::int32_t value) override;
};

class CGlobalLight : public CColoredLight {
 public:
  using CColoredLight::CColoredLight;
};

class CSunLight final : public TLightFaces<CGlobalLight, ISunLight> {
 public:
  using TLightFaces::TLightFaces;

  std::int32_t getAzimuth() override;
  std::int32_t getElevation() override;
  void setAzimuth(std::int32_t value) override;
  void setElevation(std::int32_t value) override;
  void setDirection(std::int32_t azimuth, std::int32_t elevation) override;
};

class CCameraLight final : public TLightFaces<CGlobalLight, ICameraLight> {
 public:
  using TLightFaces::TLightFaces;
};

class CEffect : public TLightFaces<CBaseLight, IEffect> {
 public:
  using TLightFaces::TLightFaces;
};

class CEmissiveEffect final : public TLightFaces<CEffect, IEmissiveEffect> {
 public:
  using TLightFaces::TLightFaces;
};
class CBloomEffect final : public TLightFaces<CEffect, IBloomEffect> {
 public:
  using TLightFaces::TLightFaces;
};
class CGlowEffect final : public TLightFaces<CEffect, IGlowEffect> {
 public:
  using TLightFaces::TLightFaces;
};
class CNormalMapsEffect final : public TLightFaces<CEffect, INormalMapsEffect> {
 public:
  using TLightFaces::TLightFaces;
};
class CSSAOEffect final : public TLightFaces<CEffect, ISSAOEffect> {
 public:
  using TLightFaces::TLightFaces;
};

// Its use is the main window's anti-aliasing switch, not a setting of the project: false and
// unchangeable while there is no main window.
class CAAEffect final : public TLightFaces<CEffect, IAAEffect> {
 public:
  using TLightFaces::TLightFaces;

  bool getUse() override;
  void setUse(bool value) override;
};

// Its use is the main window's reflections switch, as for anti-aliasing.
class CReflectionEffect final : public TLightFaces<CEffect, IReflectionEffect> {
 public:
  using TLightFaces::TLightFaces;

  bool getUse() override;
  void setUse(bool value) override;
  std::string getEnvironment() override;
  void setEnvironment(std::string_view value) override;
};

// ---- Building ------------------------------------------------------------------------------------

struct TLightTree {
  // The effects group and the lights group, in that order.
  IPtr<IList<ILightProxy>> tops;
  // The spot light of the only lighting part inside the selection; nil for none or several.
  IPtr<ILightProxy> selected;
};

// The whole tree of a project, from its room, its entity tree and the selection.
TLightTree buildLightTree(TEntityOwner* container);
IPtr<IList<ILightProxy>> GetLightTree(TEntityOwner* container);
// Every node: each top followed by its descendants, depth first, each node before its members.
IPtr<IList<ILightProxy>> FlattenLightTree(IList<ILightProxy>* tops);
// The lights group of one lighting part (with the spots group and the part's spot light under it),
// reading the project's group settings; nil when the part is not a lighting part.
IPtr<ILightGroup> GetPartLightTree(TPart* part);
// Whether the texture makes its surface glow: its emission colour is not black.
bool HasEmission(ITexture* texture);

}  // namespace quorix
