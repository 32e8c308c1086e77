// Any bytes as a page and an id through the element finder, its changes and what the view is
// given: nothing raises or runs away, the element found lies inside the page, and a change reads
// back as made.
#include "app/dialogs/html_elements.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size == 0) return 0;
  const std::size_t idLength = std::min<std::size_t>(data[0] % 8, size - 1);
  const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
  const std::string_view html(reinterpret_cast<const char*>(data + 1 + idLength), size - 1 - idLength);
  // What the view gets only ever leaves parts out.
  if (WithLimitedNesting(html, 4).size() > html.size() || WithoutHiddenElements(html).size() > html.size())
    std::abort();
  const std::optional<THtmlElement> element = FindHtmlElement(html, id);
  if (!element) {
    if (!GetElementInnerHtml(html, id).empty() || ReplaceElementInnerHtml(html, id, "x") ||
        SetElementDisplay(html, id, "none"))
      std::abort();
    return 0;
  }
  if (element->tagStart >= element->openEnd || element->openEnd > element->contentStart ||
      element->contentStart > element->contentEnd || element->contentEnd > html.size() ||
      html[element->tagStart] != '<')
    std::abort();
  // A start tag that runs to the page's end (left open, or a quote never closed) would take in what
  // a change appends: no promise there.
  if (element->openEnd == html.size()) return 0;
  const std::optional<std::string> replaced = ReplaceElementInnerHtml(html, id, "new text");
  if (!replaced || (!element->empty && GetElementInnerHtml(*replaced, id) != "new text")) std::abort();
  const std::optional<std::string> hidden = SetElementDisplay(html, id, "none");
  if (!hidden || GetElementDisplay(*hidden, id) != "none") std::abort();
  const std::optional<std::string> shown = SetElementDisplay(*hidden, id, "");
  if (!shown || GetElementDisplay(*shown, id) != "") std::abort();
  return 0;
}
