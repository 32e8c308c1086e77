// A tab bar whose tabs can be renamed in place: a second, slow click on the selected tab's text
// opens an editor over it after a second (a double click never does), Enter takes the new text and
// Escape keeps the old one. Editing also ends, taking the text, when the bar is resized, scrolled,
// wheeled, pressed, destroyed or loses the focus to another widget.
#pragma once

#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <functional>

namespace quorix {

class TBetterTabSet;

// The editor over the tab: no frame and no tab stop, 2 pixels of margin round its text.
class TInplaceEdit final : public QLineEdit {
 public:
  explicit TInplaceEdit(TBetterTabSet* tabSet);
  int tabIndex() const { return _tabIndex; }
  void setTabIndex(int index) { _tabIndex = index; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TBetterTabSet* _tabSet;
  int _tabIndex = -1;
};

class TBetterTabSet : public QTabBar {
 public:
  static constexpr int RenameDelayMs = 1000;

  explicit TBetterTabSet(QWidget* parent = nullptr);
  ~TBetterTabSet() override;

  // Whether the tab may be renamed (none: refused).
  std::function<bool(int tab)> onEditing;
  // The new text of the tab, which the handler may change.
  std::function<void(int tab, QString& text)> onEdited;
  std::function<void(int tab)> onCancelEdit;
  std::function<void(int tab, QRect& rect)> onGetEditRect;

  bool isEditing() const;
  virtual bool canEdit(int tab);
  // Starts renaming the tab; whether the editor runs now.
  virtual bool edit(int tab);
  void endEdit(bool cancel);
  // The width of the first count tabs, and of the scroll buttons when asked.
  int fullwidth(int count, bool includeScroller) const;
  // Where the editor of the tab goes.
  virtual QRect editRect(int tab) const;
  TInplaceEdit* inplaceEdit() const { return _inplaceEdit; }
  bool renamePending() const { return _timer.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void tabLayoutChange() override;

 private:
  void hookScrollButtons();

  bool _pendingEdit = false;
  TInplaceEdit* _inplaceEdit = nullptr;
  QTimer _timer;
};

}  // namespace quorix
