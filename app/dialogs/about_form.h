// The about window, which is also the splash window of start-up: the program's picture over the
// dealer's text and the version line, on white, above every window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ui/forms/vcl_forms_splash.h"

class QLabel;

namespace quorix {

inline constexpr const char* kDealerFileName = "DEALER.TXT";
// The dealer's text when the program folder has none.
inline constexpr const char* kDefaultDealerText =
    "QUORIX - проектирование интерьеров и мебели в трёх измерениях.\n"
    "Обратитесь к вашему поставщику за обновлениями и поддержкой.";
inline constexpr const char* kVersionLineFormat = "Версия %s";
// As much of the dealer's file as the window shows.
inline constexpr std::size_t DealerTextLimit = 64 * 1024;
inline constexpr int AboutSplashForced = 5000;  // milliseconds
inline constexpr int AboutSplashAutohide = 10000;

// The file's first DealerTextLimit bytes as text: UTF-8 or UTF-16 after their byte-order marks,
// else Windows-1251; line ends become "\n" and other control characters go. nullopt when the file
// cannot be read.
std::optional<std::string> ReadDealerText(const std::string& fileName);
// The dealer's text (the file beside the program, else the default), an empty line and the
// version line.
std::string AboutText();

class TAboutForm : public TSplashForm {
 public:
  TAboutForm();

  using TSplashForm::show;
  // As the splash, shown for at least 5 s and hidden after 10 s; else until the user closes it.
  void show(bool splash);

  QLabel* logoImage() const { return _logoImage; }
  QLabel* textLabel() const { return _textLabel; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* _logoImage;
  QLabel* _textLabel;
};

// With create, the window, made now if needed; without, the existing one or nullptr.
TAboutForm* GetAboutForm(bool create);

}  // namespace quorix
