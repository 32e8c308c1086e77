/*
 * Checks the text shown when a file cannot be opened: the exception's class picks the format, and
 * the two wrong-file classes also pass on a detail. Each row goes through OpenFailureMessage and
 * then ReportOpenFailure, whose box is caught by a substituted answerer. An abort yields neither
 * message nor box.
 */
#include "app/startup/open_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/byte_stream.h"
#include "core/base/class_registry.h"
#include "core/stream/class_io.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

TEST(OpenFailure, OneErrorBoxByTheFailuresClassWithTheNameAsGiven) {
  const std::string name = "../Проекты/кухня.sto";
  const struct {
    std::exception_ptr failure;
    std::string_view format;
    // Empty where the exception's own text is left out of the message, as with the class name
    // TNoSuchPart.
    std::string detail;
  } cases[] = {
      {std::make_exception_ptr(EWrongSignature("PSTX")), OpenWrongFileText, "PSTX"},
      {std::make_exception_ptr(EWrongFile("версия 9000")), OpenWrongFileText, "версия 9000"},
      {std::make_exception_ptr(EClassNotFound("TNoSuchPart")), OpenDamagedText, ""},
      {std::make_exception_ptr(EFCreateError("Cannot create file")), OpenCannotCreateText, ""},
      {std::make_exception_ptr(EFOpenError("Cannot open file")), OpenNoAccessText, ""},
      {std::make_exception_ptr(EReadError()), OpenReadErrorText, ""},
      {std::make_exception_ptr(std::runtime_error("no memory")), OpenReadErrorText, ""},
      {std::make_exception_ptr(42), OpenReadErrorText, ""},
  };
  std::vector<std::pair<std::string, int>> shown;
  const TMessageBoxAnswerer previous =
      SetMessageBoxAnswerer([&](const std::string& text, const std::string&, int flags) {
        shown.emplace_back(text, flags);
        return IDOK;
      });
  for (const auto& c : cases) {
    shown.clear();
    const std::optional<TOpenFailureMessage> message = OpenFailureMessage(name, c.failure);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->format, c.format);
    EXPECT_EQ(message->detail, c.detail);
    ReportOpenFailure(name, c.failure);
    ASSERT_EQ(shown.size(), 1u);
    // The name goes in as given, still relative, and the box must agree with the format and detail
    // checked above.
    EXPECT_EQ(shown[0].first, FormatText(c.format, {name, c.detail}));
    EXPECT_EQ(shown[0].second, MB_ICONERROR);
  }
  shown.clear();
  EXPECT_FALSE(OpenFailureMessage(name, std::make_exception_ptr(EAbort())));
  ReportOpenFailure(name, std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(shown.empty());
  // The substituted answerer refers to shown, so it has to be replaced before that vector goes out
  // of scope.
  SetMessageBoxAnswerer(previous);
}

}  // namespace
}  // namespace quorix
