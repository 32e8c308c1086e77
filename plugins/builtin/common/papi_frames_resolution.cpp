/*
 * Keeps an output size in step with a list of presets, a fixed proportion and the view window.
 * Setters change the size, recompute what depends on it and end by calling the frame's refresh(),
 * which may read the configuration back, so the state has to be complete by then. The proportion
 * is stored when a preset is chosen, the ratio switched or the settings read, and the width and
 * height setters then work from that stored value. Without a frame the notification is skipped.
 */
#include "plugins/builtin/common/papi_frames_resolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/base/sys_utils.h"
#include "core/config/config_impl.h"

namespace quorix {

namespace {

// The size in the proportions of the ratio, to the nearest pixel with halves to even.
std::int32_t Proportional(double value) {
  const double rounded = std::nearbyint(value);
  // NaN has to go before the clamp, which would pass it through to a cast with no defined result.
  if (std::isnan(rounded)) return 0;
  return static_cast<std::int32_t>(
      std::clamp(rounded, 0.0, double(std::numeric_limits<std::int32_t>::max())));
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // Empty parts are kept, so a text ending in the separator yields one last empty part.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

TResolutionConfig::TResolutionConfig(TResolutionRefresh* frame) : _frame(frame) {}

void TResolutionConfig::read(const std::string& fileName, const std::string& section) {
  const IPtr<IINI> ini = CreateFileINI(fileName);
  _width = ini->readInteger(section, "width", _width);
  _height = ini->readInteger(section, "height", _height);
  _use_ratio = ini->readBool(section, "ratio", _use_ratio);
  // The fallback is the default list, not the list held before the call.
  parse_resolutions(ini->readString(section, "resolutions", _default_resolutions));
  // The setters use the stored ratio, so it must be taken again from the size just read.
  update_ratio();
}

void TResolutionConfig::write(const std::string& fileName, const std::string& section) {
  const IPtr<IINI> ini = CreateFileINI(fileName);
  ini->writeInteger(section, "width", _width);
  ini->writeInteger(section, "height", _height);
  ini->writeBool(section, "ratio", _use_ratio);
  ini->updateFile();
}

void TResolutionConfig::update_window(std::int32_t width, std::int32_t height) {
  _window_width = width;
  _window_height = height;
  // Only a side that the chosen preset left at 0 follows the window; the other keeps its number.
  if (_use_window_width) _width = width;
  if (_use_window_height) _height = height;
  refresh_frame();
}

bool TResolutionConfig::validate() {
  // The upper bound is raised to at least the lower one, because std::clamp needs its bounds in
  // order even if the two limits were set the wrong way round.
  const std::int32_t width =
      std::clamp(_width, _default_min_size, std::max(_default_min_size, _default_max_size));
  const std::int32_t height =
      std::clamp(_height, _default_min_size, std::max(_default_min_size, _default_max_size));
  if (width == _width && height == _height) return true;
  _width = width;
  _height = height;
  refresh_frame();
  return false;
}

void TResolutionConfig::parse_resolutions(const std::string& text) {
  _resolutions.clear();
  for (const std::string_view piece : Split(text, ';')) {
    const std::vector<std::string_view> parts = Split(piece, ',');
    // This also drops the empty piece after the final ";" of the default list.
    if (parts.size() < 2) continue;
    const std::optional<std::int32_t> width = TextToInt(Trim(parts[0]));
    const std::optional<std::int32_t> height = TextToInt(Trim(parts[1]));
    if (!width || !height || *width < 0 || *height < 0) continue;
    _resolutions.push_back({*width, *height, parts.size() > 2 ? std::string(parts[2]) : std::string()});
  }
}

std::string TResolutionConfig::display_text(std::size_t index) const {
  const TResolution& entry = _resolutions.at(index);
  // The pattern is outside text: only its five tokens are replaced, any other "%" stays as it is.
  std::string text = entry._text.empty() ? std::string("%w x %h") : entry._text;
  // The longer tokens go first because "%window" and "%ww" both begin with "%w", which would
  // otherwise eat their start. For a window of 800 by 600, "%ww x %wh %window" becomes "800 x 600
  // (okno)".
  text = AnsiReplaceText(text, "%window", WindowText);
  text = AnsiReplaceText(text, "%ww", std::to_string(_window_width));
  text = AnsiReplaceText(text, "%wh", std::to_string(_window_height));
  text = AnsiReplaceText(text, "%w", std::to_string(entry._width));
  return AnsiReplaceText(text, "%h", std::to_string(entry._height));
}

void TResolutionConfig::set_width(std::int32_t value) {
  if (value == _width) return;
  _width = value;
  // The ratio is width / height and is not recomputed here, so rounding does not build up over
  // many edits. With 640 by 480 stored as about 1.3333, a width of 800 gives a height of 600.
  if (_use_ratio && _ratio != 0) _height = Proportional(double(_width) / double(_ratio));
  refresh_frame();
}

void TResolutionConfig::set_height(std::int32_t value) {
  if (value == _height) return;
  _height = value;
  if (_use_ratio && _ratio != 0) _width = Proportional(double(_ratio) * double(_height));
  refresh_frame();
}

std::int32_t TResolutionConfig::get_resolution_index() const {
  for (std::size_t i = 0; i < _resolutions.size(); ++i) {
    const TResolution& entry = _resolutions[i];
    // A 0 is compared as the window's side. With the default list and a 640 by 480 window, a size
    // of 640 by 480 therefore matches entry 0, not the explicit entry 2.
    const std::int32_t width = entry._width == 0 ? _window_width : entry._width;
    const std::int32_t height = entry._height == 0 ? _window_height : entry._height;
    if (width == _width && height == _height) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TResolutionConfig::set_resolution_index(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= _resolutions.size()) return;
  const TResolution& entry = _resolutions[static_cast<std::size_t>(index)];
  _use_window_width = entry._width == 0;
  _use_window_height = entry._height == 0;
  _width = _use_window_width ? _window_width : entry._width;
  _height = _use_window_height ? _window_height : entry._height;
  // The preset brings its own proportions, so later edits of one side must follow these and not
  // the earlier ones.
  update_ratio();
  refresh_frame();
}

void TResolutionConfig::set_use_ratio(bool value) {
  if (value == _use_ratio) return;
  _use_ratio = value;
  // Switching on freezes the proportions of the current size; switching off sets the ratio to 0.
  update_ratio();
  refresh_frame();
}

void TResolutionConfig::update_ratio() {
  // A ratio of 0 means none: it avoids dividing by a zero height here, and the setters then leave
  // the other side alone.
  _ratio = _use_ratio && _height != 0 ? static_cast<float>(double(_width) / double(_height)) : 0.0F;
}

void TResolutionConfig::refresh_frame() {
  if (_frame != nullptr) _frame->refresh();
}

}  // namespace quorix
