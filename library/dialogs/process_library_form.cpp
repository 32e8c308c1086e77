/*
 * Builds a small fixed-size window that stays on top and has no close button, and shows the
 * current file name in it during a long update. One instance is shared through
 * GetProcessLibraryForm, and each setFileName call replaces the name.
 */
#include "library/dialogs/process_library_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/forms/create_form.h"
#include "ui/forms/product_name.h"

namespace quorix {

namespace {

TProcessLibraryForm* gProcessLibraryForm = nullptr;

}  // namespace

TProcessLibraryForm::TProcessLibraryForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("ProcessLibraryForm");
  setWindowTitle(QString::fromUtf8(ProductName.data(), static_cast<qsizetype>(ProductName.size())));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(0);
  _label = new QLabel("Обновление библиотеки. Пожалуйста, подождите...", this);
  _label->setObjectName("Label1");
  _label->setAlignment(Qt::AlignCenter);
  _fileLabel = new QLabel(this);
  _fileLabel->setObjectName("FileLabel");
  _fileLabel->setFixedHeight(20);
  _fileLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  layout->addWidget(_label, 1);
  layout->addWidget(_fileLabel);
  // The 16 is the two 8-pixel margins. Inside them 377 by 60 remains, of which the file label
  // takes 20 in height and the message 40.
  setFixedSize(377 + 16, 60 + 16);
  // The label's width is known before the first showing.
  layout->activate();
}

void TProcessLibraryForm::setFileName(const std::string& value) {
  const QFontMetrics metrics(_fileLabel->font());
  _fileLabel->setText(
      metrics.elidedText(QString::fromStdString(value), Qt::ElideMiddle, _fileLabel->contentsRect().width()));
  // Paints immediately, since a scheduled update would wait for an event loop that a busy caller
  // does not run.
  repaint();
}

TProcessLibraryForm* GetProcessLibraryForm() {
  return CreateFormOnce(gProcessLibraryForm);
}

}  // namespace quorix
