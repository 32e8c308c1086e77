// The window the library update shows while it rewrites files: a line asking to wait and the file
// being rewritten.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace quorix {

class TProcessLibraryForm final : public QDialog {
 public:
  explicit TProcessLibraryForm(QWidget* parent = nullptr);

  // Shows the name shortened in the middle to the label's width and repaints at once.
  void setFileName(const std::string& value);
  QLabel* FileLabel() const { return _fileLabel; }

 private:
  QLabel* _label = nullptr;
  QLabel* _fileLabel = nullptr;
};

// The one progress window, made on first use.
TProcessLibraryForm* GetProcessLibraryForm();

}  // namespace quorix
