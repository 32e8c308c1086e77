// The docking layout: the main window's saved state as base64 in one XML element with the state's
// SHA-256, on one line so that a settings store's value holds it too. Reading
// takes at most MaxLayoutFileSize bytes, and a state is handed to restoreState only once it decoded.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <optional>
#include <string>

namespace quorix {

inline constexpr qint64 MaxLayoutFileSize = 1 << 20;
QByteArray EncodeLayout(const QByteArray& state);
// The state of a layout file's text; none for text that is no layout, does not decode or whose
// state is not the one written.
std::optional<QByteArray> DecodeLayout(const QByteArray& text);
// Reads at most MaxLayoutFileSize bytes; none for a missing, larger or damaged file.
std::optional<QByteArray> ReadLayoutFile(const std::string& fileName);
// Through a temporary file beside it; raises when it cannot be written.
void WriteLayoutFile(const std::string& fileName, const QByteArray& state);
// Restores only a state that decoded; false (the window as it was) for one Qt refuses.
bool RestoreLayout(QMainWindow& window, const std::optional<QByteArray>& state);

}  // namespace quorix
