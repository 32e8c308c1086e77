/*
 * Converts property texts and switches the program's decimal separator to the property one. The
 * static float conversions pass that separator explicitly, so they do not depend on the switch;
 * the switch serves other code that reads the program-wide setting. It comes in two forms: an
 * object that remembers the separator it found, and an enter/leave pair that shares one counter
 * and one saved character.
 */
#include "plugins/builtin/common/papi_tools_dot_separator.h"

#include <cfloat>
#include <cmath>

#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace {

// Property texts are written and read with this separator whatever the program's separator is.
constexpr char PropertySeparator = '.';

std::int32_t gDotSeparatorCount = 0;
// Holds the separator to restore only while the count is above 0.
char gSavedSeparator = PropertySeparator;

[[noreturn]] void RaiseConvertError(std::string_view text, const char* kind) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + kind + " value");
}

}  // namespace

// The old separator is read before the body overwrites it. A nested scope thus saves "." and puts
// "." back, so scopes must end in the reverse order of their creation.
CPropertyIO::CPropertyIO() : _separator(DecimalSeparator()) {
  SetDecimalSeparator(PropertySeparator);
}

CPropertyIO::~CPropertyIO() {
  SetDecimalSeparator(_separator);
}

bool CPropertyIO::tryStrToInt(std::string_view text, std::int32_t& value) {
  const std::optional<std::int32_t> read = TextToInt(text);
  if (!read) return false;
  // Written only on success; on failure the caller's variable keeps its value.
  value = *read;
  return true;
}

std::int32_t CPropertyIO::strToIntDef(std::string_view text, std::int32_t def) {
  std::int32_t value = 0;
  return tryStrToInt(text, value) ? value : def;
}

std::int32_t CPropertyIO::strToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!tryStrToInt(text, value)) RaiseConvertError(text, "integer");
  return value;
}

bool CPropertyIO::tryStrToBool(std::string_view text, bool& value) {
  std::int32_t number = 0;
  // Numbers are tried before the words, so the "-1" that boolToStr writes reads back as true.
  if (tryStrToInt(text, number)) {
    value = number != 0;
    return true;
  }
  if (SameText(text, "True")) {
    value = true;
    return true;
  }
  if (SameText(text, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool CPropertyIO::strToBoolDef(std::string_view text, bool def) {
  bool value = false;
  return tryStrToBool(text, value) ? value : def;
}

bool CPropertyIO::strToBool(std::string_view text) {
  bool value = false;
  if (!tryStrToBool(text, value)) RaiseConvertError(text, "boolean");
  return value;
}

bool CPropertyIO::tryStrToFloat(std::string_view text, long double& value) {
  const std::optional<long double> read = TextToFloat(text, PropertySeparator);
  // Beyond a double no property holds it: such a text is damage, not a number.
  if (!read || !std::isfinite(*read) || std::fabs(*read) > DBL_MAX) return false;
  value = *read;
  return true;
}

long double CPropertyIO::strToFloatDef(std::string_view text, long double def) {
  long double value = 0;
  return tryStrToFloat(text, value) ? value : def;
}

long double CPropertyIO::strToFloat(std::string_view text) {
  long double value = 0;
  if (!tryStrToFloat(text, value)) RaiseConvertError(text, "floating point");
  return value;
}

std::string CPropertyIO::intToStr(std::int32_t value) {
  // A reader gets the omitted 0 back by calling strToIntDef with a default of 0.
  return value == 0 ? std::string() : std::to_string(value);
}

std::string CPropertyIO::boolToStr(bool value) {
  return value ? "-1" : std::string();
}

std::string CPropertyIO::floatToStr(long double value) {
  // A value such as 1e-17 counts as 0 and is left out.
  if (std::fabs(value) <= 1e-16L) return {};
  return FloatToStr(value, PropertySeparator);
}

void enter_dot_separator() {
  // Only the step from 0 to 1 saves; a nested enter would otherwise overwrite the saved separator
  // with ".".
  if (gDotSeparatorCount++ == 0) {
    gSavedSeparator = DecimalSeparator();
    SetDecimalSeparator(PropertySeparator);
  }
}

void leave_dot_separator() {
  // Checked before the decrement: a count of -1 would make the next enter skip saving and
  // switching.
  if (gDotSeparatorCount == 0) {
    if (ExceptionLogging()) AppendExceptionLog("leave_dot_separator without enter_dot_separator, ignored");
    return;
  }
  if (--gDotSeparatorCount == 0) SetDecimalSeparator(gSavedSeparator);
}

}  // namespace quorix
