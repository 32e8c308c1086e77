/*
 * Fills a combo box with the environment maps found on disk and translates between its rows and
 * the maps' values. The constructor lists the folder once and stores the values in _maps in the
 * order the captions are added, so a row's index is also the index of its value; the two must stay
 * in step. A choice made by the user reaches the change handler, a value set by code does not.
 */
#include "editor/lights/environment_frame.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <algorithm>

#include "core/base/sys_utils.h"
#include "core/config/paths.h"
#include "core/runtime/file_enum.h"

namespace quorix {

namespace {

constexpr std::string_view MapMask = "*.posx";
constexpr std::string_view MapNameExtension = ".environmentmap";

bool EndsWithText(std::string_view text, std::string_view tail) {
  // The size is tested first: with a shorter text the subtraction would wrap round and substr
  // would throw.
  return text.size() >= tail.size() && AnsiSameText(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

std::vector<TEnvironmentMap> ListEnvironmentMaps(const std::string& folder) {
  std::vector<TEnvironmentMap> maps{{TEnvironmentFrame::NoneCaption, ""}};
  // No folder set is no folder: the pattern alone would search the working folder.
  if (folder.empty()) return maps;
  std::string root = folder;
  if (root.back() != '/') root += '/';
  for (const std::string& path : EnumFiles(root + std::string(MapMask), ffRecursive | ffRelative, 0, 0)) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // The extension is cut only at a dot inside the file name, so a dot in a folder name does no
    // harm: "a.b/sky.posx" gives "a.b/sky".
    const std::string value = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    std::string name = value.substr(nameStart);
    // Only the caption is shortened: "sky.environmentmap.posx" is shown as "sky" but keeps the
    // value "sky.environmentmap".
    if (EndsWithText(name, MapNameExtension)) name.resize(name.size() - MapNameExtension.size());
    std::string caption = name;
    if (AnsiSameText(name, "default")) {
      const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
      const std::size_t parent = directory.rfind('/');
      // "outdoor/default.posx" is captioned "outdoor" and "outdoor/night/default.posx" is
      // captioned "night".
      caption = directory.empty()             ? std::string(TEnvironmentFrame::DefaultCaption)
                : parent == std::string::npos ? directory
                                              : directory.substr(parent + 1);
    }
    maps.push_back({std::move(caption), value});
  }
  return maps;
}

TEnvironmentFrame::TEnvironmentFrame(QWidget* parent)
    : QWidget(parent),
      EnvironmentLabel(new QLabel(QString::fromUtf8(EnvironmentCaption), this)),
      EnvironmentCombo(new QComboBox(this)) {
  resize(DesignWidth, DesignHeight);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 10, 14, 0);
  layout->setVerticalSpacing(4);
  layout->addWidget(EnvironmentLabel, 0, 0);
  layout->addWidget(EnvironmentCombo, 1, 0);
  layout->setRowStretch(2, 1);
  EnvironmentCombo->setEditable(false);
  {
    const QSignalBlocker blocker(EnvironmentCombo);
    EnvironmentCombo->clear();
    for (TEnvironmentMap& map : ListEnvironmentMaps(EnvironmentsFolder)) {
      EnvironmentCombo->addItem(QString::fromStdString(map.caption));
      _maps.push_back(std::move(map.value));
    }
  }
  // Only the user's choices are changes; selecting a loaded value is none.
  connect(EnvironmentCombo, &QComboBox::activated, this, [this] { EnvironmentComboChange(); });
}

std::string TEnvironmentFrame::environment() const {
  const int index = EnvironmentCombo->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= _maps.size()) return {};
  return _maps[static_cast<std::size_t>(index)];
}

void TEnvironmentFrame::set_environment(std::string_view value) {
  std::string wanted(value);
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  const auto found = std::find_if(_maps.begin(), _maps.end(),
                                  [&](const std::string& map) { return AnsiSameText(map, wanted); });
  // Index -1 clears the selection. environment() then returns the empty value, just as it does for
  // the row that means no map; hasSelection() tells the two apart.
  EnvironmentCombo->setCurrentIndex(found == _maps.end() ? -1 : static_cast<int>(found - _maps.begin()));
}

void TEnvironmentFrame::EnvironmentComboChange() {
  if (_on_change) _on_change(this);
}

}  // namespace quorix
