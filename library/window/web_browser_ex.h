// The page view of library information pages and plug-in windows: a text browser that shows
// local HTML pages as they are written by whoever built a library. It runs no script, loads only
// files below the folders it is allowed, opens no window and follows no link to an outside address.
#pragma once

#include <QTextBrowser>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QMenu;

namespace quorix {

enum class THostUIFlag : std::uint8_t {
  hfDialog,
  hfNo3DBorder,
  hfNoScrollBars,
  hfOpenNewWindow,
  hfFlatScrollBars
};
// A set of THostUIFlag, one bit per flag.
using THostUIFlags = std::uint8_t;

inline constexpr THostUIFlags HostUIFlag(THostUIFlag flag) {
  return static_cast<THostUIFlags>(1u << static_cast<unsigned>(flag));
}

// The page's bytes as text: in the charset its meta tags declare when that is one we know, else
// as UTF-8 when the bytes are valid UTF-8, else as Windows-1251.
std::string DecodePageText(std::string_view bytes);

// Whether the page may load the file: a local path that, with "." and ".." resolved, lies below one
// of the folders (each ending with "/").
bool IsAllowedPageFile(const std::string& path, const std::vector<std::string>& folders);

class TWebBrowserEx : public QTextBrowser {
 public:
  explicit TWebBrowserEx(QWidget* parent = nullptr);
  ~TWebBrowserEx() override;

  THostUIFlags getHostUIFlags() const { return _hostUIFlags; }
  // No 3-D border: no frame; no scroll bars: both policies off.
  void setHostUIFlags(THostUIFlags flags);
  bool getEnableIEContextMenu() const { return _enableIEContextMenu; }
  void setEnableIEContextMenu(bool value) { _enableIEContextMenu = value; }
  // The menu the page's context click shows in place of the browser's own; none: see above.
  void setPopupMenu(QMenu* menu) { _popupMenu = menu; }
  // The folders whose files pages may show and load.
  void setAllowedFolders(std::vector<std::string> folders) { _allowedFolders = std::move(folders); }
  const std::vector<std::string>& getAllowedFolders() const { return _allowedFolders; }

  // Shows the local page; false, showing nothing new, when it may not be shown or cannot be read.
  bool navigate(const std::string& fileName);
  const std::string& getLocation() const { return _location; }

  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void linkClicked(const QUrl& link);
  // The local file the address names, resolved against the shown page; empty for an outside one.
  std::string localFile(const QUrl& link) const;

  THostUIFlags _hostUIFlags = 0;
  bool _enableIEContextMenu = true;
  QMenu* _popupMenu = nullptr;
  std::vector<std::string> _allowedFolders;
  std::string _location;
};

}  // namespace quorix
