/*
 * Finds and rewrites parts of an HTML page held as text, without building a tree. NextTag walks
 * from tag to tag, ParseTag splits one tag into name and attributes, and ContentEnd pairs a start
 * tag with its end tag. FindHtmlElement turns these into byte offsets, which the getters cut out
 * and the setters replace in a new string. The offsets fit only the exact text they came from, so
 * each public call scans its page again.
 */
#include "app/dialogs/html_elements.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quorix {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
  // ASCII letters only, whatever the locale, so UTF-8 bytes of other letters stay untouched.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string LowerText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Lower(c);
  return result;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // Needs at <= text.size(), or the unsigned difference would wrap. The prefix must be lower case
  // already, since only the text is folded.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[at + i]) != prefix[i]) return false;
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// These have no content and no end tag, so looking for one would run on into the rest of the page.
constexpr std::array<std::string_view, 16> kVoidElements = {
    "area",   "base", "br",   "col",   "embed",  "hr",    "img", "input",
    "keygen", "link", "meta", "param", "source", "track", "wbr", "basefont"};
// Elements whose content is raw text: no tag inside them counts.
constexpr std::array<std::string_view, 2> kRawTextElements = {"script", "style"};

template <std::size_t N>
bool IsOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

// One attribute of a start tag, with offsets into the page so that it can be replaced in place. In
// "<a id="x">" at offset 0, nameEnd is 5, rawStart 6 and rawEnd 9. The raw offsets mean something
// only when hasValue is set.
struct TAttribute {
  std::string name;  // lower case
  std::string value;
  bool hasValue = false;
  std::size_t nameEnd = 0;
  std::size_t rawStart = 0;  // the value as written, quotes included
  std::size_t rawEnd = 0;
};

// One start or end tag as ParseTag read it. The range from start to end covers the whole tag, "<"
// and ">" included.
struct TTag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::size_t start = 0;
  std::size_t end = 0;      // past the ">", or the end of the page for a tag left open
  std::size_t nameEnd = 0;  // where a new attribute goes: nothing written after it can take it in
  std::vector<TAttribute> attributes;
};

// The tag that starts at html[pos] == '<', or nullopt when the '<' starts no tag (it is text).
std::optional<TTag> ParseTag(std::string_view html, std::size_t pos) {
  TTag tag;
  tag.start = pos;
  std::size_t i = pos + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  // A name must begin with a letter, so the "<" of "a < b" or "<3" stays text.
  if (i >= html.size() || !IsLetter(html[i])) return std::nullopt;
  const std::size_t nameStart = i;
  while (i < html.size() && !IsSpace(html[i]) && html[i] != '/' && html[i] != '>') ++i;
  tag.name = LowerText(html.substr(nameStart, i - nameStart));
  tag.nameEnd = i;
  while (i < html.size()) {
    while (i < html.size() && IsSpace(html[i])) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    if (html[i] == '/') {
      if (i + 1 < html.size() && html[i + 1] == '>') {
        tag.selfClosing = true;
        tag.end = i + 2;
        return tag;
      }
      // A "/" that does not close the tag separates attributes like a space.
      ++i;
      continue;
    }
    TAttribute attribute;
    const std::size_t attributeStart = i;
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' &&
           !(html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>'))
      ++i;
    // The step also keeps the loop moving, since the scan above stops at once on "=".
    if (i == attributeStart) ++i;  // a lone "=": skipped
    attribute.name = LowerText(html.substr(attributeStart, i - attributeStart));
    attribute.nameEnd = i;
    // Looks ahead for "=" past spaces. The main position follows only when one is found, so in "<p
    // a b>" the spaces after "a" are left for the next round.
    std::size_t j = i;
    while (j < html.size() && IsSpace(html[j])) ++j;
    if (j < html.size() && html[j] == '=') {
      ++j;
      while (j < html.size() && IsSpace(html[j])) ++j;
      attribute.hasValue = true;
      attribute.rawStart = j;
      if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
        const char quote = html[j];
        const std::size_t close = html.find(quote, j + 1);
        // A quote that is never closed takes in the rest of the page, and the tag then ends there
        // as well.
        const std::size_t valueEnd = close == std::string_view::npos ? html.size() : close;
        attribute.value = std::string(html.substr(j + 1, valueEnd - j - 1));
        j = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        const std::size_t valueStart = j;
        while (j < html.size() && !IsSpace(html[j]) && html[j] != '>') ++j;
        attribute.value = std::string(html.substr(valueStart, j - valueStart));
      }
      attribute.rawEnd = j;
      i = j;
    }
    // Repeated attributes are all kept in page order; Attribute returns the first, as browsers do.
    tag.attributes.push_back(std::move(attribute));
  }
  tag.end = html.size();
  return tag;
}

