// The frame that edits an output picture size: the list of resolutions, the width and height and
// whether they keep their proportions. Export windows embed it and own its configuration's file.
#pragma once

#include <QWidget>
#include <memory>

#include "core/base/update.h"
#include "plugins/builtin/common/papi_frames_resolution.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace quorix {

class TIntSpinEdit;

class TResolutionFrame final : public QWidget, public TResolutionRefresh {
 public:
  static constexpr const char* DesignText = "640x480";
  static constexpr const char* RatioCaption = "Пропорции";
  static constexpr const char* ResolutionCaption = "Разрешение:";
  static constexpr const char* WidthCaption = "Ширина:";
  static constexpr const char* HeightCaption = "Высота:";

  explicit TResolutionFrame(QWidget* owner = nullptr);
  ~TResolutionFrame() override;

  TResolutionConfig& config() { return *_config; }

  // Shows the configuration: the list texts, the entry the size matches, the size and the ratio.
  void refresh() override;

  QLabel* image;
  QComboBox* combobox;
  QCheckBox* checkbox;
  TIntSpinEdit* edit_width;
  TIntSpinEdit* edit_height;
  QLabel* label_resolution;
  QLabel* label_width;
  QLabel* label_height;

 private:
  void checkbox_click();
  void combobox_change();
  void edit_width_change();
  void edit_height_change();

  // Keeps the frame's own writes into its controls from coming back as the user's changes.
  TBinaryLock _lock;
  std::unique_ptr<TResolutionConfig> _config;
};

}  // namespace quorix
