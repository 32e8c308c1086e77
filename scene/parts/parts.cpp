/*
 * Gives placed parts their material, report sizes, placement matrix and stored form, and shows
 * them to plug-ins. A placement operation changes the matrix, marks the cached box stale and then
 * passes to its base class; the next getBox measures the part again. A material change resolves a
 * name to a texture, moves the event connection to it and drops the cached geometry. Reading and
 * writing walk the same fields in the same order behind version gates, so an edit to one side
 * needs its match on the other. Legacy rotation, flip and cut values are converted to and from the
 * texture matrix on the way.
 */
#include "scene/parts/parts.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/base/events.h"
#include "core/base/rtl_math.h"
#include "core/stream/versions.h"
#include "scene/entities/entity_tags.h"
#include "scene/entities/figures_zones.h"
#include "scene/shapes/borg.h"

namespace quorix {

TPartRenderer PartRenderer;
TPartLightOf PartLightFactory = nullptr;

namespace {

bool ReadBool(IClassReader& reader) {
  return reader.readByte() != 0;
}

void WriteBool(IClassWriter& writer, bool value) {
  writer.writeByte(value ? 1 : 0);
}

// A rotation in radians as whole quarter turns, rounded half to even, mod 4; 0 for a rotation that
// is not finite (a damaged file's matrix).
std::int32_t QuarterTurns(double radians) {
  // 270 degrees gives 3, and 450 degrees is 5 turns, which fmod brings to 1. The fmod of an
  // infinity is NaN, so the one finite test below covers both before the cast, which has no
  // defined result for them.
  const double turns = std::fmod(std::nearbyint(radians * 180 / std::numbers::pi / 90), 4);
  return std::isfinite(turns) ? static_cast<std::int32_t>(turns) : 0;
}

// The texture-coordinate matrix of the legacy rotation and flip.
float4x4 LegacyTextureMatrix(std::int32_t matRot, bool flip) {
  TTextureMatrix tm = MakeTextureMatrix(flip, matRot * std::numbers::pi / 2);
  return TextureMatrixToMatrix(tm);
}

// A property-set Boolean: a number is true when not zero; "true" and "false" in any case.
bool ParsePropertyBoolean(const std::string& text) {
  std::string folded;
  // Folds ASCII letters only, so the result does not depend on the locale.
  for (char c : text) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (folded == "true") return true;
  if (folded == "false" || folded.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(folded.c_str(), &end);
  // The number must fill the rest of the text: "-1" and "0.5" are true, "0.0" is false, and "1x"
  // is false because strtod stops at the x.
  if (end == folded.c_str() || *end != '\0') return false;
  return value != 0;
}

// Index 0 is length, 1 is width and 2 is depth in these three tables, in SizeOf and in
// computeSizes; the orders must stay equal.
constexpr std::string_view LookupTags[3] = {"{LengthLookup}", "{WidthLookup}", "{DepthLookup}"};
constexpr std::string_view SizeTags[3] = {"{LengthTag}", "{WidthTag}", "{DepthTag}"};
constexpr std::string_view BindPrefixes[3] = {"{LengthBind:", "{WidthBind:", "{DepthBind:"};

double SizeOf(TEntity* entity, int k) {
  double sizes[3] = {0, 0, 0};
  entity->computeSizes(sizes[0], sizes[1], sizes[2]);
  return sizes[k];
}

// The entity's parent, or nullptr at the project or the top of the tree.
TEntity* Up(TEntity* entity) {
  TGroup* parent = entity->getParent();
  if (!parent || dynamic_cast<TEntityOwner*>(parent)) return nullptr;
  return parent;
}

}  // namespace

std::uint8_t ReadEnumByte(IClassReader& reader, std::uint8_t count) {
  const std::uint8_t value = reader.readByte();
  if (value >= count) throw EReadError();
  return value;
}

// The cast is unchecked, so a TPartClass may only describe classes derived from TPart.
TPart* TPartClass::createAt(double, double, double, TFace) const {
  return static_cast<TPart*>(create());
}

// ---- The plug-in view ---------------------------------------------------------------------------

template <class I>
TPartFace<I>::TPartFace(TFreeBase& part) : TEntityView(part), _part(part) {}
template <class I>
HRESULT TPartFace<I>::QueryInterface(const TGUID& iid, void** obj) {
  return _part.QueryInterface(iid, obj);
}
template <class I>
std::int32_t TPartFace<I>::_AddRef() {
  return _part._AddRef();
}
template <class I>
std::int32_t TPartFace<I>::_Release() {
  return _part._Release();
}

template <class I>
std::uint32_t TPartFace<I>::getMaterialFlags() {
  const std::uint32_t flags = PartRenderer.materialFlags ? PartRenderer.materialFlags(&_part) : 0;
  // Bits 0 and 1 stay, and bit 2 moves to bit 3 to leave bit 2 free for the light flag. Flags 5
  // become 1 + 8 = 9, or 13 for a light.
  std::uint32_t packed = (flags & 3u) | ((flags & 4u) << 1);
  if (_part.getIsLight()) packed |= 4u;
  return packed;
}
template <class I>
IPtr<INMaterial> TPartFace<I>::getNMaterial() {
  return PartRenderer.nMaterial ? PartRenderer.nMaterial(&_part) : nullptr;
}
template <class I>
IPtr<INTexture> TPartFace<I>::getNTexture() {
  return PartRenderer.nTexture ? PartRenderer.nTexture(&_part) : nullptr;
}
template <class I>
float4x4 TPartFace<I>::getTextureMatrix() {
  return _part.getTxtMatrix();
}
template <class I>
float4x4 TPartFace<I>::getMatrix() {
  float4x4 m = _part.getMatrix();
  // The inverse of the scaling in setMatrix; the two must use the same factor, or a plug-in that
  // writes back what it read would resize the part.
  return ScaleFloat4x4Uniform(m, 1 / ModelUnitsPerViewUnit);
}
template <class I>
IPtr<INGeometry> TPartFace<I>::getNGeometry() {
  if (!PartRenderer.nGeometry) return nullptr;
  // Mirroring reverses the winding of the faces, so a mirrored part asks for the opposite
  // orientation.
  return PartRenderer.nGeometry(&_part, _part.getCcw() ? orientation_ccw : orientation_cw);
}
template <class I>
IPtr<IInterface> TPartFace<I>::getNLight() {
  return PartLightFactory && _part.getIsLight() ? PartLightFactory(&_part) : nullptr;
}
template <class I>
void TPartFace<I>::setTextureMatrix(const float4x4& value) {
  _part.setTxtMatrix(value);
}
template <class I>
void TPartFace<I>::setMatrix(const float4x4& value) {
  TMatrix_4x4 m{value};
  ScaleFloat4x4Uniform(m, ModelUnitsPerViewUnit);
  _part.setMatrix(m);
  // The part's own setMatrix leaves the cached box alone, so it has to be marked stale here.
  _part.invalidateBox();
}
template <class I>
TTextureAlignments TPartFace<I>::getTextureAlignments() {
  return _part.getTextureAlignments();
}
template <class I>
void TPartFace<I>::setTextureAlignments(const TTextureAlignments& value) {
  _part.setTextureAlignments(value);
}
template <class I>
bool TPartFace<I>::getTransparent() {
  return _part.getIsTransparent();
}
template <class I>
bool TPartFace<I>::getIsMirror() {
  return _part.getIsMirror();
}
template <class I>
bool TPartFace<I>::getIsLight() {
  return _part.getIsLight();
}
template <class I>
void TPartFace<I>::setTransparent(bool value) {
  _part.setIsTransparent(value);
}
template <class I>
void TPartFace<I>::setIsMirror(bool value) {
  _part.setIsMirror(value);
}
template <class I>
void TPartFace<I>::setIsLight(bool value) {
  _part.setIsLight(value);
}

// The member templates are defined in this source file, so other files can link only to the
// instantiations made here. A face for another interface needs its own line.
template class TPartFace<INPart>;
template class TPartFace<INFlat>;

// ---- TPart --------------------------------------------------------------------------------------

TPart::TPart() {
  // From here on, a texture held in _texture is also connected to this part; installTexture keeps
  // the two in step and the destructor ends the connection.
  MakeIdentityFloat4x4(_txtMatrix);
  _texture = DefaultTexture;
  if (_texture) ConnectEvents(_texture.get(), static_cast<IChangeEvents*>(this), "texture -> part");
}

TPart::~TPart() {
  // The texture can be shared and outlive the part, so it must not keep an event target that is
  // gone.
  if (_texture) DisconnectEvents(_texture.get(), static_cast<IChangeEvents*>(this));
}

void TPart::changed(IInterface* sender, std::uint32_t) {
  resourceChanged(sender);
}

void TPart::resourceChanged(IInterface* resource) {
  // Asks the resource for ITexture first, so that the same kind of pointer is compared whatever
  // interface the sender came in as. The test of _texture keeps a null texture from matching a
  // resource that is no texture.
  if (_texture && query<ITexture>(resource).get() == _texture.get()) drop_cached_geometry();
  TEntity::resourceChanged(resource);
}

void TPart::drop_cached_geometry() {
  // A part that does not hold geometry gives no holder, and the call then does nothing.
  if (IPtr<IGeometryHolder> holder = query<IGeometryHolder>(static_cast<TEntity*>(this)))
    holder->setGeometry(nullptr);
}

void TPart::setMaterialName(std::string_view name) {
  // Only this setter skips an equal name. read calls applyMaterialName directly, so a loaded part
  // resolves its texture even when the name is the one it already has.
  if (name == getMaterialName()) return;
  applyMaterialName(name);
}

void TPart::applyMaterialName(std::string_view given) {
  std::string name(given);
  // The lookup may rewrite name, so the stored name is taken after it, and given stays at hand for
  // the comparison below.
  IPtr<ITexture> texture = ResolveTextureName(name, DefaultTexture.get());
  _materialName = TRawString::utf8(name);
  // Noted before the texture is installed, because installTexture returns early when two names
  // lead to the same texture.
  noteStoredChange();
  installTexture(std::move(texture));
  // A normalised name differs from what the caller or the file supplied, so the project needs
  // saving. A part without an owner has no undo buffer to mark.
  if (name != given && getOwner()) {
    if (IUndoBuffer* undo = getOwner()->getUndoBuffer()) undo->setModified(true);
  }
}

void TPart::installTexture(IPtr<ITexture> texture) {
  // With the same texture nothing below runs, so a transparency set by hand is not overwritten by
  // the material's glass setting.
  if (texture.get() == _texture.get()) return;
  auto* target = static_cast<IChangeEvents*>(this);
  // The old texture is disconnected while _texture still holds it; the assignment below may
  // release the last reference.
  if (_texture) DisconnectEvents(_texture.get(), target);
  if (texture) ConnectEvents(texture.get(), target, "texture -> part");
  _texture = std::move(texture);
  ApplyTextureGlass(_isTransparent, _texture.get());
  drop_cached_geometry();
  changed(true, true);
}

ITexture* TPart::getLightTexture() const noexcept {
  ITexture* texture = _texture.get();
  if (texture == DefaultTexture.get() || texture == ErrorTexture.get()) return nullptr;
  return texture;
}

bool TPart::getFlag(std::string_view key) {
  return ParsePropertyBoolean(getProperties()->getValue(key));
}

void TPart::setFlag(std::string_view key, bool value) {
  // Compares parsed values, so a flag stored as "true" is not rewritten when it is set to true
  // again. The "-1" and "0" written below read back as true and false.
  if (getFlag(key) == value) return;
  getProperties()->setValue(key, value ? "-1" : "0");
  changed(true, true);
}

bool TPart::getIsMirror() {
  return getFlag(MaterialMirrorKey);
}
void TPart::setIsMirror(bool value) {
  setFlag(MaterialMirrorKey, value);
}
bool TPart::getIsLight() {
  return getFlag(SpotlightKey);
}
void TPart::setIsLight(bool value) {
  setFlag(SpotlightKey, value);
}

bool IsLightEntity(TEntity* entity) {
  if (!entity) return false;
  auto* part = dynamic_cast<TPart*>(entity);
  return (part && part->getIsLight()) || entity->getName().starts_with(LightNamePrefix);
}

void TPart::setCutList(bool value) {
  if (_cutList == value) return;
  _cutList = value;
  changed(true, false);
}

void TPart::setUseList(bool value) {
  if (_useList == value) return;
  _useList = value;
  changed(true, false);
}

void TPart::setUseMeasure(TMeasure value) {
  if (_useMeasure == value) return;
  _useMeasure = value;
  changed(true, false);
}

// An explicit setting wins; mr_auto takes the direction from the texture matrix, where 180 degrees
// is 2 turns and gives 0, and 270 degrees is 3 turns and gives 1. The cut values and getSizes both
// follow this result, so a change of the texture matrix can swap what they report.
int TPart::effectiveRotation() {
  switch (_n_mat_rot) {
    case mr_normal:
      return 0;
    case mr_rotated:
      return 1;
    case mr_auto:
      break;
  }
  try {
    return QuarterTurns(MatrixToTextureMatrix(_txtMatrix)._rotation) % 2;
  } catch (const EZeroDivide&) {
    // A texture matrix without extent has no direction: the material runs along.
    return 0;
  }
}

// The index must be 0 or 1; it is not checked.
void TPart::setCutVeneer(int index, std::int32_t value) {
  if (_cutVeneer[index] == value) return;
  _cutVeneer[index] = value;
  changed(true, false);
}

std::int32_t TPart::getCutLengthO() {
  // The two slots belong to the part's own sides, while length and width here follow the material.
  // With rotation 0 the length is slot 0; with rotation 1 it is slot 1, and the ^ 1 in the width
  // accessors picks the other. Turning the material therefore moves no stored data.
  return _cutVeneer[effectiveRotation()];
}
void TPart::setCutLengthO(std::int32_t value) {
  setCutVeneer(effectiveRotation(), value);
}
std::int32_t TPart::getCutWidthO() {
  return _cutVeneer[effectiveRotation() ^ 1];
}
void TPart::setCutWidthO(std::int32_t value) {
  setCutVeneer(effectiveRotation() ^ 1, value);
}

void TPart::getSizes(double& length, double& width, double& depth) {
  TEntity::getSizes(length, width, depth);
  if (effectiveRotation() == 1) std::swap(length, width);
}

void TPart::getBaseSizes(double& length, double& width, double& depth) {
  // The qualified call avoids virtual dispatch, which would come back to TPart::computeSizes and
  // never end.
  TEntity::computeSizes(length, width, depth);
}

void TPart::computeSizes(double& length, double& width, double& depth) {
  getBaseSizes(length, width, depth);
  const std::string tags = NormalizeSizeTagText(getExtras());
  double* sizes[3] = {&length, &width, &depth};
  for (int k = 0; k < 3; ++k) {
    // Each tagged size is replaced on its own, starting from the untagged base size; the other
    // sizes stay as measured.
    if (TextHasTag(LookupTags[k], tags)) *sizes[k] = lookup(*sizes[k], k);
  }
}

// Finds the nearest entity with the size tag, from the part upwards, then from there the nearest
// one with a bind pair a, b. The result is (s + a) / b less the amount by which the reference
// exceeds the part. With v = 700, a reference of 800 and a bind entity of 2000 with a = 100 and b
// = 3, that is 2100 / 3 - 100 = 600. Without a reference or a bind, v comes back unchanged.
double TPart::lookup(double v, int k) {
  TEntity* reference = this;
  while (reference && !TextHasTag(SizeTags[k], NormalizeSizeTagText(reference->getExtras())))
    reference = Up(reference);
  if (!reference) return v;
  // For the part itself v is used, because SizeOf would call computeSizes, which calls lookup
  // again without end.
  const long double q = reference == this ? v : SizeOf(reference, k);

  const std::string prefix = NormalizeSizeTagText(BindPrefixes[k]);
  for (TEntity* bind = reference; bind; bind = Up(bind)) {
    long double a = 0, b = 0;
    if (!ParseTagPair(prefix, NormalizeSizeTagText(bind->getExtras()), a, b)) continue;
    const long double s = bind == this ? v : SizeOf(bind, k);
    const long double result = (s + a) / b - (q - v);
    // A divisor of 0 gives an infinity or NaN here, not a trap, so it is turned into the exception
    // by hand.
    if (!std::isfinite(result)) throw EZeroDivide();
    return static_cast<double>(result);
  }
  return v;
}

void TPart::mirror(const TBox& MBox) {
  // Toggled, not set, so mirroring twice restores the texture flip.
  _flip = !_flip;
  noteStoredChange();
  drop_cached_geometry();
  TEntity::mirror(MBox);
}

void TPart::noteModified() {
  drop_cached_geometry();
  TEntity::noteModified();
}

void TPart::read(IClassReader& reader) {
  TEntity::read(reader);
  const Version100& version = StreamVersion(reader);
  double box[6];
  version.readFixeds(reader, box);
  // Kept for reference only: _box is not set from the stream, and getBox measures it anew.
  __obsolete_bounds__ = TBox{box[0], box[1], box[2], box[3], box[4], box[5]};
  if (!IsAtLeast<Version344>(reader)) {
    version.readFixeds(reader, box);
    __obsolete_minmax__ = TBox{box[0], box[1], box[2], box[3], box[4], box[5]};
  } else {
    __obsolete_minmax__ = DefaultEntityBox;
  }
  // Set where it is read: the material's glass setting stands only until the stored flag is read.
  applyMaterialName(version.readRawString(reader).toUtf8());
  _matRot = reader.readInteger() % 4;
  // Defaults for streams that lack these fields; they differ from the values a newly made part
  // starts with, and the gates below replace them where the stream has its own.
  _useList = true;
  _useMeasure = maArea;
  if (IsAtLeast<Version101>(reader)) _isTransparent = ReadBool(reader);
  if (IsAtLeast<Version102>(reader)) {
    _flip = ReadBool(reader);
    _cutList = ReadBool(reader);
  }
  if (IsAtLeast<Version104>(reader)) {
    // Three integers are skipped to keep the position in the stream; write puts zeros in their
    // place.
    for (int i = 0; i < 3; ++i) reader.readInteger();
  }
  if (IsAtLeast<Version106>(reader)) _useList = ReadBool(reader);
  if (IsAtLeast<Version111>(reader)) _useMeasure = TMeasure(ReadEnumByte(reader, 4));
  // Before Version550 the length side comes first; TFreeBase places the pair once the texture
  // matrix, and so the rotation, is known.
  if (IsAtLeast<Version355>(reader)) {
    _cutVeneer[0] = reader.readInteger();
    _cutVeneer[1] = reader.readInteger();
  }
  if (IsAtLeast<Version612>(reader)) {
    for (int i = 0; i < 16; ++i) _txtMatrix.element(i) = version.readFloat(reader);
  } else {
    MakeIdentityFloat4x4(_txtMatrix);
  }
  _n_mat_rot = mr_auto;
  // These versions stored only across or not, in one byte. Older streams keep mr_auto, and later
  // ones store all three settings.
  if (IsAtLeast<Version613>(reader) && !IsAtLeast<Version615>(reader))
    _n_mat_rot = reader.readByte() != 0 ? mr_rotated : mr_normal;
  if (IsAtLeast<Version615>(reader)) _n_mat_rot = TMaterialRotation(ReadEnumByte(reader, 3));

  // Streams of this age mark a light by its name alone, so the flag is set from it. The name is
  // already there, read by TEntity::read.
  if (!IsAtLeast<Version501>(reader) && getName().starts_with("LIGHT")) setIsLight(true);
}

void TPart::write(IClassWriter& writer) {
  TEntity::write(writer);
  const Version100& version = StreamVersion(writer);
  const double box[6] = {_box.xMin, _box.yMin, _box.zMin, _box.xMax, _box.yMax, _box.zMax};
  version.writeFixeds(writer, box);
  if (!IsAtLeast<Version344>(writer)) {
    const TBox& m = __obsolete_minmax__;
    const double minmax[6] = {m.xMin, m.yMin, m.zMin, m.xMax, m.yMax, m.zMax};
    version.writeFixeds(writer, minmax);
  }
  version.writeRawString(writer, _materialName);
  writer.writeInteger(_matRot);
  if (IsAtLeast<Version101>(writer)) WriteBool(writer, _isTransparent);
  if (IsAtLeast<Version102>(writer)) {
    WriteBool(writer, _flip);
    WriteBool(writer, _cutList);
  }
  if (IsAtLeast<Version104>(writer)) {
    for (int i = 0; i < 3; ++i) writer.writeInteger(0);
  }
  if (IsAtLeast<Version106>(writer)) WriteBool(writer, _useList);
  if (IsAtLeast<Version111>(writer)) writer.writeByte(_useMeasure);
  if (IsAtLeast<Version550>(writer)) {
    writer.writeInteger(_cutVeneer[0]);
    writer.writeInteger(_cutVeneer[1]);
  } else if (IsAtLeast<Version355>(writer)) {
    // Writes the length side first, as those versions expect. With rotation 1 and slots {3, 5} the
    // stream gets 5, then 3; TFreeBase::read undoes this.
    const int r = effectiveRotation();
    writer.writeInteger(_cutVeneer[r]);
    writer.writeInteger(_cutVeneer[r ^ 1]);
  }
  if (IsAtLeast<Version612>(writer)) {
    for (int i = 0; i < 16; ++i) version.writeFloat(writer, _txtMatrix.element(i));
  }
  if (IsAtLeast<Version613>(writer) && !IsAtLeast<Version615>(writer))
    writer.writeByte(static_cast<std::uint8_t>(effectiveRotation()));
  if (IsAtLeast<Version615>(writer)) writer.writeByte(_n_mat_rot);
}

// ---- TFreeBase ----------------------------------------------------------------------------------

TFreeBase::TFreeBase() {
  MakeIdentityMatrix(_matrix);
}

bool TFreeBase::getInterface(const TGUID& iid, void** obj) {
  // INPart is answered by the member face, which forwards its counting to the part; other
  // interfaces go to the base.
  return AnswerFace<INPart>(&_npart, iid, obj) || TPart::getInterface(iid, obj);
}

TBox TFreeBase::getBox() {
  if (!_box_valid) {
    // The record stores the box: one taken anew that differs is a change of what it holds.
    const TBox box = getTransformedBox(_matrix);
    // Compares bytes, so an unchanged box does not count as a stored change, even if it holds a
    // NaN.
    if (std::memcmp(&box, &_box, sizeof box) != 0) {
      _box = box;
      noteStoredChange();
    }
    _box_valid = true;
  }
  return _box;
}

TBox TFreeBase::getGeometryBox() {
  // Measured anew on each call; the cache holds only the box under _matrix.
  TMatrix_4x4 identity;
  MakeIdentityMatrix(identity);
  return getTransformedBox(identity);
}

void TFreeBase::moveBy(double dx, double dy, double dz) {
  TranslateMatrix(_matrix, dx, dy, dz);
  _box_valid = false;
  TPart::moveBy(dx, dy, dz);
}

void TFreeBase::rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  // Brings the centre to the origin, turns about y, x and z in that order, and moves back.
  // UnrotatedAbout undoes the same steps in reverse, so the two must change together.
  TranslateMatrix(_matrix, -cX, -cY, -cZ);
  RotateMatrixY(_matrix, aY);
  RotateMatrixX(_matrix, aX);
  RotateMatrixZ(_matrix, aZ);
  TranslateMatrix(_matrix, cX, cY, cZ);
  _box_valid = false;
  TPart::rotateAround(cX, cY, cZ, aX, aY, aZ);
}

TMatrix_4x4 UnrotatedAbout(TMatrix_4x4 m, double cX, double cY, double cZ, double aX, double aY, double aZ) {
  TranslateMatrix(m, -cX, -cY, -cZ);
  RotateMatrixZ(m, -aZ);
  RotateMatrixX(m, -aX);
  RotateMatrixY(m, -aY);
  TranslateMatrix(m, cX, cY, cZ);
  return m;
}

TBox TFreeBase::getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  // Works on a copy of the matrix, so neither the placement nor the cached box changes.
  return getTransformedBox(UnrotatedAbout(_matrix, cX, cY, cZ, aX, aY, aZ));
}

