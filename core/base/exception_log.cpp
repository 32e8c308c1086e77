/*
 * Turns an exception into one text entry and appends it to the program's log file.
 * HandleApplicationException drops silent exceptions and adds the address of its caller, while the
 * terminate handler passes no address. Both go through LogException, which stops there while the
 * process-wide flag is off; otherwise Describe builds the text and AppendExceptionLog dates,
 * converts and writes it. A failure while describing or writing costs the entry and does not reach
 * the caller.
 */
#include "core/base/exception_log.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <iconv.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "core/base/exceptions.h"
#include "platform/program_files.h"

namespace quorix {

namespace {

std::atomic<bool> g_exceptionLogging{false};

// Counted in characters, not bytes, and before the date line is added.
constexpr std::size_t DescriptionLimit = 1023;

std::string ClassName(const std::type_info* type) {
  if (!type) return "Exception";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  // A failed demangling falls back to the raw type name. The search below for the last scope
  // starts at the first '<', so scopes inside template arguments are ignored;
  // quorix::EConvertError is cut at 6 and gives EConvertError.
  const std::string name = status == 0 && demangled ? demangled.get() : type->name();
  // The class's own name, without the namespaces around it.
  const std::size_t scope = name.rfind("::", name.find('<'));
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

// The module holding address (its file name without folder) and the address's offset in it.
std::pair<std::string, std::uintptr_t> Locate(const void* address) {
  const auto raw = reinterpret_cast<std::uintptr_t>(address);
  Dl_info info{};
  if (address && ::dladdr(address, &info) != 0 && info.dli_fbase) {
    std::string module = info.dli_fname ? std::filesystem::path(info.dli_fname).filename().string() : "";
    if (module.empty()) module = platform::ProgramName();
    // Relative to the load base, so the number does not depend on where the module was loaded:
    // 0x7F0000001234 in a module based at 0x7F0000000000 gives 0x1234, which Hex8 writes as
    // 00001234.
    return {module, raw - reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
  }
  return {platform::ProgramName(), raw};
}

std::string Hex8(std::uintptr_t value) {
  char digits[2 * sizeof(value)];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (text.size() < 8) text.insert(0, 8 - text.size(), '0');
  return text;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first limit characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Continuation bytes are not counted, so the cut falls between characters: with limit 1, a
    // two-byte letter followed by "b" is cut at byte 2.
    if (!IsContinuationByte(text[at]) && count++ == limit) return text.substr(0, at);
  }
  return text;
}

// The log is ANSI text (Windows-1251). Characters that code page lacks become "?".
std::string ToAnsi(std::string_view text) {
  const iconv_t cd = ::iconv_open("CP1251", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out(text.size(), '\0');  // never longer than its UTF-8 form
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0 && ::iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
    // With no room left, the "?" below would be written past the end of out.
    if (errno == E2BIG) break;
    *to++ = '?';
    --outLeft;
    // iconv stops at the character it cannot convert. Stepping over its first byte and the
    // continuation bytes after it gives one "?" for the whole character and keeps the loop
    // advancing.
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && IsContinuationByte(*in));
  }
  ::iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The locale's short date, a blank and its long time.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::ostringstream text;
  try {
    text.imbue(std::locale(""));
  } catch (const std::runtime_error&) {
    // An unknown locale in the environment: the classic one stays.
  }
  text << std::put_time(&local, "%x %X");
  return text.str();
}

std::string Describe(const std::exception_ptr& exception, const void* address) {
  std::string className;
  std::string message;
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    className = ClassName(&typeid(e));
    message = e.what();
  } catch (...) {
    // A thrown object that is not a std::exception has a type name at most, and no message.
    className = ClassName(abi::__cxa_current_exception_type());
  }
  const auto [module, offset] = Locate(address);
  std::string text =
      "Exception " + className + " in module " + module + " at " + Hex8(offset) + ".\r\n" + message;
  if (!message.empty() && message.back() != '.') text += '.';
  text += "\r\n";
  return CutCharacters(text, DescriptionLimit);
}

bool IsSilent(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return IsSilentException(e);
  } catch (...) {
    return false;
  }
}

// Runs as the terminate handler, where current_exception is the uncaught exception if one led
// here. _Exit then ends the process without running static destructors or atexit functions;
// termination for another reason aborts.
[[noreturn]] void LastChance() {
  if (const std::exception_ptr exception = std::current_exception()) {
    LogException(exception, nullptr);
    std::_Exit(1);
  }
  std::abort();
}

}  // namespace

bool ExceptionLogging() noexcept {
  return g_exceptionLogging.load(std::memory_order_relaxed);
}

void SetExceptionLogging(bool on) noexcept {
  g_exceptionLogging.store(on, std::memory_order_relaxed);
}

void LogException(const std::exception_ptr& exception, const void* address) noexcept {
  if (!exception || !ExceptionLogging()) return;
  try {
    AppendExceptionLog(Describe(exception, address));
  } catch (...) {
    // Out of memory while describing: the entry is lost, as any other failure of the log.
  }
}

// Does not look at the logging flag itself; for exceptions LogException has checked it.
void AppendExceptionLog(const std::string& text) noexcept {
  try {
    const std::string entry = ToAnsi(NowText() + "\r\n" + text + "\r\n" + "\r\n");
    const std::string path = platform::BesideProgramForWriting(platform::ProgramName() + ".log");
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
      std::fwrite(entry.data(), 1, entry.size(), file);
      std::fclose(file);
    }
  } catch (...) {
    // A log that cannot be written loses the entry; nothing is raised, shown or retried.
  }
}

// Must stay out of line: the return address then lies in the code that called this function,
// whereas inlined it would belong to that code's own caller.
[[gnu::noinline]] void HandleApplicationException(const std::exception_ptr& exception) noexcept {
  if (!exception || IsSilent(exception)) return;
  LogException(exception, __builtin_extract_return_addr(__builtin_return_address(0)));
}

void InstallLastChanceHandler() {
  std::set_terminate(LastChance);
}

}  // namespace quorix
