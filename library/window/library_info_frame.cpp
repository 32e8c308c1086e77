/*
 * Shows an HTML page for a library item or folder in an embedded browser that fills the widget.
 * The search goes from the item's own page to index pages in ever higher folders, then to the root
 * and the program folder, and stops at the first file that exists. The name of the page last
 * loaded is kept, so that asking for it again costs no reload.
 */
#include "library/window/library_info_frame.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/config/paths.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

// The name with its extension, when it has one after the last "/", replaced by ext.
std::string ChangeExtension(const std::string& name, const std::string& ext) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + "." + ext;
}

// The search starts before the trailing "/", so "/a/b/" gives "/a/"; a path with no earlier slash
// comes back unchanged, which ends the climb in navigate.
std::string ParentFolder(const std::string& path) {
  if (path.size() < 2) return path;
  const std::size_t slash = path.find_last_of('/', path.size() - 2);
  return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

}  // namespace

TLibraryInfoFrame::TLibraryInfoFrame(QWidget* parent)
    : QWidget(parent), _webBrowser(new TWebBrowserEx(this)) {
  _webBrowser->setFocusPolicy(Qt::NoFocus);
  _webBrowser->setHostUIFlags(HostUIFlag(THostUIFlag::hfDialog) | HostUIFlag(THostUIFlag::hfNo3DBorder) |
                              HostUIFlag(THostUIFlag::hfOpenNewWindow));
  _webBrowser->setEnableIEContextMenu(false);
}

TLibraryInfoFrame::~TLibraryInfoFrame() = default;

void TLibraryInfoFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _webBrowser->setGeometry(0, 0, std::max(5, width()), std::max(5, height()));
}

bool TLibraryInfoFrame::showPage(const std::string& fileName, bool force) {
  std::error_code error;
  if (!fs::is_regular_file(fs::path(fileName), error)) return false;
  if (!force && fileName == _last_filename) return true;
  // A page outside the allowed folders, or one that cannot be read, leaves the pane as it was.
  if (_webBrowser->navigate(fileName)) _last_filename = fileName;
  return true;
}

bool TLibraryInfoFrame::findPage(const std::string& baseName, bool force) {
  for (const char* ext : {"html", "htm"}) {
    if (showPage(ChangeExtension(baseName, ext), force)) return true;
  }
  return false;
}

bool TLibraryInfoFrame::navigate(const std::string& root, const std::string& path, bool force,
                                 const std::string& name) {
  // The allowed folders are set before any page is tried, because showPage loads at once and the
  // browser may refuse a page outside them.
  _webBrowser->setAllowedFolders({root, program_folder()});
  bool found = !name.empty() && findPage(path + name, force);
  std::string folder = path;
  // The root is left to the line after the loop; the length test also ends a climb that has gone
  // above it.
  while (!found && folder != root && folder.size() > root.size()) {
    found = findPage(folder + "index", force);
    const std::string parent = ParentFolder(folder);
    if (parent == folder) break;
    folder = parent;
  }
  if (!found) found = findPage(root + "index", force) || findPage(program_folder() + "index", force);
  return found;
}

}  // namespace quorix
