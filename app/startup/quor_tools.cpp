/*
 * Supplies the texts by which the program names itself and tells whether the primary screen shows
 * enough colours. Version and title are put together on each call, from build constants and a
 * replaceable title-extension slot, the one piece of state kept here. The desktop registry key is
 * built on the application key, so a change to the root reaches both.
 */
#include "app/startup/quor_tools.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <utility>

#include "app/startup/quor_consts.h"
#include "core/config/config_impl.h"

namespace quorix {

namespace {

// Pads with zeros on the left up to minimumDigits: 5 with a minimum of 2 gives "05", while 15
// needs no padding and 123 is never cut. The buffer suffices for the 16-bit version numbers, which
// have five digits at most.
void AppendNumber(std::string& text, unsigned value, int minimumDigits = 1) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(std::max(0, minimumDigits - int(end - digits)), '0');
  text.append(digits, end);
}

// Being a function-local static, the slot is constructed on first use, so it can be filled or read
// at any point of start-up.
TTitleExtensionSlot& TitleExtensionSlot() {
  static TTitleExtensionSlot slot;
  return slot;
}

}  // namespace

std::string VersionText(const TVersionNumbers& version) {
  std::string text;
  AppendNumber(text, version.major);
  text += '.';
  AppendNumber(text, version.minor, 2);
  if (version.release == 0 && version.build == 0) return text;
  text += '.';
  AppendNumber(text, version.release);
  if (version.build == 0) return text;
  text += '.';
  AppendNumber(text, version.build);
  return text;
}

std::string GetVersionText() {
  return VersionText(
      {QUORIX_VERSION_MAJOR, QUORIX_VERSION_MINOR, QUORIX_VERSION_PATCH, QUORIX_VERSION_TWEAK});
}

std::string GetProductTitle() {
  return std::string(ProductName);
}

void SetTitleExtensionSlot(TTitleExtensionSlot slot) {
  TitleExtensionSlot() = std::move(slot);
}

std::string GetTitleText() {
  std::string title = GetProductTitle();
  if (const TTitleExtensionSlot& slot = TitleExtensionSlot())
    if (const std::optional<std::string> extension = slot()) title += ' ' + *extension;
  return title;
}

std::string GetIniFileName() {
  return "quorix.ini";
}

std::string GetApplicationRegistryKey() {
  return GetConfigurationKey(std::string(RegistryName)) + "\\";
}

std::string GetDesktopRegistryKey() {
  return GetApplicationRegistryKey() + "desktop\\";
}

std::string GetLanguageCode() {
  return "rus";
}

bool IsColorDepthSufficient(int bitsPerPixel) {
  return bitsPerPixel >= 16;
}

bool IsColorDepthSufficient() {
  // The cast gives null both without an application object and with one that has no GUI, so the
  // screen is asked for only when a QGuiApplication exists.
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  return screen && IsColorDepthSufficient(screen->depth());
}

}  // namespace quorix
