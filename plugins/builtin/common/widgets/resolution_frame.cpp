/*
 * Ties a set of controls to a resolution configuration in both directions. A user's change runs
 * through a handler into a configuration setter, which calls refresh() on this frame, which writes
 * the resulting state into the controls. The shared lock breaks that circle: whoever takes it
 * first, handler or refresh, makes the handlers set off by those writes return at once.
 */
#include "plugins/builtin/common/widgets/resolution_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

#include "ui/widgets/spins.h"

namespace quorix {

namespace {

TIntSpinEdit* MakeSizeEdit(QWidget* parent) {
  auto* edit = new TIntSpinEdit(parent);
  // Any size may be typed on the way to the one wanted; the owner validates before use.
  edit->setUseMinValue(true);
  // Zero is the lower limit, not the configuration's minimum, since typing 640 passes through 6
  // and 64.
  edit->setMinValue(0);
  edit->setUseMaxValue(false);
  return edit;
}

}  // namespace

// The configuration only stores the pointer to this frame while being built, so no refresh()
// arrives before the controls are connected. Its list starts empty and reading settings does not
// refresh, so the owner calls refresh() after loading.
TResolutionFrame::TResolutionFrame(QWidget* owner)
    : QWidget(owner),
      image(new QLabel(this)),
      combobox(new QComboBox(this)),
      checkbox(new QCheckBox(QString::fromUtf8(RatioCaption), this)),
      edit_width(MakeSizeEdit(this)),
      edit_height(MakeSizeEdit(this)),
      label_resolution(new QLabel(QString::fromUtf8(ResolutionCaption), this)),
      label_width(new QLabel(QString::fromUtf8(WidthCaption), this)),
      label_height(new QLabel(QString::fromUtf8(HeightCaption), this)),
      _config(std::make_unique<TResolutionConfig>(this)) {
  const int side = style()->pixelMetric(QStyle::PM_LargeIconSize);
  image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(side, side));
  image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // A placeholder that the first refresh() clears away.
  combobox->addItem(QString::fromUtf8(DesignText));
  label_resolution->setBuddy(combobox);
  label_width->setBuddy(edit_width);
  label_height->setBuddy(edit_height);

  auto* grid = new QGridLayout(this);
  grid->addWidget(image, 0, 0, 3, 1);
  grid->addWidget(label_resolution, 0, 1);
  grid->addWidget(combobox, 0, 2, 1, 2);
  grid->addWidget(label_width, 1, 1);
  grid->addWidget(edit_width, 1, 2);
  // Spans the width and height rows, as it concerns both.
  grid->addWidget(checkbox, 1, 3, 2, 1);
  grid->addWidget(label_height, 2, 1);
  grid->addWidget(edit_height, 2, 2);
  grid->setColumnStretch(2, 1);

  // The clicked signal comes from user action, not from setChecked(), so refresh() does not
  // trigger it.
  connect(checkbox, &QCheckBox::clicked, this, [this] { checkbox_click(); });
  connect(combobox, &QComboBox::currentIndexChanged, this, [this] { combobox_change(); });
  edit_width->setOnChange([this](QObject*) { edit_width_change(); });
  edit_height->setOnChange([this](QObject*) { edit_height_change(); });
}

TResolutionFrame::~TResolutionFrame() {
  // The controls outlive the configuration by a moment: their change events must not reach it.
  QObject::disconnect(combobox, nullptr, this, nullptr);
  QObject::disconnect(checkbox, nullptr, this, nullptr);
  edit_width->setOnChange({});
  edit_height->setOnChange({});
}

void TResolutionFrame::refresh() {
  // Held when the refresh comes from a handler; otherwise taken, so the writes below stay ours.
  const TBinaryLock::TGuard guard(_lock);
  // A failed guard means one of the handlers below is still on the stack, waiting for its setter
  // to return.
  const bool fromHandler = !guard;
  {
    // Clearing and refilling moves the current index, and those passing changes must not go out as
    // choices.
    const QSignalBlocker blocker(combobox);
    combobox->clear();
    const std::size_t count = _config->get_resolutions().size();
    for (std::size_t i = 0; i < count; ++i)
      combobox->addItem(QString::fromStdString(_config->display_text(i)));
    // An index of -1 leaves the box without a selection when no entry has the current size.
    combobox->setCurrentIndex(_config->get_resolution_index());
  }
  // An edit the user is typing in keeps its text while it already stands for the size.
  if (!fromHandler || edit_width->getValue() != _config->get_width())
    edit_width->setValue(_config->get_width());
  // If the user types a width of 800 at 4:3, the height edit still showing 480 is set to 600 while
  // the width edit is left alone.
  if (!fromHandler || edit_height->getValue() != _config->get_height())
    edit_height->setValue(_config->get_height());
  checkbox->setChecked(_config->get_use_ratio());
}

void TResolutionFrame::checkbox_click() {
  // The guard lives until the setter has returned, so the refresh() it causes can tell that a
  // handler is running.
  const TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  _config->set_use_ratio(checkbox->isChecked());
}

void TResolutionFrame::combobox_change() {
  const TBinaryLock::TGuard guard(_lock);
  // No lock means that the change came from a write by this frame, and the configuration already
  // has that state.
  if (!guard) return;
  _config->set_resolution_index(combobox->currentIndex());
}

void TResolutionFrame::edit_width_change() {
  const TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  // With the ratio on, this can change the height as well, which reaches its edit through
  // refresh().
  _config->set_width(edit_width->getValue());
}

void TResolutionFrame::edit_height_change() {
  const TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  _config->set_height(edit_height->getValue());
}

}  // namespace quorix
