// The printing tests read the PDF files they print with poppler's tools.
#pragma once

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <string>

namespace quorix::testing {

// What the tool wrote to its standard output; empty when it failed.
inline std::string RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return process.readAllStandardOutput().toStdString();
}

inline int PdfPageCount(const std::string& file) {
  const std::string info = RunTool("pdfinfo", {QString::fromStdString(file)});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The text of one page (1-based), or of all pages when page is 0.
inline std::string PdfText(const std::string& file, int page = 0) {
  QStringList arguments;
  if (page > 0) arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
  arguments << "-layout" << QString::fromStdString(file) << "-";
  return RunTool("pdftotext", arguments);
}

// One page rendered at the resolution.
inline QImage PdfPageImage(const std::string& file, int page, int dpi, const std::string& stem) {
  RunTool("pdftoppm", {"-f", QString::number(page), "-l", QString::number(page), "-r", QString::number(dpi),
                       "-png", "-singlefile", QString::fromStdString(file), QString::fromStdString(stem)});
  return QImage(QString::fromStdString(stem + ".png"));
}

}  // namespace quorix::testing
