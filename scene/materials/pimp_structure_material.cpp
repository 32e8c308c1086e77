/*
 * CreateNMaterial wraps a lighting material in a read-only object whose getters widen the stored
 * singles to doubles. Nothing is clamped on the way, so a colour value outside 0 ... 1 reaches the
 * plug-in as it is stored.
 */
#include "scene/materials/pimp_structure_material.h"

namespace quorix {

namespace {

TNColorRGB ToNColor(const TSingleRGB& c) {
  return {c.r, c.g, c.b};
}

}  // namespace

TNColorRGB CNMaterial::getEmission() {
  return ToNColor(_info.miEmission);
}

TNColorRGB CNMaterial::getAmbient() {
  return ToNColor(_info.miAmbient);
}

TNColorRGB CNMaterial::getDiffuse() {
  return ToNColor(_info.miDiffuse);
}

TNColorRGB CNMaterial::getSpecular() {
  return ToNColor(_info.miSpecular);
}

double CNMaterial::getProportion() {
  return _info.miProportion;
}

double CNMaterial::getExponent() {
  return _info.miExponent;
}

double CNMaterial::getTransparency() {
  return _info.miTransparency;
}

double CNMaterial::getReflectivity() {
  return _info.miReflectivity;
}

IPtr<INMaterial> CreateNMaterial(const TMaterialInfo& info) {
  return make<CNMaterial>(info);
}

}  // namespace quorix