void TFreeBase::mirror(const TBox& MBox) {
  const TVector_4 m = BoxCenter(MBox);
  TMatrix_4x4 reflection;
  MakeIdentityMatrix(reflection);
  reflection[0][0] = -1;
  // Reflects x about the centre of the box: x becomes 2 * m.x - x, so with a centre at 100 a point
  // at 130 goes to 70. y and z stay.
  reflection[0][3] = 2 * m.x;
  _matrix = MultiplyMatrices(_matrix, reflection);
  _box_valid = false;
  TPart::mirror(MBox);
}

void TFreeBase::fitToBox(const TBox& box) {
  const TBox current = getBox();
  const TVector_4 c = BoxCenter(current);
  const TVector_4 target = BoxCenter(box);
  double f[3];
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    const double extent = BoxExtent(current, axis);
    const double ratio = BoxExtent(box, axis) / extent;
    // An extent of 200 fitted to 300 gives 1.5. An axis on which the part has practically no
    // extent keeps factor 1, since the ratio above would be huge, infinite or NaN.
    f[axis] = std::abs(extent) <= DefaultDoubleTolerance || !std::isfinite(ratio) ? 1 : ratio;
  }
  // Scaling works about the origin, so the part's centre has to be there first; only then does it
  // move to the target's centre.
  TranslateMatrix(_matrix, -c.x, -c.y, -c.z);
  ScaleMatrix(_matrix, f[0], f[1], f[2]);
  TranslateMatrix(_matrix, target.x, target.y, target.z);
  _box_valid = false;
  TPart::fitToBox(box);
}

