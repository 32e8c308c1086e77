// The state of one 3-D view and everything derived from it, after the canonical viewing pipeline:
//   observer    where the eye looks from (angles in degrees about an origin, a distance);
//   projection  a view window U/V, front and back planes F and B, a projection reference point;
//   scale       the canonical volume to pixels (x right, y down, depth 0..1).
// Each stage builds a forward matrix and its inverse; obsViewMtx = viewMtx . observerMtx takes a
// world point to the canonical volume -w < x, y < w, -w < z < 0, and scaleMtx takes that, after
// the division by w, to the window.
//
// The view works in view units (metres); model coordinates (entity boxes, the 3-D cursor) are
// 10 000 times larger: the box handed in is in model units, everything else in view units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"

namespace quorix {

class TViewInfo;

// One stage of the pipeline: writes its forward matrix and its inverse into the view info. It is
// never stored by itself, so it has no stored name of its own.
class TTransformation : public TStreamable {
 public:
  virtual void buildMatrix(TViewInfo& info) = 0;
  virtual void buildInverse(TViewInfo& info) = 0;
};

class TObserver : public Streamable<TObserver, TTransformation, "TObserver"> {
 public:
  TObserver();

  // Angles 0, distance 7, a perspective view, the extra matrices identity; the origin stays.
  void reset();

  // From Version612 on the three angles as doubles; before it the tilt and the turn in whole
  // degrees (the roll is lost). Then the origin, the orientation and the distance.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  void buildMatrix(TViewInfo& info) override;
  void buildInverse(TViewInfo& info) override;

  double getDistance() const { return _distance; }
  void setDistance(double distance) { _distance = distance; }
  TNViewOrientation getOrientation() const { return _orientation; }
  void setOrientation(TNViewOrientation orientation) { _orientation = orientation; }
  const TVector_4& getOrigin() const { return _origin; }
  void setOrigin(const TVector_4& origin) { _origin = origin; }

  // The angles the view uses: the stored ones in perspective views (tilt within +-90, turn
  // normalised, roll within +-180), the fixed angles of the other kinds.
  double get_angle_x() const;
  double get_angle_y() const;
  double get_angle_z() const;
  void set_angle_x(double degrees);
  void set_angle_y(double degrees);
  void set_angle_z(double degrees);
  // The same in whole degrees (nearest, halves to even).
  std::int32_t get_int_angle_X() const;
  std::int32_t get_int_angle_Y() const;
  std::int32_t get_int_angle_Z() const;
  void set_int_angle_X(std::int32_t degrees) { set_angle_x(degrees); }
  void set_int_angle_Y(std::int32_t degrees) { set_angle_y(degrees); }
  void set_int_angle_Z(std::int32_t degrees) { set_angle_z(degrees); }

  // Applied after the origin shift; identity.
  TMatrix_4x4 magicMtx;
  // Applied first in perspective views, and its inverse; identity.
  TMatrix_4x4 decubizeMtx;
  TMatrix_4x4 reversedDecubizeMtx;

 private:
  friend class TViewInfo;

  bool perspective() const { return _orientation == voCustom; }
  // The eye's distance from the origin: its own in perspective views, 10 in parallel ones.
  double eyeDistance() const { return perspective() ? _distance : 10; }

  double _angle_x = 0;
  double _angle_y = 0;
  double _angle_z = 0;
  TVector_4 _origin;
  TNViewOrientation _orientation = voCustom;
  double _distance = 7;
};

class TProjection : public Streamable<TProjection, TTransformation, "TProjection"> {
 public:
  TProjection();

  // The window -2..2 both ways, F 2, B -2, PRP (0, 0, 7.5).
  void reset();

  void buildMatrix(TViewInfo& info) override;
  void buildInverse(TViewInfo& info) override;

  double Umin = 0, Umax = 0, Vmin = 0, Vmax = 0;
  double F = 0;   // front plane
  double B = 0;   // back plane
  TVector_4 PRP;  // projection reference point
  TVector_4 CW;   // window centre
  TVector_4 DOP;  // direction of projection

 private:
  // The scale k and the front plane zmin of the perspective normalisation.
  void perspectiveDepth(double& k, double& zmin) const;

  friend class TViewInfo;
};

class TScale : public Streamable<TScale, TTransformation, "TScale"> {
 public:
  void buildMatrix(TViewInfo& info) override;
  void buildInverse(TViewInfo& info) override;

  double XSize = 0;  // pixels across
  double YSize = 0;  // pixels down
  double ZSize = 0;  // depth range
};

// The text names of the orientations, and their captions.
inline constexpr std::array<std::string_view, 7> ViewOrientationNames = {
    "perspective", "axonometry", "plan", "N", "W", "S", "E"};
inline constexpr std::array<std::string_view, 7> ViewOrientationCaptions = {
    "Перспектива", "Аксонометрия", "План", "Вид спереди", "Вид справа", "Вид сзади", "Вид слева"};

class TViewInfo : public Streamable<TViewInfo, TStreamable, "TViewInfo"> {
 public:
  using TChangeEvent = std::function<void(TViewInfo& sender)>;

  TViewInfo();

