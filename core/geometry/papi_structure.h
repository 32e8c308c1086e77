// Records and helpers of the plug-in API's view of the scene structure that the model, the editor
// and the plug-ins share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/base/types.h"
#include "core/geometry/math_vector.h"

namespace quorix {

class TViewInfo;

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

// Every entity of a project as plug-ins see it. Its operations come with the plug-in view of
// entities; what exists so far is the identity through which links and visits hand entities over.
struct INEntity : virtual IInterface {
  static constexpr TGUID iid = "{D6287635-5C8F-40B6-AC32-D68DDFDD28C7}"_guid;
};

// A group of entities; asked to tell groups from parts.
struct INGroup : virtual INEntity {
  static constexpr TGUID iid = "{690FAB47-B4EC-4B6C-B564-BF35CDC43723}"_guid;
};

// The project, which is the root group of its entities.
struct INProject : virtual INEntity {
  static constexpr TGUID iid = "{BC365953-4349-4DED-99F2-F8B8CB233510}"_guid;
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

// A part's tessellated geometry as plug-ins see it; made by the renderer.
struct INGeometry : virtual IInterface {
  static constexpr TGUID iid = "{59B90BDF-A05F-498B-B17A-E7094AA614D2}"_guid;
};

}  // namespace quorix
