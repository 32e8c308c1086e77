/*
 * Keeps two bit sets beside a record's values, the used and the valid fields, so that one record
 * can stand for several parts. InitPartData has to run before the first merge, because merging
 * clears valid bits and sets none. Each merge compares the record with the next part's, takes over
 * that part's values and carries the reduced validity on.
 */
#include "scene/parts/parts_data.h"

#include "core/config/format_settings.h"

namespace quorix {

namespace {

// Both lengths go through the same format and the texts are compared, so doubles that differ only
// beyond the digits shown count as equal.
bool LengthsDiffer(double a, double b) {
  return InputFormatSettings->formatValue(1, a) != InputFormatSettings->formatValue(1, b);
}

// Whether the field's values differ between the records.
bool Differs(const TPartData& a, const TPartData& b, TPartDataField field) {
  switch (field) {
    case pdfName:
      return a.pdName != b.pdName;
    case pdfExtras:
      return a.pdExtras != b.pdExtras;
    case pdfLocked:
      return a.pdLocked != b.pdLocked;
    case pdfLeft:
      return LengthsDiffer(a.pdLeft, b.pdLeft);
    case pdfBottom:
      return LengthsDiffer(a.pdBottom, b.pdBottom);
    case pdfBack:
      return LengthsDiffer(a.pdBack, b.pdBack);
    case pdfWidth:
      return LengthsDiffer(a.pdWidth, b.pdWidth);
    case pdfHeight:
      return LengthsDiffer(a.pdHeight, b.pdHeight);
    case pdfDepth:
      return LengthsDiffer(a.pdDepth, b.pdDepth);
    case pdfWidthLock:
      return a.pdWidthLock != b.pdWidthLock;
    case pdfHeightLock:
      return a.pdHeightLock != b.pdHeightLock;
    case pdfDepthLock:
      return a.pdDepthLock != b.pdDepthLock;
    case pdfMaterial:
      return a.pdMaterial != b.pdMaterial;
    case pdfCutList:
      return a.pdCutList != b.pdCutList;
    // The cut sizes compare as exact doubles, unlike the positions and sizes above.
    case pdfCutLength:
      return a.pdCutLength != b.pdCutLength;
    case pdfCutWidth:
      return a.pdCutWidth != b.pdCutWidth;
    case pdfCutLengthO:
      return a.pdCutLengthO != b.pdCutLengthO;
    case pdfCutWidthO:
      return a.pdCutWidthO != b.pdCutWidthO;
    case pdfUseList:
      return a.pdUseList != b.pdUseList;
    case pdfUseMeasure:
      return a.pdUseMeasure != b.pdUseMeasure;
    case pdfPartList:
      return a.pdPartList != b.pdPartList;
    case pdfPriceID:
      return a.pdPriceID != b.pdPriceID;
    case pdfUseDimension:
      return a.pdUseDimension != b.pdUseDimension;
    case pdfLockPosition:
      return a.pdLockPosition != b.pdLockPosition;
    case pdf_n_mat_rot:
      return a.pd_n_mat_rot != b.pd_n_mat_rot;
  }
  // Reached only for a value outside the enumerators; it counts as equal, so a merge leaves its
  // bit alone.
  return false;
}

}  // namespace

void InitPartData(TPartData& data) {
  data.pdValidFields = AllPartDataFields;
  data.pdUsedFields = 0;
}

void MergePartData(TPartData& data, const TPartData& other) {
  // Validity starts from data's own set; other's valid bits are not consulted. If the set is
  // binary 111 and only the names differ, bit 0 goes and 110 stays.
  TPartDataFields valid = data.pdValidFields;
  for (int f = 0; f < PartDataFieldCount; ++f) {
    const auto field = TPartDataField(f);
    if (IsPartDataFieldUsed(data, field) && IsPartDataFieldUsed(other, field) && Differs(data, other, field))
      valid &= ~PartDataField(field);
  }
  const TPartDataFields used = data.pdUsedFields | other.pdUsedFields;
  // The copy replaces both field sets with other's as well, so they are worked out before it and
  // put back after it.
  data = other;
  data.pdValidFields = valid;
  data.pdUsedFields = used;
}

void ExcludeValidPartDataFields(TPartData& data, TPartDataFields fields) {
  data.pdValidFields &= ~fields;
}

void InvalidatePartDataField(TPartData& data, TPartDataField field) {
  data.pdValidFields &= ~PartDataField(field);
}

void IncludeUsedPartDataFields(TPartData& data, TPartDataFields fields) {
  data.pdUsedFields |= fields;
}

void UsePartDataField(TPartData& data, TPartDataField field) {
  data.pdUsedFields |= PartDataField(field);
}

// The valid bit is left as it is, so a field used again later is still invalid if a merge found it
// differing.
void UnusePartDataField(TPartData& data, TPartDataField field) {
  data.pdUsedFields &= ~PartDataField(field);
}

bool HasPartDataField(const TPartData& data, TPartDataField field) {
  return (data.pdUsedFields & data.pdValidFields & PartDataField(field)) != 0;
}

bool IsPartDataFieldUsed(const TPartData& data, TPartDataField field) {
  return (data.pdUsedFields & PartDataField(field)) != 0;
}

}  // namespace quorix
