// What the user is told when a file does not open: one box by the failure's class, with the file
// name as it was given.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

inline constexpr std::string_view OpenWrongFileText = "Неправильный тип или версия файла: %s (%s)";
inline constexpr std::string_view OpenDamagedText = "Файл поврежден: %s";
inline constexpr std::string_view OpenCannotCreateText = "Невозможно создать файл: %s";
inline constexpr std::string_view OpenNoAccessText = "Нет доступа к файлу: %s";
inline constexpr std::string_view OpenReadErrorText = "Ошибка чтения файла: %s";

struct TOpenFailureMessage {
  std::string_view format;  // one of the texts above
  std::string fileName;     // the first "%s"
  std::string detail;       // the second "%s", where the format has one
  int flags;
};

// The box for the failure; nothing for a silent one (EAbort), which tells the user nothing.
std::optional<TOpenFailureMessage> OpenFailureMessage(const std::string& fileName,
                                                      std::exception_ptr failure);
// Shows that box through FormatMessageBox.
void ReportOpenFailure(const std::string& fileName, std::exception_ptr failure);

}  // namespace quorix
