/*
 * Checks the render settings shared through the configuration by writing them to an INI file and
 * reading the values back, and checks the fallback for an unusable print resolution.
 */
#include <gtest/gtest.h>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "support/shared_render_settings.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

TEST(SharedRenderSettings, EveryKeyIsBoundOnceWithItsDefaultAndRead) {
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  testing::RegisterSharedRenderSettings(configuration.get());
  const testing::TTempFolder folder;
  const IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  // The exact counts catch a key added to or lost from a section, which the reads of single values
  // below would miss. The fallbacks passed to those reads differ from the expected values, so a
  // missing key cannot pass as a default.
  EXPECT_EQ(written->readSection("display").size(), 7u);
  EXPECT_EQ(written->readSection("edit").size(), 4u);
  EXPECT_EQ(written->readSection("print").size(), 1u);
  EXPECT_EQ(written->readInteger("display", "details", 0), 12);
  EXPECT_EQ(written->readString("display", "dimensionFont.name", ""), "Arial");
  EXPECT_EQ(written->readInteger("display", "labelFont.size", 0), 10);
  EXPECT_EQ(written->readInteger("edit", "HandleSize", 0), 3);
  EXPECT_EQ(written->readFloat("edit", "grid.z", 0), 0.5);
  EXPECT_EQ(written->readInteger("print", "resolution", 0), 300);

  testing::ExpectSharedRenderSettingsRead(configuration.get());
}

TEST(SharedRenderSettings, APrintResolutionBelowOneReadsAsTheDefault) {
  for (const std::int32_t stored : {0, -72}) {
    PrintResolution = stored;
    EXPECT_EQ(EffectivePrintResolution(), 300) << stored;
  }
  // A positive value is used as it stands. The setting is global, so it goes back to 300 at the
  // end.
  PrintResolution = 600;
  EXPECT_EQ(EffectivePrintResolution(), 600);
  PrintResolution = 300;
}

}  // namespace
}  // namespace quorix
