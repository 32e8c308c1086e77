// The information pane beside the library's item list: the HTML page that describes the selected
// item or folder, found by the item's name and else by the nearest "index" page up to the root
// and then in the program folder.
#pragma once

#include <QWidget>
#include <string>

#include "library/window/web_browser_ex.h"

namespace quorix {

class TLibraryInfoFrame : public QWidget {
 public:
  explicit TLibraryInfoFrame(QWidget* parent = nullptr);
  ~TLibraryInfoFrame() override;

  TWebBrowserEx* WebBrowser() const { return _webBrowser; }

  // root and path end with "/", path at or below root; name is an item's file name without its
  // folder (a folder passes its name + "/index"), or empty. Answers whether a page was found; the
  // page shown now is loaded again only with force.
  bool navigate(const std::string& root, const std::string& path, bool force, const std::string& name);
  const std::string& getLastFileName() const { return _last_filename; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool showPage(const std::string& fileName, bool force);
  bool findPage(const std::string& baseName, bool force);

  TWebBrowserEx* _webBrowser = nullptr;
  std::string _last_filename;
};

}  // namespace quorix
