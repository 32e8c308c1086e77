// The program's identity: name, version text, window title, configuration file, registry keys and
// language, and the check of the display's colours made before the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

// The four numbers of a version, most significant first.
struct TVersionNumbers {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// "6.15" for 6.15.0.0, "6.15.2" for 6.15.2.0, "6.15.2.7" for 6.15.2.7; the minor number always has
// two digits at least ("6.05").
std::string VersionText(const TVersionNumbers& version);
// The text of this build's version.
std::string GetVersionText();
std::string GetProductTitle();

// The text the first plug-in with a title extension gives, or nothing when no plug-in has one; the
// plug-in host fills the slot.
using TTitleExtensionSlot = std::function<std::optional<std::string>()>;
void SetTitleExtensionSlot(TTitleExtensionSlot slot);
// The product title, followed by a space and the plug-in's title extension when there is one.
std::string GetTitleText();

// The configuration file's name, beside the program (platform/program_files finds the folder).
std::string GetIniFileName();
// "Software\Orvek\Quor\".
std::string GetApplicationRegistryKey();
// The application key followed by "desktop\": the window layouts when the registry is used.
std::string GetDesktopRegistryKey();
std::string GetLanguageCode();

// True when a display of bitsPerPixel shows at least 65,536 colours.
bool IsColorDepthSufficient(int bitsPerPixel);
// The same for the primary screen; false without one.
bool IsColorDepthSufficient();

}  // namespace quorix