void TFreeBase::noteModified() {
  // The box is marked stale before the base classes run, so a getBox called from there measures
  // again.
  _box_valid = false;
  TPart::noteModified();
}

void TFreeBase::read(IClassReader& reader) {
  TPart::read(reader);
  const Version100& version = StreamVersion(reader);
  if (IsAtLeast<Version116>(reader)) {
    for (int i = 0; i < 16; ++i) {
      const double value = version.readFloat(reader);
      // Clears rounding noise, such as the 6e-17 left by the cosine of 90 degrees, to an exact
      // zero.
      _matrix.element(i) = std::abs(value) <= 1e-11 ? 0 : value;
    }
  }
  if (IsAtLeast<Version116>(reader) && !IsAtLeast<Version433>(reader)) {
    double angles[3];
    // These versions store the angles a second time, as whole degrees.
    for (double& angle : angles) angle = reader.readInteger() * std::numbers::pi / 180;
    storeRotation(TVector_4{{angles[0], angles[1], angles[2], 0}});
  }
  if (IsAtLeast<Version122>(reader) && !IsAtLeast<Version600>(reader)) {
    // The stored value is that of mirrorFix: -1 gives 0 here and marks the part mirrored, while 1
    // gives 2. The read has to happen for both to keep the stream position.
    if (std::abs(version.readFloat(reader) + 1) <= DefaultDoubleTolerance) setMirrored(true);
  }
  if (IsAtLeast<Version612>(reader)) {
    _texture_alignments._u = TTextureAlignment(ReadEnumByte(reader, 3));
    _texture_alignments._v = TTextureAlignment(ReadEnumByte(reader, 3));
  } else {
    // Replaces the identity that TPart::read set for these versions, using the legacy rotation and
    // flip it has just read.
    setTxtMatrix(LegacyTextureMatrix(getOldMatRot(), getFlip()));
    _texture_alignments = {ta_max, ta_min};
  }
  // The cut values of these files were stored length side first.
  if (IsAtLeast<Version355>(reader) && !IsAtLeast<Version550>(reader) && effectiveRotation() == 1) {
    const std::int32_t lengthSide = getCutWidthO();
    const std::int32_t widthSide = getCutLengthO();
    setCutLengthO(lengthSide);
    setCutWidthO(widthSide);
  }
  _box_valid = false;
}

