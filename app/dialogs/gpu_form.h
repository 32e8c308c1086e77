// The graphics-problem page: html/gpu.html of the program folder in a modal window, with the
// adapter's description written into its element "gpu" as text.
#pragma once

#include <QDialog>
#include <QUrl>
#include <string>

#include "app/dialogs/web_browser_wrapper.h"

class QPushButton;

namespace quorix {

class TWebBrowserEx;

inline constexpr const char* kGpuPageFile = "html/gpu.html";
inline constexpr const char* kGpuElementId = "gpu";
inline constexpr const char* kGpuClose = "Закрыть";

// Whether a link of the page may leave the program: http and https addresses only.
bool IsOutsideLink(const QUrl& link);

class TGPUForm : public QDialog {
 public:
  explicit TGPUForm(const std::string& gpu);
  ~TGPUForm() override;

  // False when the program has no page; else the page is shown modally and the answer is true,
  // unless showing it failed.
  static bool showShaderProblem(const std::string& gpu);
  // The page's file.
  static std::string pageFile();

  TWebBrowserEx* webBrowser() const { return WebBrowser; }
  QPushButton* closeButton() const { return CloseButton; }
  IWebBrowserWrapper* wrapper() const { return _wrapper.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void documentComplete();

  std::string _gpu;
  TWebBrowserEx* WebBrowser;
  QPushButton* CloseButton;
  IPtr<IWebBrowserWrapper> _wrapper;
};

}  // namespace quorix
