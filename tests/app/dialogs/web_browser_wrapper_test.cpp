/*
 * Checks a chain of three layers: functions that find and edit elements by id in HTML text, a
 * wrapper that applies such edits to a page shown in a QTextBrowser, and the graphics problem
 * window that puts the adapter's name into its page. The text functions work on markup as people
 * write it, unclosed tags included, and leave the rest of the page alone. The window reads its
 * page from the html folder beside the program, so its tests write that file before building the
 * form, and the fixture deletes the folder afterwards.
 */
#include "app/dialogs/web_browser_wrapper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/dialogs/gpu_form.h"
#include "app/dialogs/html_elements.h"
#include "library/window/web_browser_ex.h"
#include "platform/program_files.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

// Tag and attribute names match in any case, but the id's value must match exactly. Nested tags of
// the same name are counted to find the right end: in the fifth case the depth goes to 2 at the
// inner div, <div/> adds nothing, and the two closing tags bring it to 0 before the last div. An
// unclosed element runs to the end of the page, and a void or self-closed one is empty. Comments
// and scripts are not searched for elements, nor do they close any.
TEST(HtmlElementsTest, InnerHtmlByIdTolerantOfHowPagesAreWritten) {
  const struct {
    const char* html;
    const char* id;
    const char* inner;
  } cases[] = {
      {R"(<p id="a">text</p>)", "a", "text"},
      {R"(<P ID='a'>text</P>)", "a", "text"},
      {R"(<p id=a class=x>text</p>)", "a", "text"},
      {R"(<div id="a"><div>in</div>tail</div>after)", "a", "<div>in</div>tail"},
      {R"(<div id="a"><div><div/></div></div><div>x</div>)", "a", "<div><div/></div>"},
      {R"(<span id="a">never closed <b>bold</b>)", "a", "never closed <b>bold</b>"},
      {R"(<img id="a" src="x.png"><p>after</p>)", "a", ""},
      {R"(<div id="a"/><p>after</p>)", "a", ""},
      {R"(<!-- <p id="a">not this</p> --><p id="a">this</p>)", "a", "this"},
      {R"(<script>var s = '<p id="a">not this</p>';</script><p id="a">this</p>)", "a", "this"},
      {R"(<div id="a"><script>document.write("</div>")</script>x</div>)", "a",
       R"(<script>document.write("</div>")</script>x)"},
      {R"(<p title="a > b" id="a">text</p>)", "a", "text"},
      {R"(<p id="b">text</p>)", "a", ""},
      {R"(<p id="A">text</p>)", "a", ""},
      {R"(< p id="a">text)", "a", ""},
      {R"(<p id="a)", "a", ""},
      {"", "a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetElementInnerHtml(c.html, c.id), c.inner) << c.html;
}

TEST(HtmlElementsTest, ReplacingChangesOnlyTheElementsContent) {
  EXPECT_EQ(ReplaceElementInnerHtml(R"(<b>x</b><p id="gpu">old</p><i>y</i>)", "gpu", "new"),
            R"(<b>x</b><p id="gpu">new</p><i>y</i>)");
  // With no closing tag the content runs to the end, and none is added.
  EXPECT_EQ(ReplaceElementInnerHtml(R"(<p id="gpu">)", "gpu", "new"), R"(<p id="gpu">new)");
  // A missing element gives no value, which callers can tell from a page that came out empty.
  EXPECT_FALSE(ReplaceElementInnerHtml("<p>no element</p>", "gpu", "new"));
}

TEST(HtmlElementsTest, DisplayIsSetAndClearedKeepingTheOtherStyles) {
  const std::string page = R"(<p id="a" style="color: red; DISPLAY : block">x</p>)";
  const std::optional<std::string> hidden = SetElementDisplay(page, "a", "none");
  ASSERT_TRUE(hidden);
  // The old declaration is recognised despite its capitals and the space before the colon. It is
  // removed and the new one is added at the end.
  EXPECT_EQ(*hidden, R"(<p id="a" style="color: red; display: none">x</p>)");
  EXPECT_EQ(GetElementDisplay(*hidden, "a"), "none");
  const std::optional<std::string> shown = SetElementDisplay(*hidden, "a", "");
  EXPECT_EQ(*shown, R"(<p id="a" style="color: red">x</p>)");
  // An empty string means the element has no display set, while a missing element gives no value
  // at all, as the last check shows.
  EXPECT_EQ(GetElementDisplay(*shown, "a"), "");
  // A new style goes right after the name, where no attribute before it can take it in as its value.
  EXPECT_EQ(SetElementDisplay(R"(<br id="a"/>)", "a", "none"), R"(<br style="display: none" id="a"/>)");
  EXPECT_EQ(SetElementDisplay(R"(<p id=a title=>x)", "a", "none"),
            R"(<p style="display: none" id=a title=>x)");
  // The merged value contains spaces, so an unquoted style has to gain quotes.
  EXPECT_EQ(SetElementDisplay(R"(<p id=a style=top:0>)", "a", "none"),
            R"(<p id=a style="top:0; display: none">)");
  // A style without a value is filled in place, since a second style attribute would be ignored by
  // HTML parsers.
  EXPECT_EQ(SetElementDisplay(R"(<p id=a style=>x)", "a", "none"), R"(<p id=a style="display: none">x)");
  EXPECT_EQ(SetElementDisplay(R"(<p id=a style>x)", "a", "none"), R"(<p id=a style="display: none">x)");
  EXPECT_FALSE(GetElementDisplay("<p>x</p>", "a"));
}

TEST(HtmlElementsTest, BigPagesWithoutTheElementComeBackUnchanged) {
  std::string page;
  // This leaves 1.4 million tags open, so a search that recursed per level or rescanned the page
  // for each tag would overflow the stack or take far too long.
  for (int i = 0; i < 700000; ++i) page += "<div><i>x";  // 10 MB, nothing ever closed
  EXPECT_FALSE(FindHtmlElement(page, "gpu"));
  page += R"(<span id="gpu">)";
  const std::optional<std::string> changed = ReplaceElementInnerHtml(page, "gpu", "adapter");
  ASSERT_TRUE(changed);
  // The span is the last thing on the page and empty, so the page grows by exactly the 7 bytes of
  // "adapter".
  EXPECT_EQ(changed->size(), page.size() + 7);
}

TEST(HtmlElementsTest, HiddenElementsAreLeftOutOfWhatIsShown) {
  // The inner div is counted, so removal ends at the outer closing tag and takes b, c and d along.
  // A br has no content, so it goes alone and f stays.
  EXPECT_EQ(
      WithoutHiddenElements(R"(a<div style="display:none">b<div>c</div>d</div>e<br style="DISPLAY: None">f)"),
      "aef");
  // An unclosed hidden element takes everything up to the end of the page.
  EXPECT_EQ(WithoutHiddenElements(R"(<p style="display: block">x</p><span style="display:none">open)"),
            R"(<p style="display: block">x</p>)");
}

TEST(HtmlElementsTest, DeepNestingIsCutForTheView) {
  // Tags deeper than the limit are dropped but their text is kept: with a limit of 2 the u
  // disappears and its x remains inside the i.
  EXPECT_EQ(WithLimitedNesting("<b><i><u>x</u></i></b><p>y", 2), "<b><i>x</i></b><p>y");
  EXPECT_EQ(WithLimitedNesting("<div><div><div>a</div>b</div>c</div>", 1), "<div>abc</div>");
  // A new p ends the open one, so the three are siblings at depth 1, and br and img open no level.
  EXPECT_EQ(WithLimitedNesting("<p>1<p>2<p>3<br><img src=x>", 1), "<p>1<p>2<p>3<br><img src=x>");
  // What looks like tags inside a script is text and must not be counted or cut.
  EXPECT_EQ(WithLimitedNesting("<div><script>'<div><div>'</script></div>", 1),
            "<div><script>'<div><div>'</script></div>");
}

TEST(HtmlElementsTest, EscapedTextIsNoMarkup) {
  EXPECT_EQ(EscapeHtmlText(R"(<b>x</b> & "y" 'z')"), "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot; &#39;z&#39;");
}

class WebBrowserWrapperTest : public ::testing::Test {
 protected:
  // Declared before the wrapper, which works on it, so that the wrapper is destroyed first.
  QTextBrowser _browser;
  IPtr<IWebBrowserWrapper> _wrapper = CreateWebBrowserWrapper(nullptr, &_browser);
};

TEST_F(WebBrowserWrapperTest, ElementsAreReadAndChangedById) {
  // The page goes in as UTF-16, while the texts read back are UTF-8.
  _wrapper->loadFromString(u"<html><body><p id=\"a\">Привет, мир</p><p id=\"b\">b</p></body></html>");
  EXPECT_NE(_browser.toPlainText().toStdString().find("Привет, мир"), std::string::npos);
  EXPECT_EQ(_wrapper->getElementHTML("a"), "Привет, мир");
  EXPECT_EQ(_wrapper->getElementHTML("missing"), "");
  _wrapper->setElementHTML("a", "<i>новый</i>");
  EXPECT_EQ(_wrapper->getElementHTML("a"), "<i>новый</i>");
  EXPECT_NE(_browser.toPlainText().toStdString().find("новый"), std::string::npos);
  _wrapper->setElementHTML("missing", "x");
  EXPECT_EQ(_wrapper->getDocumentElement().find("missing"), std::string::npos);
  EXPECT_TRUE(_wrapper->findElement("b"));
  EXPECT_FALSE(_wrapper->findElement("c"));
}

TEST_F(WebBrowserWrapperTest, HiddenThenShownLeavesAnEmptyDisplay) {
  _wrapper->loadFromString(u"<p id=\"a\">shown</p><p>rest</p>");
  _wrapper->setElementVisible("a", false);
  // The element stays in the document with its display set to none, and just the view leaves it
  // out. That is why showing it again can bring its text back.
  EXPECT_EQ(GetElementDisplay(_wrapper->getDocumentElement(), "a"), "none");
  EXPECT_EQ(_browser.toPlainText().toStdString().find("shown"), std::string::npos);
  _wrapper->setElementVisible("a", true);
  EXPECT_EQ(GetElementDisplay(_wrapper->getDocumentElement(), "a"), "");
  EXPECT_NE(_browser.toPlainText().toStdString().find("shown"), std::string::npos);
}

TEST_F(WebBrowserWrapperTest, StreamsAreDecodedByTheirMarksAndCharsets) {
  const struct {
    // A std::string because the UTF-16 case contains zero bytes, at which a plain C string would
    // end.
    std::string bytes;
    const char* text;
  } cases[] = {
      {"\xEF\xBB\xBF<p id=a>Ёж</p>", "Ёж"},
      {std::string("\xFF\xFE<\0p\0 \0i\0d\0=\0a\0>\0\x01\x04<\0/\0p\0>\0", 26), "Ё"},
      {"<meta charset=\"windows-1251\"><p id=a>\xA8\xE6</p>", "Ёж"},
      {"<p id=a>\xA8\xE6</p>", "Ёж"},  // no UTF-8: Windows-1251
  };
  // One wrapper loads all the streams, so each load must replace both the page and the encoding of
  // the one before. In the last case the byte A8 cannot start a UTF-8 character, which settles on
  // Windows-1251, where A8 E6 is "Ёж".
  for (const auto& c : cases) {
    TMemoryStream stream(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    _wrapper->loadFromStream(stream);
    EXPECT_EQ(_wrapper->getElementHTML("a"), c.text);
  }
}

class GpuFormTest : public ::testing::Test {
 protected:
  // Removes the whole folder, so a test that writes no page finds none.
  void TearDown() override { std::filesystem::remove_all(platform::ProgramFolder() + "html"); }
  static void writePage(const std::string& text) {
    std::filesystem::create_directories(platform::ProgramFolder() + "html");
    std::ofstream(TGPUForm::pageFile(), std::ios::binary) << text;
  }
};

TEST_F(GpuFormTest, WithoutThePageTheProblemIsNotShown) {
  EXPECT_FALSE(TGPUForm::showShaderProblem("any adapter"));
}

TEST_F(GpuFormTest, TheAdapterAppearsAsTextInTheShippedPage) {
  std::ifstream shipped(QUORIX_SOURCE_DIR "/resources/html/gpu.html", std::ios::binary);
  writePage(std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
  TGPUForm form("<b>x</b> & y");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle().toStdString(), "QUORIX");
  EXPECT_EQ(form.size(), QSize(794, 572));
  EXPECT_NE(form.webBrowser()->toPlainText().toStdString().find("<b>x</b> & y"), std::string::npos);
  // The name is inserted escaped: the markup holds entities, while the view shows the angle
  // brackets literally and no bold text.
  EXPECT_EQ(form.wrapper()->getElementHTML("gpu"), "&lt;b&gt;x&lt;/b&gt; &amp; y");
  testing::GrabForReview(form, "gpu_form");
}

TEST_F(GpuFormTest, APageWithoutTheElementShowsUnchanged) {
  // The unclosed p must come back as written, which shows that the page is not rebuilt by a parser
  // when there is nothing to insert.
  writePage("<p>Драйвер устарел.</p><p id=other>");
  TGPUForm form("adapter");
  form.show();
  EXPECT_EQ(form.wrapper()->getDocumentElement(), "<p>Драйвер устарел.</p><p id=other>");
}

TEST_F(GpuFormTest, ABigUnclosedPageShowsUnchanged) {
  std::string page = "<html><body>";
  while (page.size() < 10 * 1024 * 1024) page += "<div><p>Драйвер устарел, обновите его. ";
  writePage(page);
  TGPUForm form("adapter");
  form.show();
  // Compares the full text, so neither the size nor the deep nesting may make the document lose or
  // gain a byte, even if the view is given less.
  EXPECT_EQ(form.wrapper()->getDocumentElement(), page);
}

TEST_F(GpuFormTest, TheProblemPageIsShownModallyAndClosed) {
  writePage("<p id=gpu></p>");
  QString shown;
  // Queued first because showShaderProblem blocks until the window closes. The form is created
  // inside that call, so the handler finds it as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TGPUForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    shown = form->webBrowser()->toPlainText();
    form->closeButton()->click();
  });
  EXPECT_TRUE(TGPUForm::showShaderProblem("llvmpipe"));
  EXPECT_EQ(shown.trimmed().toStdString(), "llvmpipe");
}

TEST(GpuLinksTest, OnlyWebAddressesLeave) {
  EXPECT_TRUE(IsOutsideLink(QUrl("https://example.org/drivers")));
  // QUrl lowers the scheme's case, so capitals make no difference.
  EXPECT_TRUE(IsOutsideLink(QUrl("HTTP://example.org")));
  for (const char* link :
       {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "drivers.html", "http:x"})
    EXPECT_FALSE(IsOutsideLink(QUrl(link))) << link;
}

}  // namespace
}  // namespace quorix
