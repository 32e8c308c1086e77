// The value record through which the element properties dialog edits one or several parts at
// once: one value per editable property, the fields that take part (used) and those that still
// have one common value over all the parts merged into the record (valid).
#pragma once

#include <cstdint>
#include <string>

#include "scene/parts/parts.h"

namespace quorix {

enum TPartDataField : std::uint8_t {
  pdfName,
  pdfExtras,
  pdfLocked,
  pdfLeft,
  pdfBottom,
  pdfBack,
  pdfWidth,
  pdfHeight,
  pdfDepth,
  pdfWidthLock,
  pdfHeightLock,
  pdfDepthLock,
  pdfMaterial,
  pdfCutList,
  pdfCutLength,
  pdfCutWidth,
  pdfCutLengthO,
  pdfCutWidthO,
  pdfUseList,
  pdfUseMeasure,
  pdfPartList,
  pdfPriceID,
  pdfUseDimension,
  pdfLockPosition,
  pdf_n_mat_rot,
};
inline constexpr int PartDataFieldCount = pdf_n_mat_rot + 1;

// A set of fields, bit n for field n.
using TPartDataFields = std::uint32_t;
inline constexpr TPartDataFields PartDataField(TPartDataField field) {
  return TPartDataFields(1) << field;
}
inline constexpr TPartDataFields AllPartDataFields = (TPartDataFields(1) << PartDataFieldCount) - 1;

struct TPartData {
  std::string pdName;
  std::string pdExtras;
  bool pdLocked = false;
  double pdLeft = 0;
  double pdBottom = 0;
  double pdBack = 0;
  double pdWidth = 0;
  double pdHeight = 0;
  double pdDepth = 0;
  bool pdWidthLock = false;
  bool pdHeightLock = false;
  bool pdDepthLock = false;
  std::string pdMaterial;
  bool pdCutList = false;
  double pdCutLength = 0;
  double pdCutWidth = 0;
  std::int32_t pdCutLengthO = 0;
  std::int32_t pdCutWidthO = 0;
  bool pdUseList = false;
  TMeasure pdUseMeasure = maCount;
  bool pdPartList = false;
  std::int32_t pdPriceID = 0;
  bool pdUseDimension = false;
  bool pdLockPosition = false;
  TPartDataFields pdValidFields = 0;
  TPartDataFields pdUsedFields = 0;
  TMaterialRotation pd_n_mat_rot = mr_auto;
};

// Every field valid, none used; the values stay.
void InitPartData(TPartData& data);
// A field used by both records whose values differ loses its validity; data then takes other's
// values and the union of the used fields. Positions and sizes compare as the "input" format
// shows them.
void MergePartData(TPartData& data, const TPartData& other);
void ExcludeValidPartDataFields(TPartData& data, TPartDataFields fields);
void InvalidatePartDataField(TPartData& data, TPartDataField field);
void IncludeUsedPartDataFields(TPartData& data, TPartDataFields fields);
void UsePartDataField(TPartData& data, TPartDataField field);
void UnusePartDataField(TPartData& data, TPartDataField field);
// Used and valid.
bool HasPartDataField(const TPartData& data, TPartDataField field);
bool IsPartDataFieldUsed(const TPartData& data, TPartDataField field);

}  // namespace quorix
