/*
 * Gives each radio button an id equal to its position, so the group's checked id serves directly
 * as the item index.
 */
#include "automation/binder/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace quorix {

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), _buttons(new QButtonGroup(this)), _layout(new QVBoxLayout(this)) {
  _buttons->setExclusive(true);
}

void TRadioGroup::addItem(const QString& caption) {
  auto* button = new QRadioButton(caption, this);
  // The count is taken before the button joins: the third button gets id 2.
  _buttons->addButton(button, getCount());
  _layout->addWidget(button);
}

int TRadioGroup::getCount() const {
  return static_cast<int>(_buttons->buttons().size());
}

int TRadioGroup::getItemIndex() const {
  return _buttons->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
  // An exclusive group keeps one button on: only without exclusivity can all go off.
  _buttons->setExclusive(false);
  // With -1 or an index past the end no id matches, so all go off.
  for (QAbstractButton* button : _buttons->buttons()) button->setChecked(_buttons->id(button) == index);
  _buttons->setExclusive(true);
}

}  // namespace quorix
