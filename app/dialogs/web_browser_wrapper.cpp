/*
 * Keeps a page's source as text in _source and shows it in a text browser. The load methods
 * replace _source and call show; the element setters rewrite it by id and call show again. Reads
 * go to _source and not to the view, so they also reach elements the view is not given. When the
 * id is not found, the source stays and nothing is redrawn.
 */
#include "app/dialogs/web_browser_wrapper.h"

#include <QFileInfo>
#include <QTextDocument>

#include "core/base/code_page.h"
#include "library/window/web_browser_ex.h"

namespace quorix {

namespace {

// Limits only what the view gets; _source keeps its full nesting.
constexpr std::size_t kShownDepth = 128;

}  // namespace

std::string DecodeDocument(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  const bool littleEndian = bytes.starts_with("\xFF\xFE");
  if (littleEndian || bytes.starts_with("\xFE\xFF")) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts behind the two-byte mark and drops an odd last byte. After FF FE, the bytes 10 04
    // give 0x10 | 0x04 << 8 = 0x0410; after FE FF the same unit is stored as 04 10.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // Unsigned, because a negative char would set the upper bits of the combined unit.
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      units += static_cast<char16_t>(littleEndian ? a | b << 8 : b | a << 8);
    }
    return Utf16ToUtf8(units);
  }
  return DecodePageText(bytes);
}

CWebBrowserWrapper::CWebBrowserWrapper(IInterface* controller, QTextBrowser* webBrowser)
    : Implements(controller), _webBrowser(webBrowser) {
  // about:blank
  show();
}

void CWebBrowserWrapper::loadFromStream(TStream& stream) {
  std::string bytes;
  char buffer[64 * 1024];
  // A result of zero or less ends the reading, and the bytes received until then are used.
  for (std::int64_t got; (got = stream.read(buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  _source = DecodeDocument(bytes);
  show();
}

void CWebBrowserWrapper::loadFromFile(const std::string& fileName) {
  // Opened before any member changes, so a failure leaves the current page and its base address in
  // place.
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  // Pictures and styles of the page come from its folder.
  _baseUrl = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(fileName)).absoluteFilePath());
  loadFromStream(stream);
}

void CWebBrowserWrapper::loadFromString(std::u16string_view text) {
  // Text has no folder of its own, so the base of an earlier file must not apply to it.
  _baseUrl = QUrl();
  _source = Utf16ToUtf8(text);
  show();
}

std::string CWebBrowserWrapper::getDocumentElement() {
  return _source;
}

std::string CWebBrowserWrapper::getElementHTML(const std::string& id) {
  return GetElementInnerHtml(_source, id);
}

void CWebBrowserWrapper::setElementHTML(const std::string& id, const std::string& html) {
  if (std::optional<std::string> changed = ReplaceElementInnerHtml(_source, id, html)) {
    _source = std::move(*changed);
    show();
  }
}

void CWebBrowserWrapper::setElementVisible(const std::string& id, bool visible) {
  if (std::optional<std::string> changed = SetElementDisplay(_source, id, ElementDisplayText(visible))) {
    _source = std::move(*changed);
    show();
  }
}

std::optional<THtmlElement> CWebBrowserWrapper::findElement(const std::string& id) {
  return FindHtmlElement(_source, id);
}

void CWebBrowserWrapper::show() {
  // The QPointer turns null when the browser is destroyed; the source can still be read and
  // changed after that.
  if (!_webBrowser) return;
  // Set before setHtml, so that relative addresses in the new page resolve against its own base.
  _webBrowser->document()->setBaseUrl(_baseUrl);
  // The view knows no "display" style: hidden elements are left out of what it gets. Its parser
  // slows with the square of the nesting, which a damaged page can make deep.
  _webBrowser->setHtml(
      QString::fromStdString(WithLimitedNesting(WithoutHiddenElements(_source), kShownDepth)));
}

IPtr<IWebBrowserWrapper> CreateWebBrowserWrapper(IInterface* controller, QTextBrowser* webBrowser) {
  return make<CWebBrowserWrapper>(controller, webBrowser);
}

}  // namespace quorix
