// The settings both renderers share, bound once in render/data: an INI that sets every one of them
// away from its default, and the checks that a configuration read it into the shared variables.
// A renderer that still bound its own copy of a key would leave the shared variable at its default
// whenever its registration came first.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/config/config_impl.h"
#include "core/config/config_intf.h"
#include "render/data/print_preview_intf.h"
#include "render/data/renderer_handles.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_labels.h"
#include "support/temp_folder.h"

namespace quorix::testing {

inline constexpr const char* SharedRenderSettingsINI =
    "[display]\ndetails=20\ndimensionFont.name=Tahoma\ndimensionFont.size=14\n"
    "labelFont.name=Courier\nlabelFont.size=9\n"
    "[edit]\nHandleSize=5\ngrid.x=0.25\ngrid.y=0.125\ngrid.z=2\n"
    "[print]\nresolution=600\n";

// Binds the settings of render/data.
inline void RegisterSharedRenderSettings(IConfiguration* configuration) {
  RegisterScanSettings(configuration);
  RegisterLabelSettings(configuration);
  RegisterHandleSettings(configuration);
  RegisterPrintSettings(configuration);
}

inline void ResetSharedRenderSettings() {
  Details = 12;
  DimensionFontName = "Arial";
  DimensionFontSize = 10;
  LabelFontName = "Arial";
  LabelFontSize = 10;
  HandleSize = 3;
  GridSteps = {0.5, 0.5, 0.5};
  PrintResolution = 300;
}

// Reads SharedRenderSettingsINI into configuration and checks that every shared variable took its
// value; the variables are back at their defaults afterwards.
inline void ExpectSharedRenderSettingsRead(IConfiguration* configuration) {
  const TTempFolder folder;
  LoadConfigurationFromINI(configuration, folder.write("shared.ini", SharedRenderSettingsINI));
  EXPECT_EQ(Details, 20);
  EXPECT_EQ(DimensionFontName, "Tahoma");
  EXPECT_EQ(DimensionFontSize, 14);
  EXPECT_EQ(LabelFontName, "Courier");
  EXPECT_EQ(LabelFontSize, 9);
  EXPECT_EQ(HandleSize, 5);
  EXPECT_EQ(GridSteps, (std::array<double, 3>{0.25, 0.125, 2}));
  EXPECT_EQ(PrintResolution, 600);
  ResetSharedRenderSettings();
}

}  // namespace quorix::testing