  // The window, zoom and scene box, the page sizes, the resolution and the light, then the observer
  // as an object record; the projection and the scale are recomputed: reading ends with an update.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  // Recomputes the parameters and the matrices, then tells onChange (or, inside an update bracket,
  // remembers to tell it when the bracket closes).
  void update();
  // Update brackets defer the notification, never the recomputation.
  void beginUpdate();
  void endUpdate(bool force = false);
  // Rebuilds the matrices from the current parameters, without telling anybody.
  void transform();
  // The default observer and projection, auto scale and focus, the scene box taken anew.
  void reset(const TBox& box);
  // Copies the zoom, origin and observer of another view; with fullCopy also its window size, box,
  // resolution, page sizes and light. The caller updates.
  void assign(const TViewInfo& other, bool fullCopy);
  // A 90-degree camera with the eye at the origin, for the faces of a cube image; stays on.
  void force();

  // The world point (view units) of a window point whose z is the depth on the 0..1 scale.
  TVector_4 reverseMap(const TVector_4& screen) const;
  // Turns the observer (perspective views) or pans (parallel views) by a pointer movement in
  // pixels; answers the movement applied, (0, 0) when nothing changed.
  TPoint rotateWorld(TPoint delta);
  // Moves the eye along its line of sight (perspective views), or to the default distance.
  std::int32_t translateWorld(std::int32_t delta, bool toDefault);
  void restoreZoomScale();
  // The snapping radius around a point in model units.
  double calcSnapRadius(const TVector_4& centre) const;
  double calcArrowSize() const;
  double calc_focal() const;
  // Whether dimensions can be shown in this view; axis is the depth axis of the orientation.
  bool canShowDimensions(TAxis& axis) const;
  bool canShowDimensions() const;

  const TChangeEvent& getOnChange() const { return _onChange; }
  void setOnChange(TChangeEvent onChange) { _onChange = std::move(onChange); }
  bool getAutoScale() const { return _autoScale; }
  void setAutoScale(bool autoScale) { _autoScale = autoScale; }
  // Zooms into a pixel rectangle of the window.
  void setZoomRect(const TRect& rect);
  double getZoomScale() const { return _zoomScale; }
  void setZoomScale(double zoomScale);
  // Pixels per metre on the screen.
  double getDrawScale() const;
  void setDrawScale(double drawScale);
  std::int32_t getDrawRes() const { return _drawRes; }
  void setDrawRes(std::int32_t drawRes);
  double getFocus() const { return _focus; }
  void setFocus(double focus);
  TNViewOrientation getOrientation() const { return observer->getOrientation(); }
  void setOrientation(TNViewOrientation orientation);
  bool getPerspect() const { return observer->perspective(); }
  const TVector_4& getOrigin() const { return _origin; }
  void setOrigin(const TVector_4& origin);
  // The eye position.
  float3 getLocation() const { return VectorToFloat3(_location); }
  void setLocation(const float3& location);
  // The scroll position within the page of getPgSize.
  TPoint getPosition() const;
  void setPosition(TPoint position);
  TPoint getSize() const { return _size; }
  void setSize(TPoint size);
  const TBox& getBox() const { return _box; }
  void setBox(const TBox& box);
  // The scroll page: four times the page extent, in pixels.
  TPoint getPgSize() const;
  // The face of the scene box that the view looks at.
  TFace getFace() const;
  // Every face the view sees from its angles.
  TFaces getFaces() const;
  TFace getHorzFace() const;
  bool getScaleFix() const { return _scaleFix; }
  void setScaleFix(bool scaleFix) { _scaleFix = scaleFix; }
  double getAutoscaleMargin() const { return _autoScaleMargin; }
  void setAutoscaleMargin(double margin);
  double getDistance() const { return observer->getDistance(); }
  void setDistance(double distance);
  float3 getDirection() const;
  void setDirection(const float3& direction);

  // The zoom scale that shows the whole page.
  double getMaxScale() const { return _maxScale; }
  // The zoom scale before the last explicit change.
  double getLastScale() const { return _lastScale; }
  bool getForced() const { return _forced; }
  // The furthest the eye may go from the origin.
  double getMaxDistance() const;

  TStreamablePtr<TObserver> observer;
  TStreamablePtr<TProjection> projection;
  TStreamablePtr<TScale> scale;

  // The inverse of observerMtx: eye space to world.
  const TMatrix_4x4& getObserverInverse() const { return _observerMtx; }

  TMatrix_4x4 observerMtx;
  TMatrix_4x4 viewMtx;
  TMatrix_4x4 scaleMtx;
  TMatrix_4x4 obsViewMtx;  // viewMtx . observerMtx: world to canonical volume
  double pgNSize = 7.45;   // half the scene diagonal: the page of perspective views
  TVector_4 light;         // the light direction of the view

 private:
  friend class TObserver;
  friend class TProjection;
  friend class TScale;

  void calcParameters();
  void setBoxInternal(const TBox& box);
  void notify();

  TChangeEvent _onChange;
  TPoint _size{1, 1};
  bool _autoScale = true;
  double _autoScaleMargin = 0.2;
  TBox _box;
  TVector_4 _origin;
  TVector_4 _location;
  double _zoomScale = 0;
  double _lastScale = 0;
  double _maxScale = 0;
  double _focus = 0.8;
  bool _scaleFix = false;
  std::int32_t _drawRes;
  double _pgUVSize = 6.0;
  bool _forced = false;
  TMatrix_4x4 _viewMtx;
  TMatrix_4x4 _scaleMtx;
  TMatrix_4x4 _observerMtx;
  std::int32_t _updateLock = 0;
  bool _needsUpdate = false;
};

// Registers the streamable classes views are stored as, TViewInfo and TObserver; start-up calls it
// (again does nothing).
void RegisterViewClasses();

}  // namespace quorix
