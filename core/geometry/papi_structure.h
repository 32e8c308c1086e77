// Records and helpers of the plug-in API's view of the scene structure that the model, the editor
// and the plug-ins share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"

namespace quorix {

class TViewInfo;

// What a change touched, as flags in one byte.
using TNUpdateFlags = std::uint8_t;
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

// The per-entity state that the model, the renderers, the editor and plug-ins share; never stored.
enum TNEntityFlag : std::uint8_t {
  entitySelected,  // part of the plug-ins' flag set; nothing in the system sets it
  entityClipped,   // the entity reaches out of the view volume of the last frame
  entityVisible,   // the entity was drawn in the last frame
  entityCollides,  // a top-level entity that collides with the selection
  entityThrown,    // kept while the walls of the view hide what lies behind them
  entitySnap,      // drawn as the target of a snap
  entityNoSepuku,  // a group that an entity is being moved into: it must not free itself for being empty
};
using TNEntityFlags = TEnumSet<TNEntityFlag>;

struct INGroup;
struct INProject;
struct INEntityProperties;
struct INDimension;
struct INDimensionEnd;
struct INVisitor;

// Every entity of a project as plug-ins see it. Lengths, positions and boxes are in metres (the
// model's units times 0.0001), angles in radians. Numbers that are not finite are refused with
// EInvalidOp before anything changes.
struct INEntity : virtual IInterface {
  static constexpr TGUID iid = "{D6287635-5C8F-40B6-AC32-D68DDFDD28C7}"_guid;
  // The children of a group or project; nothing for a plain entity.
  virtual IPtr<IIterator<INEntity>> getEnumerator() = 0;
  virtual std::string getName() = 0;
  virtual TNEntityFlags getFlags() = 0;
  virtual IPtr<INGroup> getParent() = 0;
  virtual std::int32_t getChildIndex() = 0;
  virtual IPtr<INProject> getProject() = 0;
  virtual bool getSelected() = 0;
  virtual bool getInsideSelection() = 0;
  virtual bool getInsideHidden() = 0;
  virtual bool getSnappable() = 0;
  virtual bool getLocked() = 0;
  virtual bool getMirrored() = 0;
  virtual TBox getBox() = 0;
  virtual TBox getDimensionBox() = 0;
  virtual IPtr<INEntityProperties> getProperties() = 0;
  // The links as INEntityLinks.
  virtual IPtr<IInterface> getLinks() = 0;
  virtual float3 getRotation() = 0;
  // The minimum corner of the box.
  virtual float3 getPosition() = 0;
  // The extents with the entity's rotation undone.
  virtual float3 getDimensions() = 0;
  // The dimension ends tied to the entity.
  virtual IPtr<IIterator<INDimensionEnd>> getDimensionEnds() = 0;
  // Tells nobody.
  virtual void setSnapFlag(bool value) = 0;
  virtual void setName(std::string_view name) = 0;
  // The parent must be a group of the model; nil takes the entity out of its parent.
  virtual void setParent(INGroup* parent) = 0;
  virtual void setChildIndex(std::int32_t index) = 0;
  // Turns to the angles about the centre of the box.
  virtual void setRotation(const float3& angles) = 0;
  virtual void setPosition(const float3& position) = 0;
  // Gives the unrotated box the size from its minimum corner, turning back about the old centre.
  virtual void resize(const float3& size) = 0;
  virtual void accept(INVisitor* visitor) = 0;
  virtual void moveTo(const float3& point) = 0;
  // Gives the unrotated box the size from its minimum corner, turning back about the new centre.
  virtual void setDimensions(const float3& size) = 0;
  // Turns by the angles about the centre of the box; unrotate undoes it.
  virtual void rotate(const float3& angles) = 0;
  virtual void unrotate(const float3& angles) = 0;
  // Mirrors the entity in its own box.
  virtual void mirror() = 0;
  // Forgets the angles; the geometry stays and nobody is told.
  virtual void resetRotation() = 0;
  // An undo step, a change, then the plug-ins' INHook_after_entity_invalidate.
  virtual void invalidate() = 0;
};

// A group of entities; asked to tell groups from parts.
struct INGroup : virtual INEntity {
  static constexpr TGUID iid = "{690FAB47-B4EC-4B6C-B564-BF35CDC43723}"_guid;
};

// A selection a plug-in keeps to restore later.
struct ISavedSelection : virtual IInterface {
  static constexpr TGUID iid = "{7948E9DA-8A25-49CC-8007-B41E59A267D6}"_guid;
  virtual IPtr<IIterator<INEntity>> getEnumerator() = 0;
  // Raises ERangeError outside 0 .. getCount() - 1.
  virtual IPtr<INEntity> getItem(std::int32_t index) = 0;
  // The remembered entities still alive.
  virtual std::int32_t getCount() = 0;
  // The selection becomes the remembered entities, in their order; nothing once the project went.
  virtual void restore() = 0;
};

// The selection of a project as plug-ins see it, in selection order. Boxes and points are in
// metres, angles in radians; numbers that are not finite are refused with EInvalidOp before
// anything changes.
struct INSelection : virtual IInterface {
  static constexpr TGUID iid = "{B7A14A2A-1689-4F41-8768-E40BEAFB53AE}"_guid;
  // Walks the selection as it is at every step.
  virtual IPtr<IIterator<INEntity>> getEnumerator() = 0;
  // Raises ERangeError outside 0 .. getCount() - 1.
  virtual IPtr<INEntity> getItem(std::int32_t index) = 0;
  virtual std::int32_t getCount() = 0;
  virtual TBox getBox() = 0;
  virtual TBox getDimensionBox() = 0;
  // Moves the selection to the box's minimum corner, then resizes it to the box's size.
  virtual void setBox(const TBox& box) = 0;
  virtual void clear() = 0;
  // Deletes the selected entities (delete is a keyword).
  virtual void delete_() = 0;
  // The entity must be one of the project's; EInvalidCast otherwise.
  virtual void add(INEntity* entity) = 0;
  virtual void remove(INEntity* entity) = 0;
  // Inserts an element file as the new selection; its first entity, nil when it held none.
  virtual IPtr<INEntity> load(std::string_view fileName) = 0;
  // Saves the selection as an element file, keeping a backup of the old one.
  virtual void save(std::string_view fileName) = 0;
  // Moves the selection so that the centre of its box lands on the point.
  virtual void moveTo(const float3& point) = 0;
  // Turns the selection about the centre of its box; unrotate undoes it.
  virtual void rotate(const float3& angles) = 0;
  virtual void unrotate(const float3& angles) = 0;
  virtual IPtr<ISavedSelection> remember() = 0;
};

// Plug-in hooks around the project's selection commands, each given the project's selection.
struct INHook_before_selection_load : virtual IInterface {
  static constexpr TGUID iid = "{6FAF6BCC-CDFB-4EA8-9440-203BCC643C04}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_after_selection_load : virtual IInterface {
  static constexpr TGUID iid = "{F1B6632D-F0D2-46DF-9CE1-CC6548ACB1B5}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_before_selection_move : virtual IInterface {
  static constexpr TGUID iid = "{B74A5CC9-7819-481A-848D-3F895274B195}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_after_selection_move : virtual IInterface {
  static constexpr TGUID iid = "{7DFAF438-6CEB-404C-9AA0-F27B1FE063E4}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_before_selection_rotate : virtual IInterface {
  static constexpr TGUID iid = "{870E0B1B-7EF6-46C9-BBE0-8B8AF28C5DEF}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_after_selection_rotate : virtual IInterface {
  static constexpr TGUID iid = "{820B5E73-0A42-4015-8D4C-1AA39940C9A5}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_before_selection_mirror : virtual IInterface {
  static constexpr TGUID iid = "{3BD85782-749F-47A0-8070-0A984A1C76B2}"_guid;
  virtual void execute(INSelection* selection) = 0;
};
struct INHook_after_selection_mirror : virtual IInterface {
  static constexpr TGUID iid = "{590F1A02-5B17-47E5-B64C-0A0F13A7CC55}"_guid;
  virtual void execute(INSelection* selection) = 0;
};

// Plug-in hook told after a plug-in invalidated an entity.
struct INHook_after_entity_invalidate : virtual IInterface {
  static constexpr TGUID iid = "{D77A1BF3-CFB9-40B2-8572-8BFBCEE197B3}"_guid;
  virtual void execute(INEntity* entity) = 0;
};

// Which edge of the entity's dimension box along the measuring axis a dimension end is tied to.
enum TNDimensionTie : std::uint8_t { dtFirst, dtMiddle, dtLast };

// One end of a dimension: tied to an edge of an entity, so it follows the entity, or fixed at a
// coordinate.
struct INDimensionEnd : virtual IInterface {
  static constexpr TGUID iid = "{6B0D3C54-9F1E-4E55-8C3B-2A7E1D90F4A1}"_guid;
  virtual IPtr<INDimension> getDimension() = 0;
  // Nil when the end is freestyle or tied to nothing.
  virtual IPtr<INEntity> getEntity() = 0;
  virtual TNDimensionTie getTie() = 0;
  // Computed on every call, so the end follows its entity.
  virtual double getValue() = 0;
  virtual void do_tie(INEntity* entity, TNDimensionTie tie) = 0;
  virtual void do_tie(double value) = 0;
};

struct INFlat;
struct INMesh;

// Walks an entity tree: each kind of entity calls the operations of its kind. A visit that answers
// false skips the members of the group.
struct INVisitor : virtual IInterface {
  static constexpr TGUID iid = "{DD581046-ABA6-4742-9706-F879356C6100}"_guid;
  // The project; leaveProject follows when visitProject answered true, also when visiting a member
  // failed.
  virtual bool visitProject(INProject* project) = 0;
  virtual void leaveProject(INProject* project) = 0;
  virtual bool visitGroup(INGroup* group) = 0;
  // Also when visiting a member failed.
  virtual void leaveGroup(INGroup* group) = 0;
  // A board; leaveFlat follows only when visitFlat answered true.
  virtual bool visitFlat(INFlat* flat) = 0;
  virtual void leaveFlat(INFlat* flat) = 0;
  // A meshed part; leaveMesh follows only when visitMesh answered true.
  virtual bool visitMesh(INMesh* mesh) = 0;
  virtual void leaveMesh(INMesh* mesh) = 0;
};

// Plug-in hooks told after a link of an entity went away or was made or re-pointed (the name is
// the link's). The first of each pair receives the entity's automation object.
struct IDeleteLinkHook : virtual IInterface {
  static constexpr TGUID iid = "{FD28D566-476D-4413-AFB1-ACA2F2C6EE8F}"_guid;
  virtual void execute(IInterface* entity, std::string_view name) = 0;
};
struct INHook_after_link_deleted : virtual IInterface {
  static constexpr TGUID iid = "{87CD4E14-9A68-4C0D-BB10-5D932F8AD923}"_guid;
  virtual void execute(INEntity* entity, std::string_view name) = 0;
};
struct IChangeLinkHook : virtual IInterface {
  static constexpr TGUID iid = "{3AA0B19C-8FC0-4ECE-B1EF-ABFC905E0C20}"_guid;
  virtual void execute(IInterface* entity, std::string_view name) = 0;
};
struct INHook_after_link_changed : virtual IInterface {
  static constexpr TGUID iid = "{BA3C5E2A-B675-4B1C-B4FC-6320C01A15B7}"_guid;
  virtual void execute(INEntity* entity, std::string_view name) = 0;
};

// A named view of the scene: a camera of a project or of a plug-in.
struct INView : virtual IInterface {
  static constexpr TGUID iid = "{054DDC82-D044-4B42-A6DA-2287915A8875}"_guid;
  virtual std::string getName() = 0;
  virtual void setName(std::string_view name) = 0;
};

// A view that has the view state behind it (the system's own views; a plug-in's need not).
struct INViewEx : virtual INView {
  static constexpr TGUID iid = "{76D45981-228C-431E-96A4-4CA9CFA4205D}"_guid;
  // Owned by the view; valid while the view lives and has not read a new one.
  virtual TViewInfo* getViewInfo() = 0;
};

// The view's face as an empty reference when it has none.
inline IPtr<INViewEx> QueryViewEx(IInterface* intf) {
  return query<INViewEx>(intf);
}

// A camera, in view units (metres) and degrees. Direction and distance change perspective views
// only.
struct INCamera : virtual IInterface {
  static constexpr TGUID iid = "{3B657BAF-8D94-42CD-A5E5-A8167508BD98}"_guid;
  virtual double getFocus() = 0;
  // The tilt, turn and roll of the observer.
  virtual float3 getDirection() = 0;
  // The point the view turns about.
  virtual float3 getOrigin() = 0;
  virtual double getDistance() = 0;
  // The eye position.
  virtual float3 getLocation() = 0;
  virtual double getFocal() = 0;
  virtual TNViewOrientation getOrientation() = 0;
  virtual void setFocus(double focus) = 0;
  virtual void setDirection(const float3& direction) = 0;
  virtual void setOrigin(const float3& origin) = 0;
  virtual void setDistance(double distance) = 0;
  virtual void setLocation(const float3& location) = 0;
  virtual void setOrientation(TNViewOrientation orientation) = 0;
  // The width and height of the view window.
  virtual float2 getProjectionRect() = 0;
};

// An ordered list of views: getEnumerator, getCount and getItem (ERangeError outside the list)
// come from the sequence.
struct INViews : virtual IIterable<INView> {
  static constexpr TGUID iid = "{EAD90363-43C1-4CE6-BC6A-0AF214515E89}"_guid;
  virtual void clear() = 0;
  // A new view after the template (first when the template is nil or not listed), copying the
  // template's view state when it has one.
  virtual IPtr<INView> add(INView* templ) = 0;
  // A view that is not in the list is left alone.
  virtual void remove(INView* view) = 0;
};

// The cameras of a project, one of them current.
struct INCameras : virtual INViews {
  static constexpr TGUID iid = "{D2DDF4B7-2493-4294-A667-517C36D2F66A}"_guid;
  virtual IPtr<INView> getCurrent() = 0;
  // -1 when there is none.
  virtual std::int32_t getCurrentIndex() = 0;
  virtual void setCurrent(INView* view) = 0;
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

// The six surfaces of the room, in their stored order.
enum TNWall : std::uint8_t { wallN, wallS, wallE, wallW, wallFloor, wallCeil };
inline constexpr int WallCount = 6;

// How the triangles of a geometry handed to plug-ins wind.
enum TNGeometryOrientation : std::uint8_t { orientation_unknown, orientation_ccw, orientation_cw };

// One vertex of render geometry as plug-ins see it: in project coordinates, a unit normal.
struct TNGeometryVertex {
  float3 position;
  float3 normal;
  float2 texcoord;
};

// One buffer of faces of a single kind.
struct INGeometryBuffer : virtual IInterface {
  static constexpr TGUID iid = "{68A13D27-7E8D-41C9-A8C0-A2168FD53B53}"_guid;
  virtual IPtr<IIterator<TNGeometryVertex>> getEnumerator() = 0;
  virtual std::int32_t getCount() = 0;
  // 3 for triangles, 4 for quads.
  virtual std::int32_t getVerticesPerFace() = 0;
};

// A part's tessellated geometry as plug-ins see it; made by the renderer.
struct INGeometry : virtual IInterface {
  static constexpr TGUID iid = "{59B90BDF-A05F-498B-B17A-E7094AA614D2}"_guid;
  virtual IPtr<IIterator<INGeometryBuffer>> getEnumerator() = 0;
  virtual TNGeometryOrientation getOrientation() = 0;
};

struct INTexture;

// Gives the text of an entity's label in the views; an empty text leaves the entity unlabelled.
// entity is the entity's automation object.
struct ILabelTextPlugin : virtual IInterface {
  static constexpr TGUID iid = "{D41F8B6E-2C73-4A95-B0E8-7A3C95D1E264}"_guid;
  virtual std::string getLabelText(IInterface* entity) = 0;
};

// Asked by the scene scan for every part it draws: true draws the part in full, false as its box.
// details is the view's simplification (0 all, 1 flats, 2 boxes), value its level of detail.
struct INHook_show_details : virtual IInterface {
  static constexpr TGUID iid = "{652A0E14-DAEB-43A3-9CCB-A86C34BFD48A}"_guid;
  virtual bool execute(INEntity* entity, std::int32_t details, double value) = 0;
};

// Asked by the scene scan for every part it draws; may change the part's drawing matrix.
struct INHook_custom_matrix : virtual IInterface {
  static constexpr TGUID iid = "{3B0D6F47-9A0C-4D2E-8E51-6C1F2A7B9D04}"_guid;
  virtual void execute(INEntity* entity, float4x4& matrix) = 0;
};

// Asked before a meshed part's level is built; a result other than nil is held until the level
// is done, so that the plug-in may deform the mesh for it.
struct INWarpHook : virtual IInterface {
  static constexpr TGUID iid = "{A6E2C951-47B8-4F3D-9C0A-D58E1B26F7C3}"_guid;
  virtual IPtr<IInterface> warp(INEntity* entity) = 0;
};

// The lights and screen effects of a project as plug-ins get them: snapshots taken when asked for,
// in plug-in units (metres). A plug-in tells their kinds by asking for the interfaces below.
struct INLight : virtual IInterface {
  static constexpr TGUID iid = "{C90F8849-2943-4EB4-A2ED-5C6D3DA86041}"_guid;
  // The colour times the light's effective intensity: black for a light that is off.
  virtual float3 getColor() = 0;
};

struct INDirectionalLight : virtual INLight {
  static constexpr TGUID iid = "{F2298BD9-8B83-4F64-85CA-F15256925002}"_guid;
  // The unit vector in which the light travels.
  virtual float3 getDirection() = 0;
};

struct INSpotLight : virtual INDirectionalLight {
  static constexpr TGUID iid = "{B829E9A8-DC31-453D-9FA4-5191802557BB}"_guid;
  // x the inner angle, y the outer angle, in degrees.
  virtual float2 getAngles() = 0;
  // The centre of the lighting part.
  virtual float3 getPosition() = 0;
  // The part's texture; nil for the built-in ones.
  virtual IPtr<INTexture> getTexture() = 0;
  // The turn of the part.
  virtual float3x3 getMatrix() = 0;
};

struct INSunLight : virtual INDirectionalLight {
  static constexpr TGUID iid = "{01EA3634-199E-4693-A3F7-B57E7BB4900B}"_guid;
};

struct INCameraLight : virtual INLight {
  static constexpr TGUID iid = "{2858C6FB-BE5E-4F7B-8153-3F162BD9AFCE}"_guid;
};

// A screen effect in use.
struct INEffect : virtual IInterface {
  static constexpr TGUID iid = "{456A06A4-13A4-49A7-8537-25444AFB5C5C}"_guid;
  // The effect's effective intensity.
  virtual double getStrength() = 0;
};

struct INEffectAA : virtual INEffect {
  static constexpr TGUID iid = "{3C4615C7-5544-4477-910B-C4B73A3D8F13}"_guid;
};
struct INEffectEmissive : virtual INEffect {
  static constexpr TGUID iid = "{FA276D0B-8EB2-4891-B38D-B239C0101BCC}"_guid;
};
struct INEffectReflection : virtual INEffect {
  static constexpr TGUID iid = "{01E12252-4B2D-4920-A851-57B1857CE54B}"_guid;
};
struct INEffectBloom : virtual INEffect {
  static constexpr TGUID iid = "{AF12D569-0AEB-4443-AA02-BC352AC328AD}"_guid;
};
struct INEffectGlow : virtual INEffect {
  static constexpr TGUID iid = "{60855690-2674-48BB-A697-0FA21A9F108E}"_guid;
};
struct INEffectNormalmaps : virtual INEffect {
  static constexpr TGUID iid = "{37D09AE6-66DD-4F63-8D1D-7B0188415AF5}"_guid;
};
struct INEffectSSAO : virtual INEffect {
  static constexpr TGUID iid = "{33B99AB6-35A4-4824-B734-B90311A9F882}"_guid;
};

struct INDimensions;
struct INMaterial;
struct INMesh;
struct INBitmap;

// The drawing of a project's editing view as plug-ins use it, in pixels.
struct INRenderer : virtual IInterface {
  static constexpr TGUID iid = "{BC894D39-BBC1-4C9D-AF5B-3D5BA055A96F}"_guid;
  virtual void exportImage(std::string_view fileName, std::int32_t width, std::int32_t height, bool use_scale,
                           bool asJPEG) = 0;
  virtual void exportCube(std::string_view fileName, std::int32_t size, bool use_scale, bool asJPEG) = 0;
  virtual IPtr<INBitmap> getImage(std::int32_t width, std::int32_t height, bool use_scale) = 0;
  // The six faces of a cube panorama.
  virtual IPtr<IList<INBitmap>> getCube(std::int32_t size, bool use_scale) = 0;
  virtual std::int32_t getWidth() = 0;
  virtual std::int32_t getHeight() = 0;
  // Draws the project again after a change.
  virtual void update() = 0;
  // Makes the renderers anew.
  virtual void refresh() = 0;
};

// Answered by the editor connected to a project: how the project finds its renderer.
struct IRendererRequest : virtual IInterface {
  static constexpr TGUID iid = "{0F6EC6CC-320E-424C-BAC6-F2507D7C34C5}"_guid;
  virtual IPtr<INRenderer> getRenderer(INProject* project) = 0;
};

// The project, which is the root group of its entities, with what belongs to it.
struct INProject : virtual INEntity {
  static constexpr TGUID iid = "{52D6D2DF-79CA-4E30-9564-9DACBC3D6FF2}"_guid;
  virtual IPtr<INDimensions> getNdimensions() = 0;
  virtual IPtr<INSelection> getSelection() = 0;
  virtual IPtr<INCameras> getCameras() = 0;
  // The current camera.
  virtual IPtr<INCamera> getCamera() = 0;
  virtual IPtr<IIterator<INLight>> getLights() = 0;
  // The renderer of the editor showing the project; nil without one.
  virtual IPtr<INRenderer> getRenderer() = 0;
  virtual IPtr<IIterator<INEffect>> getEffects() = 0;
  // Nil for a wall without a texture; ERangeError for a wall outside the six.
  virtual IPtr<INMaterial> getWallMaterial(TNWall wall) = 0;
  virtual IPtr<INTexture> getWallTexture(TNWall wall) = 0;
  virtual IPtr<INGeometry> getWallGeometry(TNWall wall) = 0;
  // A new empty meshed part at the minimum corner of the working box, at the top level.
  virtual IPtr<INMesh> addMesh() = 0;
  // A new board against the front face at the origin, at the top level.
  virtual IPtr<INFlat> addFlat() = 0;
  // A new empty group at the top level.
  virtual IPtr<INGroup> addGroup() = 0;
};

}  // namespace quorix
