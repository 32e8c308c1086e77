// Loads documents into a page view and reads and changes elements of the shown page by id. The page
// runs no script: the wrapper keeps the page's source, changes it as text and shows it again after
// every change.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs/html_elements.h"
#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"

namespace quorix {

struct IWebBrowserWrapper : virtual IInterface {
  static constexpr TGUID iid = "{585E9E21-76D3-4FED-BA36-3C724E047F2F}"_guid;
  // The stream's bytes from its position on as the document: UTF-8 or UTF-16 after a byte-order
  // mark, else the charset the page declares (UTF-8, else Windows-1251).
  virtual void loadFromStream(TStream& stream) = 0;
  // Raises EFOpenError when the file cannot be opened.
  virtual void loadFromFile(const std::string& fileName) = 0;
  virtual void loadFromString(std::u16string_view text) = 0;
  // The document's source as shown.
  virtual std::string getDocumentElement() = 0;
  // "" when the page has no element of that id.
  virtual std::string getElementHTML(const std::string& id) = 0;
  // Nothing when the page has no element of that id.
  virtual void setElementHTML(const std::string& id, const std::string& html) = 0;
  // The element's style "display": "none" hidden, empty shown.
  virtual void setElementVisible(const std::string& id, bool visible) = 0;
  virtual std::optional<THtmlElement> findElement(const std::string& id) = 0;
};

// The display text of an element by whether it is visible.
inline constexpr const char* ElementDisplayText(bool visible) {
  return visible ? "" : "none";
}

class CWebBrowserWrapper : public Implements<TSafeAggregatedObject, IWebBrowserWrapper> {
 public:
  // Shows the empty page in the browser, which the wrapper does not own.
  CWebBrowserWrapper(IInterface* controller, QTextBrowser* webBrowser);

  void loadFromStream(TStream& stream) override;
  void loadFromFile(const std::string& fileName) override;
  void loadFromString(std::u16string_view text) override;
  std::string getDocumentElement() override;
  std::string getElementHTML(const std::string& id) override;
  void setElementHTML(const std::string& id, const std::string& html) override;
  void setElementVisible(const std::string& id, bool visible) override;
  std::optional<THtmlElement> findElement(const std::string& id) override;

 private:
  void show();

  QPointer<QTextBrowser> _webBrowser;
  std::string _source;
  QUrl _baseUrl;
};

IPtr<IWebBrowserWrapper> CreateWebBrowserWrapper(IInterface* controller, QTextBrowser* webBrowser);

// The document's bytes as text, as loadFromStream reads them.
std::string DecodeDocument(std::string_view bytes);

}  // namespace quorix