// The next tag at or after pos, skipping text, comments, declarations and processing
// instructions.
std::optional<TTag> NextTag(std::string_view html, std::size_t pos) {
  while (pos < html.size()) {
    const std::size_t open = html.find('<', pos);
    if (open == std::string_view::npos) return std::nullopt;
    if (html.compare(open, 4, "<!--") == 0) {
      // A tag inside a comment must not count, so the search goes straight to the comment's end. A
      // comment left open hides the rest of the page.
      const std::size_t close = html.find("-->", open + 4);
      if (close == std::string_view::npos) return std::nullopt;
      pos = close + 3;
      continue;
    }
    if (open + 1 < html.size() && (html[open + 1] == '!' || html[open + 1] == '?')) {
      const std::size_t close = html.find('>', open + 2);
      if (close == std::string_view::npos) return std::nullopt;
      pos = close + 1;
      continue;
    }
    if (std::optional<TTag> tag = ParseTag(html, open)) return tag;
    // This "<" was text; the search goes on just behind it.
    pos = open + 1;
  }
  return std::nullopt;
}

// Where the raw text of a script or style that starts at pos ends: at its end tag, or the page's end.
std::size_t RawTextEnd(std::string_view html, std::size_t pos, const std::string& name) {
  // The name must be in lower case, as ParseTag delivers it.
  const std::string closing = "</" + name;
  for (std::size_t at = html.find("</", pos); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (!StartsWithNoCase(html, at, closing)) continue;
    const std::size_t after = at + closing.size();
    // The character after the name must end it, so "</scripts>" does not close a script. The
    // result is the offset of the "<", which lets NextTag read the end tag next.
    if (after >= html.size() || IsSpace(html[after]) || html[after] == '>' || html[after] == '/') return at;
  }
  return html.size();
}

const TAttribute* Attribute(const TTag& tag, std::string_view name) {
  for (const TAttribute& attribute : tag.attributes)
    if (attribute.name == name) return &attribute;
  return nullptr;
}

// The end of the content that starts at pos inside an element of that name.
std::size_t ContentEnd(std::string_view html, std::size_t pos, const std::string& name) {
  if (IsOneOf(name, kRawTextElements)) return RawTextEnd(html, pos, name);
  // The element already open counts as one, and only tags of its own name change the count. In
  // "<div>a<div>b</div>c</div>" from offset 5 the depth goes 2, 1, 0 and the result is 19, where
  // the last end tag starts. Without a matching end tag the content runs to the page's end.
  std::size_t depth = 1;
  while (std::optional<TTag> tag = NextTag(html, pos)) {
    pos = tag->end;
    if (!tag->closing && IsOneOf(tag->name, kRawTextElements)) {
      // Markup quoted inside a script or style would upset the count, so its text is passed over.
      pos = RawTextEnd(html, pos, tag->name);
      continue;
    }
    if (tag->name != name) continue;
    if (tag->closing) {
      if (--depth == 0) return tag->start;
    } else if (!tag->selfClosing) {
      ++depth;
    }
  }
  return html.size();
}

std::string QuotedAttributeValue(std::string_view value) {
  // An "&" stays as it is: ParseTag keeps values undecoded, so escaping it would turn an existing
  // "&amp;" into "&amp;amp;".
  std::string result = "\"";
  for (char c : value) {
    if (c == '"') {
      result += "&quot;";
    } else {
      result += c;
    }
  }
  result += '"';
  return result;
}

// The value of the last "display" declaration of a style attribute, "" when there is none.
std::string DisplayOf(std::string_view style) {
  std::string display;
  while (!style.empty()) {
    // Without a ";" the end is npos, and substr then takes all that is left.
    const std::size_t end = style.find(';');
    const std::string_view declaration = style.substr(0, end);
    style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
    // A later declaration overwrites an earlier one: "display:none; DISPLAY : block" gives
    // "block". The value keeps its letter case, so callers fold it where that matters.
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    if (LowerText(TrimSpaces(declaration.substr(0, colon))) == "display")
      display = std::string(TrimSpaces(declaration.substr(colon + 1)));
  }
  return display;
}

}  // namespace