void TFreeBase::write(IClassWriter& writer) {
  try {
    // The texture matrix is the current truth and the legacy fields follow it. This comes before
    // TPart::write, which writes those fields.
    const TTextureMatrix tm = MatrixToTextureMatrix(getTxtMatrix());
    setOldMatRot(QuarterTurns(tm._rotation));
    setFlip(tm._flip);
  } catch (const EZeroDivide&) {
    // A matrix without extent keeps the legacy fields it had.
  }
  TPart::write(writer);
  const Version100& version = StreamVersion(writer);
  if (IsAtLeast<Version116>(writer)) {
    for (int i = 0; i < 16; ++i) version.writeFloat(writer, _matrix.element(i));
  }
  if (IsAtLeast<Version116>(writer) && !IsAtLeast<Version433>(writer)) {
    const TVector_4& r = getRotation();
    for (double angle : {r.x, r.y, r.z})
      writer.writeInteger(static_cast<std::int32_t>(std::nearbyint(angle * 180 / std::numbers::pi)));
  }
  if (IsAtLeast<Version122>(writer) && !IsAtLeast<Version600>(writer))
    version.writeFloat(writer, mirrorFix());
  if (IsAtLeast<Version612>(writer)) {
    writer.writeByte(_texture_alignments._u);
    writer.writeByte(_texture_alignments._v);
  }
}

