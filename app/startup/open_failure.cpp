/*
 * Turns a caught exception into the text of an error box. OpenFailureMessage throws it again so
 * that the catch clauses can sort it by class, and ReportOpenFailure shows the result, if there is
 * one.
 */
#include "app/startup/open_failure.h"

#include "core/base/byte_stream.h"
#include "core/base/class_registry.h"
#include "core/stream/class_io.h"
#include "ui/forms/mbox.h"

namespace quorix {

std::optional<TOpenFailureMessage> OpenFailureMessage(const std::string& fileName,
                                                      std::exception_ptr failure) {
  // The general read error is the default, which a failure of another class keeps.
  TOpenFailureMessage message{OpenReadErrorText, fileName, {}, MB_ICONERROR};
  try {
    // The pointer must hold an exception: rethrowing a null one is undefined.
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    return std::nullopt;
  } catch (const EWrongFile& e) {
    message.format = OpenWrongFileText;
    message.detail = e.getMessage();
  } catch (const EClassNotFound&) {
    message.format = OpenDamagedText;
  } catch (const EFCreateError&) {
    message.format = OpenCannotCreateText;
  } catch (const EFOpenError&) {
    message.format = OpenNoAccessText;
  } catch (...) {
  }
  return message;
}

void ReportOpenFailure(const std::string& fileName, std::exception_ptr failure) {
  if (const std::optional<TOpenFailureMessage> message = OpenFailureMessage(fileName, failure))
    FormatMessageBox(message->format, {message->fileName, message->detail}, message->flags);
}

}  // namespace quorix
