/*
 * Shows the program's picture over a text block that is put together again at each show.
 * GetAboutForm hands out the one shared window, show(bool) sets its timing and centres it, and the
 * show event then fetches AboutText, which joins the dealer's file or the default text with the
 * version line. ReadDealerText takes the file through a bounded read, decoding, cleaning and
 * trimming, in that order.
 */
#include "app/dialogs/about_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <fstream>

#include "app/dialogs/dialog_pictures.h"
#include "app/dialogs/web_browser_wrapper.h"
#include "app/startup/quor_tools.h"
#include "core/base/code_page.h"
#include "core/config/paths.h"
#include "platform/program_files.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/forms/nc_sync.h"

namespace quorix {

namespace {

TAboutForm* gAboutForm = nullptr;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMargin = 16;

// Line ends as "\n"; tabs stay, other control characters go.
std::string CleanText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that the bytes of multi-byte UTF-8 characters count as 0x80 and above and pass
    // the 0x20 test.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      result += '\n';
      // A pair counts as one line end: "a\r\n\rb" becomes "a\n\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || c >= 0x20) {
      if (c != 0x7F) result += static_cast<char>(c);
    }
  }
  return result;
}

// A byte-order mark names the encoding; without one the text is in the ANSI code page.
std::string Decode(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return DecodeDocument(bytes);
  }
  return AnsiToUtf8(bytes);
}

}  // namespace

std::optional<std::string> ReadDealerText(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes(DealerTextLimit, '\0');
  // A file shorter than the buffer sets the end and fail flags, which is no error here; bad()
  // alone tells a broken read, and gcount() gives the true length.
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  // Decoding comes first: in UTF-16 a line end is a two-byte unit, which cleaning the raw bytes
  // would tear apart.
  std::string text = CleanText(Decode(bytes));
  // The lines joined by line breaks: the last one has none.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string AboutText() {
  // The file may be written in any letter case.
  const std::optional<std::string> file = ResolveStoredPath(platform::ProgramFolder() + kDealerFileName);
  const std::optional<std::string> dealer = file ? ReadDealerText(*file) : std::nullopt;
  // An empty dealer file still counts as a text, so the default appears only when no file could be
  // read.
  return (dealer ? *dealer : std::string(kDefaultDealerText)) + "\n\n" +
         FormatText(kVersionLineFormat, {std::string_view(GetVersionText())});
}

TAboutForm::TAboutForm() {
  setObjectName("AboutForm");
  setFrame(false);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  _logoImage = new QLabel(this);
  QPixmap logo;
  const auto bytes = FindPicture(DialogPictures(), "splash");
  logo.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
  _logoImage->setPixmap(logo);
  // The label keeps the picture's own size, so the text below, with stretch 1, gets the height
  // that is left.
  _logoImage->setFixedSize(logo.size());
  _textLabel = new QLabel(this);
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setWordWrap(true);
  _textLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  _textLabel->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, kMargin);
  layout->setSpacing(0);
  layout->addWidget(_logoImage, 0, Qt::AlignTop | Qt::AlignHCenter);
  auto* text = new QVBoxLayout;
  text->setContentsMargins(kMargin, kMargin, kMargin, 0);
  text->addWidget(_textLabel, 1);
  layout->addLayout(text, 1);
}

void TAboutForm::show(bool splash) {
  // Both times are set on each call, since the shared window may still carry those of an earlier
  // splash.
  setForced(splash ? AboutSplashForced : 0);
  setAutohide(splash ? AboutSplashAutohide : 0);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // On a free area of 1920 x 1040 at the origin, the 640 x 480 window lands at (640, 280).
    QRect placed(QPoint(), size());
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
  }
  TSplashForm::show();
  raise();
}

void TAboutForm::showEvent(QShowEvent* event) {
  _textLabel->setText(QString::fromStdString(AboutText()));
  TSplashForm::showEvent(event);
  // Paired with the call in hideEvent, so the window is registered while it is shown.
  RegisterNCSyncWindow(this);
}

void TAboutForm::hideEvent(QHideEvent* event) {
  UnregisterNCSyncWindow(this);
  TSplashForm::hideEvent(event);
}

TAboutForm* GetAboutForm(bool create) {
  if (!create) return gAboutForm;
  return CreateFormOnce(gAboutForm);
}

}  // namespace quorix
