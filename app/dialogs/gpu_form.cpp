/*
 * Runs a modal window that loads a local page and puts an adapter description into one of its
 * elements. showShaderProblem checks that the page exists, creates the window on the stack and
 * blocks in exec(); the show event then loads the page and calls documentComplete, which needs the
 * page's element in place. Links clicked in the page go through IsOutsideLink before the desktop
 * opens them.
 */
#include "app/dialogs/gpu_form.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "core/base/exception_log.h"
#include "core/config/paths.h"
#include "library/window/web_browser_ex.h"
#include "platform/program_files.h"
#include "ui/forms/product_name.h"

namespace quorix {

namespace {

constexpr int kWidth = 794;
constexpr int kHeight = 572;

}  // namespace

bool IsOutsideLink(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  return link.isValid() && (scheme == "http" || scheme == "https") && !link.host().isEmpty();
}

TGPUForm::TGPUForm(const std::string& gpu) : QDialog(nullptr), _gpu(gpu) {
  setObjectName("GPUForm");
  // CustomizeWindowHint drops the default title bar buttons, so just those named here appear.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  WebBrowser = new TWebBrowserEx(this);
  WebBrowser->setHostUIFlags(HostUIFlag(THostUIFlag::hfDialog) | HostUIFlag(THostUIFlag::hfNo3DBorder) |
                             HostUIFlag(THostUIFlag::hfNoScrollBars) |
                             HostUIFlag(THostUIFlag::hfOpenNewWindow));
  WebBrowser->setEnableIEContextMenu(false);
  WebBrowser->setAllowedFolders({platform::ProgramFolder() + "html/"});
  // Only web addresses leave, to the user's browser; the page view itself opens nothing outside.
  connect(WebBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
    if (IsOutsideLink(link)) QDesktopServices::openUrl(link);
  });
  CloseButton = new QPushButton(kGpuClose, this);
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WebBrowser, 1);
  layout->addLayout(bottom);
  // The wrapper works on the browser, so it is made once the browser is set up.
  _wrapper = CreateWebBrowserWrapper(nullptr, WebBrowser);
}

TGPUForm::~TGPUForm() = default;

std::string TGPUForm::pageFile() {
  const std::string page = platform::ProgramFolder() + kGpuPageFile;
  // When no stored file matches, the plain path is returned, and the file test in
  // showShaderProblem answers false for it.
  return ResolveStoredPath(page).value_or(page);
}

void TGPUForm::showEvent(QShowEvent* event) {
  setWindowTitle(QString::fromStdString(std::string(ProductName)));
  QDialog::showEvent(event);
  try {
    _wrapper->loadFromFile(pageFile());
  } catch (...) {
    // An unreadable page shows empty; the description is still put where it would stand.
    LogException(std::current_exception(), nullptr);
  }
  // Stands after the catch so that it runs whether or not the page loaded.
  documentComplete();
}

void TGPUForm::documentComplete() {
  // The driver's text is no markup of ours.
  _wrapper->setElementHTML(kGpuElementId, EscapeHtmlText(_gpu));
}

bool TGPUForm::showShaderProblem(const std::string& gpu) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(pageFile(), error)) return false;
  try {
    TGPUForm form(gpu);
    // Returns when the window closes. A page that fails to load is caught in showEvent, so it
    // still counts as shown.
    form.exec();
    return true;
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    return false;
  }
}

}  // namespace quorix