// ---- TDiagonalBase ------------------------------------------------------------------------------

TBox TDiagonalBase::getTransformedBox(const TMatrix_4x4& matrix) {
  TPartGeometry geometry;
  // Returning here on no vertices also guards the front() below, which needs a ring that is not
  // empty.
  if (getGeometry(-1, 1, geometry, matrix, true) == 0) return TBox{};
  const TVector_4& first = geometry.TopVertices.front();
  // Starts from a real vertex, because a box started at zero would always take in the origin.
  TBox box{first.x, first.y, first.z, first.x, first.y, first.z};
  ExtendBoxByPoints(box, geometry.TopVertices);
  ExtendBoxByPoints(box, geometry.BottomVertices);
  return box;
}

void TDiagonalBase::fitToBox(const TBox& box) {
  drop_cached_geometry();
  TFreeBase::fitToBox(box);
}

void TDiagonalBase::getZones(TAxis axis, CZoneList& zoneList) {
  const TVector_4& rotation = getRotation();
  const auto degrees = [](double radians) {
    return static_cast<std::int64_t>(std::nearbyint(radians * 180 / std::numbers::pi));
  };
  const std::int64_t a = degrees(rotation.x), b = degrees(rotation.y), c = degrees(rotation.z);
  // An axis is affected by turns about the other two only: a turn of 30 degrees about y matters
  // for the x and z zones, not for y. Angles are rounded to whole degrees first, so 0.3 degrees
  // still counts as square, and -90 becomes 270, which is a multiple of 90.
  const bool offY = (axis == xAxis || axis == zAxis) && (b + 360) % 90 != 0;
  const bool offX = (axis == yAxis || axis == zAxis) && (a + 360) % 90 != 0;
  const bool offZ = (axis == xAxis || axis == yAxis) && (c + 360) % 90 != 0;
  if (offX || offY || offZ) {
    const TBox box = getBox();
    zoneList.add(box.minima(axis), box.maxima(axis));
    return;
  }
  TFreeBase::getZones(axis, zoneList);
}

