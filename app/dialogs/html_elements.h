// Elements of an HTML page found by id in its source text, so that a page can be read and changed
// without a script engine. The scanner is tolerant: it skips comments, declarations and the raw
// text of scripts and styles, reads attribute values quoted either way or bare, and takes an
// element's content up to the end tag that closes it, counting the same tag nested inside; an
// element never closed runs to the end of the page. Void elements and "/>" have no content.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// Where one element lies in the source: [tagStart, openEnd) is its start tag, [contentStart,
// contentEnd) its inner HTML. Names and values are as written.
struct THtmlElement {
  std::string tagName;  // lower case
  std::size_t tagStart = 0;
  std::size_t openEnd = 0;
  std::size_t contentStart = 0;
  std::size_t contentEnd = 0;
  // A void element, or one written with "/>": it has no content.
  bool empty = false;
  // The style attribute's value as written, when there is one, and where that value lies (quotes
  // included); without a value ("<p style>") the range is empty after its name.
  std::optional<std::string> style;
  bool styleHasValue = false;
  std::size_t styleStart = 0;
  std::size_t styleEnd = 0;
};

// The first element whose id attribute equals id exactly; nullopt for none or an empty id.
std::optional<THtmlElement> FindHtmlElement(std::string_view html, std::string_view id);

// The element's inner HTML; "" when there is no such element.
std::string GetElementInnerHtml(std::string_view html, std::string_view id);
// The page with the element's inner HTML replaced; nullopt when there is no such element.
std::optional<std::string> ReplaceElementInnerHtml(std::string_view html, std::string_view id,
                                                   std::string_view inner);
// The value of the element's "display" style property ("" when it has none); nullopt without the
// element.
std::optional<std::string> GetElementDisplay(std::string_view html, std::string_view id);
// The page with the element's "display" style property set to display, or removed for "";
// nullopt when there is no such element.
std::optional<std::string> SetElementDisplay(std::string_view html, std::string_view id,
                                             std::string_view display);

// The page without the elements whose style says "display: none", as a view that knows no styles
// shows it.
std::string WithoutHiddenElements(std::string_view html);

// The page with the start and end tags that would nest elements deeper than maxDepth left out,
// their content kept: a view whose parser slows with depth still shows it at once.
std::string WithLimitedNesting(std::string_view html, std::size_t maxDepth);

// Text made safe to stand in a page as text: & < > " and ' as character references.
std::string EscapeHtmlText(std::string_view text);

}  // namespace quorix
