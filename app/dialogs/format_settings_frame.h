// The number formats of every format settings object of the conversion manager: a category combo
// picks which one's units frame shows.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;

namespace quorix {

class TUnitsFrame;

inline constexpr const char* kFormatCategory = "Категория";

class TFormatSettingsFrame : public QWidget {
 public:
  explicit TFormatSettingsFrame(QWidget* owner = nullptr);

  void setData();
  void getData();
  void setOnChanged(std::function<void()> handler);

  QComboBox* categoryComboBox() const { return CategoryComboBox; }
  const std::vector<TUnitsFrame*>& unitsFrames() const { return _frames; }

 private:
  void CategoryComboBoxChange();

  QLabel* CategoryLabel;
  QComboBox* CategoryComboBox;
  QWidget* PagesPanel;
  std::vector<TUnitsFrame*> _frames;
};

}  // namespace quorix
