// The tool palette: a small frameless window that opens beside a toolbar button with a grid of
// buttons for a group of related actions. It never takes the activation or the focus from the main
// window and closes on the first click or key that is not meant for it.
#pragma once

#include <QAction>
#include <QPoint>
#include <QWidget>
#include <span>
#include <vector>

namespace quorix {

class TToolbarButtonEx;

class TToolPalette final : public QWidget {
 public:
  static constexpr int CellWidth = 24;
  static constexpr int CellHeight = 23;
  static constexpr int Border = 2;
  static constexpr int FadeMs = 100;

  explicit TToolPalette(QWidget* parent = nullptr);
  ~TToolPalette() override;

  // Shows a button per visible action (a null entry: a disabled blank button) at the point, in
  // screen coordinates, in a grid of at least rows rows; a palette already showing is refilled.
  void popup(const QPoint& point, std::span<QAction* const> actions, int rows);
  // Hides it and stops watching the application's events.
  void closeUp();
  const std::vector<TToolbarButtonEx*>& buttons() const { return _buttons; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool holds(QObject* object) const;

  std::vector<TToolbarButtonEx*> _buttons;
  bool _watching = false;
};

// The process's palette, made on first use.
TToolPalette* GetToolPalette();
void PopupToolPalette(const QPoint& point, std::span<QAction* const> actions, int rows);

}  // namespace quorix
