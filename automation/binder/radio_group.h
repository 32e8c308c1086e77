// A framed column of radio buttons of which at most one is chosen, read and written by its index.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>

class QVBoxLayout;

namespace quorix {

class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(const QString& caption = {}, QWidget* parent = nullptr);

  // Appends a button with the caption; its index is the count before the call.
  void addItem(const QString& caption);
  int getCount() const;
  // The chosen button; -1 when none is.
  int getItemIndex() const;
  // Chooses the button; an index that names none leaves every button off.
  void setItemIndex(int index);
  // Tells of every change of the chosen button, by the user or by the program.
  QButtonGroup* buttons() const { return _buttons; }

 private:
  QButtonGroup* _buttons;
  QVBoxLayout* _layout;
};

}  // namespace quorix