std::optional<THtmlElement> FindHtmlElement(std::string_view html, std::string_view id) {
  // An empty id would otherwise match a tag whose id attribute is empty.
  if (id.empty()) return std::nullopt;
  std::size_t pos = 0;
  while (std::optional<TTag> tag = NextTag(html, pos)) {
    pos = tag->end;
    if (tag->closing) continue;
    const TAttribute* idAttribute = Attribute(*tag, "id");
    // The comparison is exact in letter case, and the first match in page order wins.
    if (!idAttribute || idAttribute->value != id) {
      // Text in a script may look like a tag with this id, so the scan resumes at the script's
      // end.
      if (IsOneOf(tag->name, kRawTextElements)) pos = RawTextEnd(html, pos, tag->name);
      continue;
    }
    THtmlElement element;
    element.tagName = tag->name;
    element.tagStart = tag->start;
    element.openEnd = tag->end;
    element.contentStart = tag->end;
    element.empty = tag->selfClosing || IsOneOf(tag->name, kVoidElements);
    // An element without content gets an empty range right after its tag, where new content would
    // be inserted.
    element.contentEnd = element.empty ? tag->end : ContentEnd(html, tag->end, tag->name);
    if (const TAttribute* style = Attribute(*tag, "style")) {
      element.style = style->value;
      element.styleHasValue = style->hasValue;
      // The range SetElementDisplay replaces: the written value with its quotes, or an empty range
      // behind the bare name "style".
      element.styleStart = style->hasValue ? style->rawStart : style->nameEnd;
      element.styleEnd = style->hasValue ? style->rawEnd : style->nameEnd;
    } else {
      // With no style attribute the range is empty and lies behind the tag's name, where a whole
      // new attribute fits.
      element.styleStart = element.styleEnd = tag->nameEnd;
    }
    return element;
  }
  return std::nullopt;
}

std::string GetElementInnerHtml(std::string_view html, std::string_view id) {
  const std::optional<THtmlElement> element = FindHtmlElement(html, id);
  // A missing element and an empty one both give an empty string here.
  if (!element) return {};
  return std::string(html.substr(element->contentStart, element->contentEnd - element->contentStart));
}

std::optional<std::string> ReplaceElementInnerHtml(std::string_view html, std::string_view id,
                                                   std::string_view inner) {
  const std::optional<THtmlElement> element = FindHtmlElement(html, id);
  if (!element) return std::nullopt;
  std::string result;
  result.reserve(html.size() + inner.size());
  result.append(html.substr(0, element->contentStart));
  // Goes in as markup, unescaped; plain text has to pass through EscapeHtmlText first, as TGPUForm
  // does.
  result.append(inner);
  result.append(html.substr(element->contentEnd));
  return result;
}

std::optional<std::string> GetElementDisplay(std::string_view html, std::string_view id) {
  const std::optional<THtmlElement> element = FindHtmlElement(html, id);
  if (!element) return std::nullopt;
  // An element without a display declaration gives "", which sets it apart from the nullopt of a
  // missing element.
  return DisplayOf(element->style.value_or(""));
}

std::string WithoutHiddenElements(std::string_view html) {
  std::string shown;
  // Everything before this offset has been copied or left out already, so what is shown is
  // appended in whole stretches.
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (std::optional<TTag> tag = NextTag(html, pos)) {
    pos = tag->end;
    if (tag->closing) continue;
    const TAttribute* style = Attribute(*tag, "style");
    // Looks at the tag's own style attribute; rules in style sheets are not consulted.
    if (!style || LowerText(DisplayOf(style->value)) != "none") {
      if (IsOneOf(tag->name, kRawTextElements)) pos = RawTextEnd(html, pos, tag->name);
      continue;
    }
    std::size_t end = tag->end;
    if (!tag->selfClosing && !IsOneOf(tag->name, kVoidElements)) {
      // ContentEnd stops at the end tag, which has to go too, so it is parsed to step past it.
      // "a<p style="display:none">b</p>c" becomes "ac".
      end = ContentEnd(html, tag->end, tag->name);
      if (end < html.size())
        if (const std::optional<TTag> closing = ParseTag(html, end)) end = closing->end;
    }
    shown.append(html.substr(copied, tag->start - copied));
    // The scan jumps over the whole hidden element, so elements nested in it are not visited.
    copied = pos = end;
  }
  shown.append(html.substr(copied));
  return shown;
}

