// The sun's place as a compass disc seen from above: the sun is a dot that the mouse drags, its
// azimuth (clockwise from north, north up) the dot's direction from the centre and its elevation
// the dot's nearness to the centre (the zenith; the rim is the horizon). A track bar and a spin
// edit beside the disc set each angle. The frame announces changes; its owner reads them with
// get_data and loads the stored angles back with set_data.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <cstdint>

#include "core/base/types.h"
#include "core/base/update.h"
#include "core/geometry/math_vector.h"
#include "editor/lights/pointer_box.h"
#include "ui/widgets/spins.h"

namespace quorix {

// ---- The disc's geometry, in pixels of a box of the given size -----------------------------------

float2 HemisphereCentre(double width, double height);
// The disc's radius: round(C.x - 3), 47 for the 100-pixel box.
std::int32_t HemisphereRadius(const float2& centre);
// How far from the centre an elevation lies, and the elevation of such a distance.
double ElevationToDistance(double radius, double elevation);
double DistanceToElevation(double radius, double distance);
double HemisphereDistance(const float2& centre, const float2& point);
// The point at the azimuth (degrees) and the distance from the centre.
float2 PointAtAzimuth(const float2& centre, double azimuth, double distance);
// 0..360 degrees; 0 for the centre itself.
double AzimuthOfPoint(const float2& centre, const float2& point);

class THemisphereFrame final : public QWidget {
 public:
  static constexpr int DesignWidth = 451;
  static constexpr int DesignHeight = 108;
  static constexpr int BoxSize = 100;
  static constexpr const char* AzimuthCaption = "Азимут";
  static constexpr const char* ElevationCaption = "Высота";

  explicit THemisphereFrame(QWidget* parent = nullptr);

  // X the azimuth, Y the elevation. Sets every control and the dot; raises no change event.
  void set_data(TPoint value);
  // Takes from the control that changed last only what it edits (the disc gives both angles,
  // rounded); the other component keeps what value holds. Then no control counts as changed.
  void get_data(TPoint& value);
  void changed(QObject* sender);

  const TNotifyEvent& on_chnage() const { return _on_change; }
  void set_on_chnage(TNotifyEvent handler) { _on_change = std::move(handler); }

  // The dot in pixels of the box.
  const float2& sunPosition() const { return _mouse; }

  TPointerScrollbox* scrollbox_hemisphere;
  QLabel* label_azimuth;
  QLabel* label_elevation;
  QSlider* trackbar_azimuth;
  TIntSpinEdit* spin_azimuth;
  QSlider* trackbar_elevation;
  TIntSpinEdit* spin_elevation;

 private:
  void hemisphere_mouse_down(QMouseEvent* event);
  void hemisphere_mouse_move(QMouseEvent* event);
  void hemisphere_mouse_up(QMouseEvent* event);
  void applyPointer(const float2& point, bool keepDistance);
  void draw();
  float2 centre() const;
  double radius() const;

  float2 _mouse;
  TBinaryLock _lock;
  QObject* _changee = nullptr;
  TNotifyEvent _on_change;
  bool _dragging = false;
};

}  // namespace quorix
