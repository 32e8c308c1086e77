/*
 * Shows library pages from local disk in a text browser that reads no file outside the allowed
 * folders. A page opened by navigate and the pictures and style sheets it asks for pass the same
 * folder and size checks, and HTML bytes become UTF-8 through one decoder. A clicked link either
 * scrolls the current page or goes back through navigate. The location stored there is the base
 * for later relative links, and the allowed folders must be set first, since an empty list refuses
 * every path.
 */
#include "library/window/web_browser_ex.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/code_page.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

// Pages bigger than this are not shown: a library page is a few kilobytes.
constexpr std::uintmax_t kMaxPageBytes = 16u << 20;

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 would give as plain char.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The charset a meta tag declares in the page's head ("charset=..." in either form), lower case.
std::string DeclaredCharset(std::string_view bytes) {
  const std::string head = Lower(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
  std::size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    const std::size_t end = head.find('>', at);
    const std::string tag = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Steps past this "<meta" so that the continue below cannot find the same tag again and loop
    // forever.
    at += 5;
    const std::size_t charset = tag.find("charset");
    if (charset == std::string::npos) continue;
    std::size_t pos = charset + 7;
    // For content="text/html; charset=windows-1251" this skips the "=", and the next loop stops at
    // the closing quote, leaving windows-1251. The quoted form charset="utf-8" works alike.
    while (pos < tag.size() && (tag[pos] == ' ' || tag[pos] == '=' || tag[pos] == '"' || tag[pos] == '\''))
      ++pos;
    std::size_t stop = pos;
    while (stop < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[stop])) || tag[stop] == '-' ||
                                 tag[stop] == '_' || tag[stop] == ':' || tag[stop] == '.')) {
      ++stop;
    }
    if (stop > pos) return tag.substr(pos, stop - pos);
  }
  return {};
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    // U+FFFD signals a malformed sequence unless the text really contains that character, whose
    // own encoding is EF BF BD.
    if (NextUtf8(bytes, pos) == U'\uFFFD' && bytes.substr(start, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

}  // namespace

// Tries the evidence from strongest to weakest: byte order mark, declared charset, valid UTF-8,
// and finally the ANSI code page. An unknown charset, or one whose decoding fails, falls through
// to the last two.
std::string DecodePageText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  const std::string charset = DeclaredCharset(bytes);
  if (charset == "utf-8" || charset == "utf8") return std::string(bytes);
  if (charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251") return AnsiToUtf8(bytes);
  if (!charset.empty()) {
    QStringDecoder decoder(charset.c_str());
    if (decoder.isValid()) {
      const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
      if (!decoder.hasError()) return text.toStdString();
    }
  }
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return AnsiToUtf8(bytes);
}

bool IsAllowedPageFile(const std::string& path, const std::vector<std::string>& folders) {
  if (path.empty() || path.front() != '/') return false;
  // Folding ".." before the comparison is essential: with the folder "/lib/", "/lib/../etc/x"
  // becomes "/etc/x" and is refused.
  const std::string normal = fs::path(path).lexically_normal().string();
  for (const std::string& folder : folders) {
    // The trailing slash keeps "/lib" from also matching "/library/x", so a folder given without
    // it is ignored.
    if (folder.empty() || folder.back() != '/') continue;
    const std::string base = fs::path(folder).lexically_normal().string();
    if (normal.size() > base.size() && normal.compare(0, base.size(), base) == 0) return true;
  }
  return false;
}

TWebBrowserEx::TWebBrowserEx(QWidget* parent) : QTextBrowser(parent) {
  // Every link goes through linkClicked, which opens nothing outside.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { linkClicked(link); });
}

TWebBrowserEx::~TWebBrowserEx() = default;

void TWebBrowserEx::setHostUIFlags(THostUIFlags flags) {
  if (flags == _hostUIFlags) return;
  _hostUIFlags = flags;
  setFrameShape(flags & HostUIFlag(THostUIFlag::hfNo3DBorder) ? QFrame::NoFrame : QFrame::StyledPanel);
  const Qt::ScrollBarPolicy policy =
      flags & HostUIFlag(THostUIFlag::hfNoScrollBars) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

// Any refusal returns false before the state changes, leaving the current page and its location in
// place.
bool TWebBrowserEx::navigate(const std::string& fileName) {
  if (!IsAllowedPageFile(fileName, _allowedFolders)) return false;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(fs::path(fileName), error);
  if (error || size > kMaxPageBytes) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Must be set before setHtml, because resources requested for the new page are resolved against
  // it.
  _location = fileName;
  // Relative pictures and style sheets resolve against the page's folder, through loadResource.
  document()->setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
  setHtml(QString::fromStdString(DecodePageText(bytes)));
  return true;
}

// With "/lib/a/page.html" open, "pic/1.png" gives "/lib/a/pic/1.png"; a web address gives an empty
// string, which the callers treat as nothing to load.
std::string TWebBrowserEx::localFile(const QUrl& link) const {
  const QUrl base = QUrl::fromLocalFile(QString::fromStdString(_location));
  const QUrl resolved = link.isRelative() ? base.resolved(link) : link;
  if (!resolved.isLocalFile()) return {};
  return resolved.toLocalFile().toStdString();
}

QVariant TWebBrowserEx::loadResource(int type, const QUrl& name) {
  const std::string file = localFile(name);
  if (!IsAllowedPageFile(file, _allowedFolders)) return {};
  std::error_code error;
  if (fs::file_size(fs::path(file), error) > kMaxPageBytes || error) return {};
  if (type == QTextDocument::HtmlResource) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QString::fromStdString(DecodePageText(bytes));
  }
  // Hands over the checked absolute path, so the base class does not resolve the name again by its
  // own rules.
  return QTextBrowser::loadResource(type, QUrl::fromLocalFile(QString::fromStdString(file)));
}

void TWebBrowserEx::linkClicked(const QUrl& link) {
  // A bare "#top" scrolls within the page instead of reloading it.
  if (link.hasFragment() && (link.isRelative() && link.path().isEmpty())) {
    scrollToAnchor(link.fragment());
    return;
  }
  const std::string file = localFile(link);
  if (!file.empty()) navigate(file);
}

// An assigned popup menu takes precedence over the built-in one; with neither, a right click shows
// nothing.
void TWebBrowserEx::contextMenuEvent(QContextMenuEvent* event) {
  if (_popupMenu) {
    _popupMenu->popup(event->globalPos());
    return;
  }
  if (_enableIEContextMenu) QTextBrowser::contextMenuEvent(event);
}

}  // namespace quorix
