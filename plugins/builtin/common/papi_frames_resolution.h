// The size of an output picture: a list of named resolutions, the chosen width and height, whether
// they keep their proportions, and the size of the view window that entries of 0 follow. The frame
// that edits it is told of every change through TResolutionRefresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorix {

struct TResolution {
  std::int32_t _width = 0;   // 0: the width of the view window
  std::int32_t _height = 0;  // 0: the height of the view window
  std::string _text;         // display pattern, may be empty
};

// What the configuration calls after each change, so that its frame shows it again.
class TResolutionRefresh {
 public:
  virtual void refresh() = 0;

 protected:
  ~TResolutionRefresh() = default;
};

class TResolutionConfig {
 public:
  // The list the settings fall back on when they hold none.
  static constexpr const char* DefaultResolutions =
      "0,0,%ww x %wh %window;320,240,%w x %h (4:3);640,480,%w x %h (4:3);800,600,%w x %h (4:3);"
      "1024,768,%w x %h (4:3);1600,1200,%w x %h (4:3);1280,720,%w x %h (HD);1920,1080,%w x %h (Full HD);";
  // What "%window" stands for in a display pattern.
  static constexpr const char* WindowText = "(okno)";

  explicit TResolutionConfig(TResolutionRefresh* frame);

  // Reads "width", "height", "ratio" and "resolutions" of the section; what the file lacks keeps
  // its current value. The frame is not refreshed.
  void read(const std::string& fileName, const std::string& section);
  // Writes "width", "height" and "ratio" and saves the file; the list is never written.
  void write(const std::string& fileName, const std::string& section);
  // The view window's size; a width or height that follows the window takes it.
  void update_window(std::int32_t width, std::int32_t height);
  // Clamps the size into [default_min_size, default_max_size]; False when it had to.
  bool validate();

  // Replaces the list by the pieces "width,height[,pattern]" of the text (separated by ";");
  // a piece without two integers of at least 0 is skipped.
  void parse_resolutions(const std::string& text);
  // The combo box text of a list entry for the current window size.
  std::string display_text(std::size_t index) const;

  std::int32_t get_default_min_size() const { return _default_min_size; }
  void set_default_min_size(std::int32_t value) { _default_min_size = value; }
  std::int32_t get_default_max_size() const { return _default_max_size; }
  void set_default_max_size(std::int32_t value) { _default_max_size = value; }
  const std::vector<TResolution>& get_resolutions() const { return _resolutions; }
  std::int32_t get_width() const { return _width; }
  void set_width(std::int32_t value);
  std::int32_t get_height() const { return _height; }
  void set_height(std::int32_t value);
  std::int32_t get_window_width() const { return _window_width; }
  void set_window_width(std::int32_t value) { update_window(value, _window_height); }
  std::int32_t get_window_height() const { return _window_height; }
  void set_window_height(std::int32_t value) { update_window(_window_width, value); }
  // The first entry that the current size matches; -1 when none does.
  std::int32_t get_resolution_index() const;
  // Takes the size of the entry; a negative or unknown index is ignored.
  void set_resolution_index(std::int32_t index);
  bool get_use_ratio() const { return _use_ratio; }
  void set_use_ratio(bool value);

 private:
  void update_ratio();
  void refresh_frame();

  std::string _default_resolutions = DefaultResolutions;
  std::int32_t _default_min_size = 16;
  std::int32_t _default_max_size = 6400;
  std::vector<TResolution> _resolutions;
  float _ratio = 0;
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::int32_t _window_width = 0;
  std::int32_t _window_height = 0;
  bool _use_ratio = false;
  TResolutionRefresh* _frame;
  bool _use_window_width = false;
  bool _use_window_height = false;
};

}  // namespace quorix
