/*
 * Gives plug-ins their own copy of an image, held by the bitmap until detachHandle hands the
 * section over.
 */
#include "scene/entities/pimp_structure_bitmap.h"

namespace quorix {

std::unique_ptr<TDIBSection> CBitmap::detachHandle() {
  return _dib ? DetachDIBHandle(*_dib) : nullptr;
}

TDIBSection* CBitmap::getHandle() {
  return _dib ? _dib->dibHandle : nullptr;
}

IPtr<INBitmap> CreateNBitmap(const TDIB* dib) {
  return make<CBitmap>(dib ? CloneDIB(*dib, true) : TDIBHolder());
}

}  // namespace quorix