// ---- Material data ------------------------------------------------------------------------------

void ReadMaterialData(TMaterialData& data, INPart* part, ITexture* texture) {
  ClearMaterialData(data);
  if (texture) {
    SetMaterialDataSize(data, texture);
  } else if (IPtr<ITexture> own = query<ITexture>(part->getNTexture().get())) {
    SetMaterialDataSize(data, own.get());
  }
  // A texture matrix without extent makes this throw EZeroDivide, which goes on to the caller; the
  // fields below are then left cleared.
  data.matrix = MatrixToTextureMatrix(part->getTextureMatrix());
  data._transparent = part->getTransparent();
  data._mirror = part->getIsMirror();
  data._light = part->getIsLight();
  data._alignments = part->getTextureAlignments();
}

// The inverse of ReadMaterialData except for the size, which describes the texture and is not
// written to the part.
void ApplyMaterialData(const TMaterialData& data, INPart* part) {
  TTextureMatrix tm = data.matrix;
  part->setTextureMatrix(TextureMatrixToMatrix(tm));
  part->setTransparent(data._transparent);
  part->setIsMirror(data._mirror);
  part->setIsLight(data._light);
  part->setTextureAlignments(data._alignments);
}

void ResetMaterialData(TMaterialData& data, INPart* part) {
  ClearMaterialData(data);
  float4x4 identity;
  MakeIdentityFloat4x4(identity);
  part->setTextureMatrix(identity);
  // Only the placement of the part's texture is reset; its transparent, mirror and light flags
  // stay, though they are cleared in the record.
  part->setTextureAlignments({ta_min, ta_min});
}

}  // namespace quorix
