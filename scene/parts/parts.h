// Parts: the pieces of furniture of a scene. TPart carries what every part has (its material and
// texture placement, the cut-list and use-list data, the mirror and light flags, the sizes used in
// reports with their tag rules) and stores it. TFreeBase places a part by a free 4 x 4 matrix, keeps
// its box cached and gives plug-ins their view of it (INPart). TDiagonalBase takes the box and the
// zones of a part from the part's own tessellated geometry.
//
// Coordinates are model units, 10 000 to the metre; the plug-in view speaks metres.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/measure.h"
#include "core/base/update.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "scene/materials/papi_math_texture_matrix.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

class TPart;
class TFreeBase;

// How the grain direction of a part's material is chosen.
enum TMaterialRotation : std::uint8_t { mr_auto, mr_normal, mr_rotated };

// Property keys of the part flags.
inline constexpr std::string_view MaterialMirrorKey = ".material.mirror";
inline constexpr std::string_view SpotlightKey = ".lighting.spotlight";

// The class reference of the part classes, with their class-level operations.
class TPartClass : public TStreamableClass {
 public:
  using TStreamableClass::TStreamableClass;

  // A new part at a point against a face of a box; the base ignores both.
  virtual TPart* createAt(double X, double Y, double Z, TFace face) const;
  // The class to use in place of this one.
  virtual const TPartClass& getReplacementClass() const { return *this; }
};

// ---- The plug-in view ---------------------------------------------------------------------------

struct INPart : virtual INEntity {
  static constexpr TGUID iid = "{809B323B-B442-4875-B677-86EFC3CCE379}"_guid;
  virtual std::uint32_t getMaterialFlags() = 0;
  virtual IPtr<INMaterial> getNMaterial() = 0;
  virtual IPtr<INTexture> getNTexture() = 0;
  virtual float4x4 getTextureMatrix() = 0;
  // In metres.
  virtual float4x4 getMatrix() = 0;
  virtual IPtr<INGeometry> getNGeometry() = 0;
  virtual IPtr<IInterface> getNLight() = 0;
  virtual void setTextureMatrix(const float4x4& value) = 0;
  virtual void setMatrix(const float4x4& value) = 0;
  virtual TTextureAlignments getTextureAlignments() = 0;
  virtual void setTextureAlignments(const TTextureAlignments& value) = 0;
  virtual bool getTransparent() = 0;
  virtual bool getIsMirror() = 0;
  virtual bool getIsLight() = 0;
  virtual void setTransparent(bool value) = 0;
  virtual void setIsMirror(bool value) = 0;
  virtual void setIsLight(bool value) = 0;
};

// A board.
struct INFlat : virtual INPart {
  static constexpr TGUID iid = "{C9D7F935-A8CD-4990-B627-AA0ED80C78D2}"_guid;
};

// What the renderer answers about a part: the flags of its render material, that material and its
// texture for plug-ins, and its cached geometry as a plug-in geometry. The renderer installs it at
// start-up; until then a part has no render material (flags 0, nil).
struct TPartRenderer {
  std::uint32_t (*materialFlags)(TPart* part) = nullptr;
  IPtr<INMaterial> (*nMaterial)(TPart* part) = nullptr;
  IPtr<INTexture> (*nTexture)(TPart* part) = nullptr;
  IPtr<INGeometry> (*nGeometry)(TFreeBase* part, TNGeometryOrientation orientation) = nullptr;
};
extern TPartRenderer PartRenderer;

// The spot-light view of a part that is a light; installed by the light objects, nil until then.
using TPartLightOf = IPtr<IInterface> (*)(TFreeBase* part);
extern TPartLightOf PartLightFactory;

// The face of INPart (I) or one of its descendants that a free part shows plug-ins; its counting
// and queries are the part's.
template <class I>
class TPartFace final : public virtual I, public TEntityView {
 public:
  explicit TPartFace(TFreeBase& part);
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  std::uint32_t getMaterialFlags() override;
  IPtr<INMaterial> getNMaterial() override;
  IPtr<INTexture> getNTexture() override;
  float4x4 getTextureMatrix() override;
  float4x4 getMatrix() override;
  IPtr<INGeometry> getNGeometry() override;
  IPtr<IInterface> getNLight() override;
  void setTextureMatrix(const float4x4& value) override;
  void setMatrix(const float4x4& value) override;
  TTextureAlignments getTextureAlignments() override;
  void setTextureAlignments(const TTextureAlignments& value) override;
  bool getTransparent() override;
  bool getIsMirror() override;
  bool getIsLight() override;
  void setTransparent(bool value) override;
  void setIsMirror(bool value) override;
  void setIsLight(bool value) override;

