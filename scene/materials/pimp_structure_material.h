// The read-only view of a lighting material that plug-ins get.
#pragma once

#include "core/base/interfaced_objects.h"
#include "scene/materials/renderer_material.h"

namespace quorix {

// A colour of the plug-in API: red, green, blue in 0 ... 1.
struct TNColorRGB {
  double red = 0;
  double green = 0;
  double blue = 0;

  friend constexpr bool operator==(const TNColorRGB&, const TNColorRGB&) = default;
};

struct INMaterial : virtual IInterface {
  static constexpr TGUID iid = "{00761572-16F7-4CFC-BBB8-909CEA4A92F3}"_guid;
  virtual TNColorRGB getEmission() = 0;
  virtual TNColorRGB getAmbient() = 0;
  virtual TNColorRGB getDiffuse() = 0;
  virtual TNColorRGB getSpecular() = 0;
  virtual double getProportion() = 0;
  virtual double getExponent() = 0;
  virtual double getTransparency() = 0;
  virtual double getReflectivity() = 0;
};

// Holds its own copy, so later changes of the material it was made from do not show.
class CNMaterial final : public Implements<TSafeInterfacedObject, INMaterial> {
 public:
  explicit CNMaterial(const TMaterialInfo& info) : _info(info) {}

  TNColorRGB getEmission() override;
  TNColorRGB getAmbient() override;
  TNColorRGB getDiffuse() override;
  TNColorRGB getSpecular() override;
  double getProportion() override;
  double getExponent() override;
  double getTransparency() override;
  double getReflectivity() override;

 private:
  TMaterialInfo _info;
};

IPtr<INMaterial> CreateNMaterial(const TMaterialInfo& info);

}  // namespace quorix
