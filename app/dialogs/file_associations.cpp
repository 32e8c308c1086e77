/*
 * Registers the program with the desktop by writing three files below a data folder and then
 * running the system's database tools on them. RegisterFileAssociations drives it: MimePackageText
 * and DesktopEntryText build the texts, WriteQuietly stores them and the icon, and RunToolQuietly
 * refreshes each database. The steps do not depend on each other's success, as failures are logged
 * or passed over.
 */
#include "app/dialogs/file_associations.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "app/dialogs/dialog_pictures.h"
#include "app/dialogs/html_elements.h"
#include "core/base/exception_log.h"
#include "core/base/save_file.h"
#include "platform/program_files.h"

namespace quorix {

namespace {

constexpr const char* kMimeDatabaseTool = "/usr/bin/update-mime-database";
constexpr const char* kDesktopDatabaseTool = "/usr/bin/update-desktop-database";
constexpr int kToolTimeout = 30000;  // milliseconds

// The bytes under the name, through the safe save; a failure leaves the file as it was.
void WriteQuietly(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  try {
    // The folders may not exist yet in a new user's data folder, and the stream needs them.
    std::filesystem::create_directories(file.parent_path());
    TSaveFileStream stream(file.string());
    stream.writeBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Reached only when the whole buffer was written without an exception.
    stream.commit();
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
}

void WriteQuietly(const std::filesystem::path& file, std::string_view text) {
  WriteQuietly(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void RunToolQuietly(const char* tool, const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code forms report a missing path as false instead of throwing, so an absent tool
  // simply ends the call.
  if (!std::filesystem::is_regular_file(tool, error) || !std::filesystem::is_directory(folder, error)) return;
  QProcess process;
  process.setProgram(tool);
  process.setArguments({QString::fromStdString(folder.string())});
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start();
  // Waits at most 30 s; a tool that hangs is ended so that it cannot hold up the caller for
  // longer.
  if (!process.waitForFinished(kToolTimeout)) process.kill();
}

}  // namespace

std::string DefaultDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') {
    // Trailing slashes go, but a lone "/" stays: "/data//" gives "/data".
    std::string folder = data;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

std::string DesktopExecArgument(std::string_view programFile) {
  // The quoting rule escapes " ` $ \ inside the quotes; the string rule, applied before it when the
  // file is read, then doubles every backslash. "%" stands for a field code unless doubled.
  std::string result = "\"";
  for (char c : programFile) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        // Two backslashes and the character reach the file: "/opt/a$b" is written as "/opt/a\\$b".
        // Reading the string leaves one backslash, and the quoting rule then takes that away.
        result += "\\\\";
        result += c;
        break;
      case '\\':
        // Four backslashes in the file stand for one in the path, halved once by each rule.
        result += "\\\\\\\\";
        break;
      case '%':
        result += "%%";
        break;
      case '\n':
        // A raw line end would cut the Exec line in two, so the string escape stands for it.
        result += "\\n";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\t':
        result += "\\t";
        break;
      default:
        result += c;
    }
  }
  result += '"';
  return result;
}

std::string MimePackageText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  const auto type = [&](const char* name, const char* description, const char* glob) {
    text += "  <mime-type type=\"" + EscapeHtmlText(name) + "\">\n";
    text += "    <comment>" + EscapeHtmlText(description) + "</comment>\n";
    text += "    <glob pattern=\"" + EscapeHtmlText(glob) + "\"/>\n";
    text += "  </mime-type>\n";
  };
  type(kElementMimeType, kElementFileDescription, "*.meb");
  type(kProjectMimeType, kProjectFileDescription, "*.sto");
  text += "</mime-info>\n";
  return text;
}

std::string DesktopEntryText(std::string_view programFile) {
  std::string text = "[Desktop Entry]\nType=Application\nName=QUORIX\n";
  // The field code is added after the escaping and outside the quotes, so its "%" stays single and
  // the desktop puts the opened file's path there.
  text += "Exec=" + DesktopExecArgument(programFile) + " %f\n";
  text += std::string("MimeType=") + kElementMimeType + ";" + kProjectMimeType + ";\n";
  text += "Icon=quorix\nTerminal=false\nNoDisplay=false\n";
  return text;
}

void RegisterFileAssociations(const std::string& dataHome) {
  RegisterFileAssociations(dataHome, platform::ExecutablePath());
}

void RegisterFileAssociations(const std::string& dataHome, const std::string& programFile) {
  const std::filesystem::path root(dataHome);
  WriteQuietly(root / "mime/packages/quorix.xml", MimePackageText());
  WriteQuietly(root / "applications/quorix.desktop", DesktopEntryText(programFile));
  // The file's base name must match the Icon key of the desktop entry, which names the icon
  // without folder or extension.
  WriteQuietly(root / "icons/hicolor/256x256/apps/quorix.png", FindPicture(DialogPictures(), "quorix"));
  // The tools read what lies in these folders, so they run after the files are written.
  RunToolQuietly(kMimeDatabaseTool, root / "mime");
  RunToolQuietly(kDesktopDatabaseTool, root / "applications");
}

}  // namespace quorix