 private:
  TFreeBase& _part;
};

// ---- TPart --------------------------------------------------------------------------------------

class TPart : public Implements<TEntity, IChangeEvents> {
 public:
  using TMeta = TPartClass;

  // Holds the built-in default texture.
  TPart();

  const TPartClass& getPartClass() const { return static_cast<const TPartClass&>(getClass()); }

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  // A change of the texture it is connected to.
  void changed(IInterface* sender, std::uint32_t flags) override;
  using TEntity::changed;

  void resourceChanged(IInterface* resource) override;
  // Length and width swapped when the material runs across.
  void getSizes(double& length, double& width, double& depth) override;
  // The base sizes with the report-size tags applied; EZeroDivide for a bind whose divisor is 0.
  void computeSizes(double& length, double& width, double& depth) override;
  void mirror(const TBox& MBox) override;
  void noteModified() override;

  // The entity's sizes from its box; boards and meshes measure themselves.
  virtual void getBaseSizes(double& length, double& width, double& depth);

  // Lets the renderer build the geometry again.
  void drop_cached_geometry();

  // 0 or 1: whether the material's length runs along the part's width.
  int effectiveRotation();

  // ---- Properties --------------------------------------------------------------------------

  std::string getMaterialName() const { return ReadUtf8Field(_materialName); }
  void setMaterialName(std::string_view name);
  ITexture* getTexture() const noexcept { return _texture.get(); }
  // Nil for the built-in default and error textures.
  ITexture* getLightTexture() const noexcept;
  std::int32_t getOldMatRot() const noexcept { return _matRot; }
  void setOldMatRot(std::int32_t value) noexcept {
    if (_matRot == value) return;
    _matRot = value;
    noteStoredChange();
  }
  bool getFlip() const noexcept { return _flip; }
  void setFlip(bool value) noexcept {
    if (_flip == value) return;
    _flip = value;
    noteStoredChange();
  }
  bool getIsTransparent() const noexcept { return _isTransparent; }
  void setIsTransparent(bool value) noexcept {
    _isTransparent = value;
    noteStoredChange();
  }
  bool getIsMirror();
  void setIsMirror(bool value);
  bool getIsLight();
  void setIsLight(bool value);
  bool getCutList() const noexcept { return _cutList; }
  void setCutList(bool value);
  std::int32_t getCutLengthO();
  void setCutLengthO(std::int32_t value);
  std::int32_t getCutWidthO();
  void setCutWidthO(std::int32_t value);
  bool getUseList() const noexcept { return _useList; }
  void setUseList(bool value);
  TMeasure getUseMeasure() const noexcept { return _useMeasure; }
  void setUseMeasure(TMeasure value);
  const float4x4& getTxtMatrix() const noexcept { return _txtMatrix; }
  void setTxtMatrix(const float4x4& value) noexcept {
    _txtMatrix = value;
    noteStoredChange();
  }
  TMaterialRotation getNMatRot() const noexcept { return _n_mat_rot; }
  void setNMatRot(TMaterialRotation value) noexcept {
    _n_mat_rot = value;
    noteStoredChange();
  }
  const TBox& getObsoleteBounds() const noexcept { return __obsolete_bounds__; }

 protected:
  ~TPart() override;

  // Resolves the name, installs its texture and marks the project modified when the cache
  // normalised the name.
  void applyMaterialName(std::string_view name);

  TBox _box;

 private:
  void installTexture(IPtr<ITexture> texture);
  void setCutVeneer(int index, std::int32_t value);
  bool getFlag(std::string_view key);
  void setFlag(std::string_view key, bool value);
  // The report size k of the part, found through the tags of the part and its groups.
  double lookup(double v, int k);

