/*
 * Builds one units frame for each settings object and shows the one whose index the combo box has
 * selected. Frames and combo items are made in the same loop, so their order agrees. Loading,
 * storing and the change handler go to all frames, whichever is showing.
 */
#include "app/dialogs/format_settings_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/units_frame.h"
#include "core/config/conversion_impl.h"

namespace quorix {

TFormatSettingsFrame::TFormatSettingsFrame(QWidget* owner) : QWidget(owner) {
  CategoryLabel = new QLabel(kFormatCategory, this);
  CategoryComboBox = new QComboBox(this);
  PagesPanel = new QWidget(this);
  auto* pages = new QVBoxLayout(PagesPanel);
  pages->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(CategoryLabel);
  top->addWidget(CategoryComboBox, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(PagesPanel, 1);

  const IPtr<INamedObjectList<IFormatSettings>> list = GetConversionManager()->getSettingsList();
  // A missing list counts as empty, which leaves no frames and hides the combo box.
  const std::int32_t count = list ? list->getCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const IPtr<IFormatSettings> settings = list->getItem(i);
    CategoryComboBox->addItem(QString::fromStdString(settings->getCaption()));
    auto* frame = new TUnitsFrame(PagesPanel);
    frame->setSettings(settings.get());
    // The combo box index of this category, by which CategoryComboBoxChange finds the frame again.
    frame->setProperty("Tag", i);
    frame->setVisible(i == 0);
    pages->addWidget(frame);
    _frames.push_back(frame);
  }
  pages->addStretch(1);
  CategoryComboBox->setCurrentIndex(count > 0 ? 0 : -1);
  if (count < 2) {
    CategoryLabel->hide();
    CategoryComboBox->hide();
  }
  // Connected last, so filling the combo box does not run the handler while the frames are still
  // being made.
  connect(CategoryComboBox, &QComboBox::currentIndexChanged, this, [this](int) { CategoryComboBoxChange(); });
}

void TFormatSettingsFrame::CategoryComboBoxChange() {
  // Hiding all before showing one keeps two frames from taking up room together; index -1 matches
  // no Tag and leaves the panel empty.
  for (TUnitsFrame* frame : _frames) frame->hide();
  for (TUnitsFrame* frame : _frames)
    if (frame->property("Tag").toInt() == CategoryComboBox->currentIndex()) frame->show();
}

void TFormatSettingsFrame::setData() {
  for (TUnitsFrame* frame : _frames) frame->setData();
}

void TFormatSettingsFrame::getData() {
  for (TUnitsFrame* frame : _frames) frame->getData();
}

void TFormatSettingsFrame::setOnChanged(std::function<void()> handler) {
  for (TUnitsFrame* frame : _frames) frame->setOnChanged(handler);
}

}  // namespace quorix
