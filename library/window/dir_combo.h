// The folder combo of the library window: one entry, the chosen folder, and in place of a list a
// drop-down tree of the folders below the root. It remembers for each root the folder last chosen
// under it and returns there when that root is set again.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "library/window/dir_tree.h"

namespace quorix {

class TDirectoryComboBox;

// The drop-down: a popup window holding the tree, closed by a click outside, Return, Escape or Tab.
class TPopupForm : public QWidget {
 public:
  explicit TPopupForm(TDirectoryComboBox& comboBox);
  ~TPopupForm() override;

  TDirectoryTreeView* treeView() const { return _treeView; }
  // Below the combo, or above it when it would leave the screen's bottom; slides open when the
  // desktop animates combo boxes.
  void popup();
  // Hides the drop-down; take first copies the tree's selection into the combo.
  void closeUp(bool take);

  // Height of the drop-down for the visible node count and the combo's maximum row count.
  static int PopupHeight(int maxVisibleItems, int visibleCount);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void treeSelectionChanged();

  TDirectoryComboBox& _comboBox;
  TDirectoryTreeView* _treeView = nullptr;
  QPoint _mousePos;
  QPointer<QWidget> _oldFocus;
};

class TDirectoryComboBox : public QComboBox {
 public:
  explicit TDirectoryComboBox(QWidget* parent = nullptr);
  ~TDirectoryComboBox() override;

  const std::string& getRoot() const { return treeView()->getRoot(); }
  void setRoot(const std::string& root);
  const std::string& getDirectory() const { return treeView()->getDirectory(); }
  void setDirectory(const std::string& directory);
  // The single entry: the chosen folder, without its trailing "/".
  QString getText() const;
  void setText(const QString& text);
  QString getRootText() const { return treeView()->getCaption(); }
  void setRootText(const QString& text);
  bool getQuickLoad() const { return treeView()->getQuickLoad(); }
  void setQuickLoad(bool value) { treeView()->setQuickLoad(value); }
  bool getNotify() const { return treeView()->getNotify(); }
  void setNotify(bool value) { treeView()->setNotify(value); }
  bool droppedDown() const;

  void refresh();
  void directoryUp();
  void dropDown();

  TDirectoryTreeView* treeView() const;
  TPopupForm* popupForm() const { return _popupForm; }

  // After root or directory changed.
  std::function<void()> onChange;

  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TPopupForm;
  void record();

  TPopupForm* _popupForm = nullptr;
  // The last directory chosen under each root.
  std::map<std::string, std::string> _dirs;
};

}  // namespace quorix