  TRawString _materialName;
  IPtr<ITexture> _texture;
  std::int32_t _matRot = 0;
  bool _flip = false;
  bool _isTransparent = false;
  float4x4 _txtMatrix;
  TMaterialRotation _n_mat_rot = mr_auto;
  TBox __obsolete_bounds__;
  TBox __obsolete_minmax__ = DefaultEntityBox;
  bool _cutList = true;
  std::int32_t _cutVeneer[2] = {0, 0};
  bool _useList = false;
  TMeasure _useMeasure = maCount;
};

// ---- TFreeBase ----------------------------------------------------------------------------------

// A part set up as a light, or an entity whose name begins with "LIGHT" (in that case only); false
// for none.
bool IsLightEntity(TEntity* entity);

class TFreeBase : public TPart {
 public:
  TFreeBase();

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  TBox getBox() override;
  void fitToBox(const TBox& box) override;
  void rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ) override;
  TBox getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) override;
  void moveBy(double dx, double dy, double dz) override;
  void mirror(const TBox& MBox) override;
  TMatrix_4x4 getBoxMatrix() override { return _matrix; }
  void noteModified() override;
  INEntity* getNEntity() noexcept override { return &_npart; }

  // The box in the part's own space.
  virtual TBox getGeometryBox();
  // The orientation of a part that serves as a light.
  virtual TMatrix_4x4 getLightMtx(double Scale) = 0;

  const TMatrix_4x4& getMatrix() const noexcept { return _matrix; }
  // Leaves the box as it was: callers use the placement operations.
  void setMatrix(const TMatrix_4x4& value) noexcept {
    _matrix = value;
    noteStoredChange();
  }
  void invalidateBox() noexcept { _box_valid = false; }
  // -1 for a mirrored part, else 1.
  double mirrorFix() const noexcept { return getMirrored() ? -1 : 1; }
  bool getCcw() const noexcept { return !(mirrorFix() > 0); }
  const TTextureAlignments& getTextureAlignments() const noexcept { return _texture_alignments; }
  void setTextureAlignments(const TTextureAlignments& value) noexcept {
    _texture_alignments = value;
    noteStoredChange();
  }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

  bool _box_valid = false;
  TMatrix_4x4 _matrix;
  TTextureAlignments _texture_alignments;

 private:
  TPartFace<INPart> _npart{*this};
};

// ---- TDiagonalBase ------------------------------------------------------------------------------

// What getGeometry gives: the two vertex rings with their crease flags, the texture axes and sizes
// and two reference corners of the placed part. Outputs a part does not compute keep their values.
struct TPartGeometry {
  TVector4Array TopVertices;
  TVector4Array BottomVertices;
  TBooleanArray PrevUnConforms;
  TBooleanArray NextUnConforms;
  TMatrix_4x4 Tm;
  double Tx = 0;
  double Ty = 0;
  double Tz = 0;
  TVector_4 Tp;
  TVector_4 Tb;
};

class TDiagonalBase : public TFreeBase {
 public:
  // The box of the finest geometry under the matrix; all zero when there is no vertex.
  TBox getTransformedBox(const TMatrix_4x4& matrix) override;
  void fitToBox(const TBox& box) override;
  // One zone over the whole box when the part is turned off the right angles about another axis.
  void getZones(TAxis axis, CZoneList& zoneList) override;

  // The rings at the level of detail, scaled and placed by M; Magic refreshes what the part
  // measures of itself. Returns the vertex count of each ring.
  virtual std::int32_t getGeometry(double LOD, double Scale, TPartGeometry& geometry, const TMatrix_4x4& M,
                                   bool Magic) = 0;
};

// ---- Material data over the plug-in view --------------------------------------------------------

// The placement and flags of a part into the record; the size from the texture given, else the
// part's own.
void ReadMaterialData(TMaterialData& data, INPart* part, ITexture* texture);
void ApplyMaterialData(const TMaterialData& data, INPart* part);
void ResetMaterialData(TMaterialData& data, INPart* part);

// m followed by the turn by the angles about the centre undone (z, then x, then y, negated).
TMatrix_4x4 UnrotatedAbout(TMatrix_4x4 m, double cX, double cY, double cZ, double aX, double aY, double aZ);

// Reads a byte that holds a value of an enumeration of count values; any other is a damaged
// stream (EReadError).
std::uint8_t ReadEnumByte(IClassReader& reader, std::uint8_t count);

}  // namespace quorix
