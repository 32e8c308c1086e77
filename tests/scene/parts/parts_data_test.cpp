/*
 * Checks how two part records are merged and how the sets of used and valid fields behave. A field
 * counts as present only when it is both used and valid; merging joins the used sets, takes the
 * other record's value and withdraws validity where both used the field with different values.
 * Lengths are compared as the global input format displays them, so the fixture fixes the units
 * and puts the settings back afterwards.
 */
#include "scene/parts/parts_data.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/config/format_settings.h"

namespace quorix {
namespace {

class PartData : public ::testing::Test {
 protected:
  PartData() {
    static std::once_flag created;
    // The settings are global and created once per process. This must come before the reads below,
    // which go through InputFormatSettings.
    std::call_once(created, CreateDefaultFormatSettings);
    _precision = InputFormatSettings->getPrecision();
    _units = InputFormatSettings->getUnitsName();
    InputFormatSettings->setUnitsName("m");
  }
  ~PartData() override {
    InputFormatSettings->setPrecision(_precision);
    InputFormatSettings->setUnitsName(_units);
  }

  // A record using the one field.
  static TPartData Using(TPartDataField field) {
    TPartData data;
    // Starts with every field valid and none used, so the field marked next is the only one
    // present.
    InitPartData(data);
    UsePartDataField(data, field);
    return data;
  }

 private:
  std::int32_t _precision = 0;
  std::string _units;
};

TEST_F(PartData, LengthsMergeAsTheInputFormatShowsThem) {
  // With 0 decimals 100.2 and 100.4 both show as 100 and merge as equal; with 1 decimal they
  // differ.
  for (const auto& [precision, valid] : {std::pair{0, true}, {1, false}}) {
    InputFormatSettings->setPrecision(precision);
    TPartData data = Using(pdfWidth);
    data.pdWidth = 100.2;
    TPartData other = Using(pdfWidth);
    other.pdWidth = 100.4;
    MergePartData(data, other);
    EXPECT_EQ(HasPartDataField(data, pdfWidth), valid) << precision;
    EXPECT_EQ(data.pdWidth, 100.4);
  }
}

TEST_F(PartData, CutSizesMustBeExactlyEqual) {
  InputFormatSettings->setPrecision(0);
  TPartData data = Using(pdfCutLength);
  data.pdCutLength = 100.2;
  TPartData other = Using(pdfCutLength);
  other.pdCutLength = 100.4;
  MergePartData(data, other);
  // Precision 0 would show both as 100, but cut sizes ignore the display format.
  EXPECT_FALSE(HasPartDataField(data, pdfCutLength));
}

TEST_F(PartData, AFieldUsedByOneRecordStaysValidAndTakesTheOtherValue) {
  TPartData data = Using(pdfName);
  data.pdName = "a";
  TPartData other = Using(pdfExtras);
  other.pdName = "b";
  MergePartData(data, other);
  EXPECT_TRUE(HasPartDataField(data, pdfName));
  EXPECT_TRUE(HasPartDataField(data, pdfExtras));
  // The other value is taken even though that record does not use the name.
  EXPECT_EQ(data.pdName, "b");
}

TEST_F(PartData, TextsCompareWithCase) {
  TPartData data = Using(pdfMaterial);
  data.pdMaterial = "Oak";
  TPartData other = Using(pdfMaterial);
  other.pdMaterial = "oak";
  MergePartData(data, other);
  EXPECT_FALSE(HasPartDataField(data, pdfMaterial));
  // A conflict only clears validity; the field stays marked as used.
  EXPECT_TRUE(IsPartDataFieldUsed(data, pdfMaterial));
}

TEST_F(PartData, FieldSets) {
  TPartData data;
  data.pdUsedFields = 5;
  InitPartData(data);
  // The low 25 bits, all set. The 5 stored beforehand shows that initialising also clears the used
  // set.
  EXPECT_EQ(data.pdValidFields, 0x1FFFFFFu);
  EXPECT_EQ(data.pdUsedFields, 0u);
  UsePartDataField(data, pdf_n_mat_rot);
  EXPECT_TRUE(HasPartDataField(data, pdf_n_mat_rot));
  InvalidatePartDataField(data, pdf_n_mat_rot);
  EXPECT_FALSE(HasPartDataField(data, pdf_n_mat_rot));
  EXPECT_TRUE(IsPartDataFieldUsed(data, pdf_n_mat_rot));
  IncludeUsedPartDataFields(data, PartDataField(pdfName) | PartDataField(pdfLocked));
  // Locked is now used but not valid, while the name is both.
  ExcludeValidPartDataFields(data, PartDataField(pdfLocked));
  EXPECT_TRUE(HasPartDataField(data, pdfName));
  EXPECT_FALSE(HasPartDataField(data, pdfLocked));
  UnusePartDataField(data, pdfName);
  EXPECT_FALSE(IsPartDataFieldUsed(data, pdfName));
}

}  // namespace
}  // namespace quorix
