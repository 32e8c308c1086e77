/*
 * Turns colour values into text and back, both ways through one table of names with a numeric form
 * as the fallback. System colours are matched by their symbolic value and not resolved, so
 * "clBtnFace" stays a reference to the system colour instead of freezing its current RGB value.
 */
#include "core/raster/graphics_color_names.h"

#include <cstdio>

#include "core/base/sys_utils.h"

namespace quorix {

namespace {

// The names view string literals, so an entry owns no memory and the table can be constexpr.
struct TColorName {
  TColor color;
  std::string_view name;
};

// The framework's table, in its order: where two names share a value the first one is written.
constexpr TColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

}  // namespace

std::string ColorToString(TColor color) {
  // The whole value must match, top byte included: 0x010000FF is not clRed and is written as
  // "$010000FF".
  for (const TColorName& entry : kColorNames) {
    if (entry.color == color) return std::string(entry.name);
  }
  // Room for exactly "$", eight digits and the terminating zero. The unsigned cast prints a
  // negative value by its bits: SystemColor(25), which has no entry, gives "$FF000019".
  char text[10];
  std::snprintf(text, sizeof text, "$%.8X", static_cast<unsigned>(color));
  return text;
}

std::optional<TColor> StringToColor(std::string_view text) {
  for (const TColorName& entry : kColorNames) {
    if (SameText(entry.name, text)) return entry.color;
  }
  // Reached only when no name matched; the result may be empty, so the caller must test it before
  // use.
  return TextToInt(text);
}

}  // namespace quorix