std::optional<std::string> SetElementDisplay(std::string_view html, std::string_view id,
                                             std::string_view display) {
  const std::optional<THtmlElement> element = FindHtmlElement(html, id);
  if (!element) return std::nullopt;
  // The other declarations stay as written; every display declaration goes.
  std::string style;
  const std::string declarations = element->style.value_or("");
  std::string_view rest = declarations;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view declaration = TrimSpaces(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Doubled or trailing ";" leave empty pieces, which are dropped so that the joined text has no
    // gaps.
    if (declaration.empty()) continue;
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos && LowerText(TrimSpaces(declaration.substr(0, colon))) == "display")
      continue;
    if (!style.empty()) style += "; ";
    style += declaration;
  }
  // An empty display just removes the declaration. With "block", "color: red; display:none"
  // becomes "color: red; display: block".
  if (!display.empty()) {
    if (!style.empty()) style += "; ";
    style += "display: ";
    style += display;
  }
  std::string replacement;
  if (!element->style) {
    // Starts with a space, as it follows the tag's name directly: "<p id="a">" with "none" becomes
    // "<p style="display: none" id="a">".
    replacement = " style=" + QuotedAttributeValue(style);
  } else if (!element->styleHasValue) {
    // The name is already there without a value, so "=" and the value complete it.
    replacement = "=" + QuotedAttributeValue(style);
  } else {
    replacement = QuotedAttributeValue(style);
  }
  std::string result;
  result.reserve(html.size() + replacement.size());
  result.append(html.substr(0, element->styleStart));
  result.append(replacement);
  result.append(html.substr(element->styleEnd));
  return result;
}

// Keeps at most maxDepth counted elements open at once by leaving out deeper start tags and their
// end tags; the text between them stays. With maxDepth 1, "<b><i>x</i></b>" becomes "<b>x</b>".
std::string WithLimitedNesting(std::string_view html, std::size_t maxDepth) {
  // Elements whose end tag is optional close by themselves and do not nest.
  static constexpr std::array<std::string_view, 10> kSelfEnding = {"p",  "li", "dt",     "dd",    "tr",
                                                                   "td", "th", "option", "thead", "tbody"};
  std::string shown;
  std::size_t copied = 0;
  std::size_t pos = 0;
  // Counts the open elements whose start tags were kept; those left out are counted in dropped
  // instead.
  std::size_t depth = 0;
  std::vector<std::pair<std::string, std::size_t>> dropped;  // start tags left out, by name
  const auto leaveOut = [&](const TTag& tag) {
    shown.append(html.substr(copied, tag.start - copied));
    copied = tag.end;
  };
  while (std::optional<TTag> tag = NextTag(html, pos)) {
    pos = tag->end;
    // Start and end tags of these names both pass here, so neither side of the count changes.
    if (tag->selfClosing || IsOneOf(tag->name, kVoidElements) || IsOneOf(tag->name, kSelfEnding)) continue;
    // Scripts and styles stay whole and nest nothing.
    if (IsOneOf(tag->name, kRawTextElements)) {
      if (!tag->closing) pos = RawTextEnd(html, pos, tag->name);
      continue;
    }
    if (!tag->closing) {
      if (depth < maxDepth) {
        ++depth;
        continue;
      }
      leaveOut(*tag);
      auto it =
          std::find_if(dropped.begin(), dropped.end(), [&](const auto& d) { return d.first == tag->name; });
      if (it == dropped.end()) {
        dropped.emplace_back(tag->name, 1);
      } else {
        ++it->second;
      }
      continue;
    }
    auto it =
        std::find_if(dropped.begin(), dropped.end(), [&](const auto& d) { return d.first == tag->name; });
    // Start tags left out lie deeper than kept ones of the same name, so the next end tags of that
    // name belong to them and go first.
    if (it != dropped.end() && it->second > 0) {
      --it->second;
      leaveOut(*tag);
    } else if (depth > 0) {
      // Guarded by depth > 0, since a stray end tag would otherwise wrap the unsigned count and
      // block every later element.
      --depth;
    }
  }
  shown.append(html.substr(copied));
  return shown;
}

std::string EscapeHtmlText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // A single pass over the input, so the "&" of an entity just written is not escaped again. With
  // both quote characters replaced, the result also fits inside an attribute value, as
  // MimePackageText uses it.
  for (char c : text) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      case '\'':
        result += "&#39;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

}  // namespace quorix
