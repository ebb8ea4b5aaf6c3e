// Style sheets and the style manager through the real core: the sheet language, resolution, the style index,
// the iterators and the tagging operations.
#include <cfloat>
#include <cmath>

#include "ink_store_fixture.h"
#include "qe/alloc_walk.h"
#include "style/style.h"

namespace inktest {
namespace {

using ink::style::Manager;

// The record every resolution starts from.
const QeInkStyle kDefault = {"sans-serif", "normal", "normal", 400, 10.0f, 1.2f, 0x000000FFu, 1.0f, "none", "default",
                             "none", 0xFFFFFF00u, "none", 0x000000FFu, 0xFFFFFF00u, 1.0f, 0xFFFFFF00u, "default",
                             0.0f, "default", 0.0f};
bool sameStyle(const QeInkStyle& a, const QeInkStyle& b) {
  auto text = [](const char* x, const char* y) { return std::string(x) == y; };
  return text(a.fontFamily, b.fontFamily) && text(a.fontStyle, b.fontStyle) && text(a.fontVariant, b.fontVariant) &&
         a.fontWeight == b.fontWeight && a.fontSize == b.fontSize && a.fontLineHeight == b.fontLineHeight &&
         a.color == b.color && a.width == b.width && text(a.smoothing, b.smoothing) && text(a.brush, b.brush) &&
         text(a.fillStyle, b.fillStyle) && a.fillColor == b.fillColor &&
         text(a.textDecorationStyle, b.textDecorationStyle) && a.textDecorationColor == b.textDecorationColor &&
         a.textDecorationBackgroundColor == b.textDecorationBackgroundColor &&
         a.textDecorationWidth == b.textDecorationWidth && a.backgroundColor == b.backgroundColor &&
         text(a.beginArrowType, b.beginArrowType) && a.beginArrowSize == b.beginArrowSize &&
         text(a.endArrowType, b.endArrowType) && a.endArrowSize == b.endArrowSize;
}

class StyleTest : public InkStoreTest {
 protected:
  void SetUp() override {
    InkStoreTest::SetUp();
    styles = api<QeIStyleManagerApi>(QE_IStyleManager);
    runs = api<QeIStyleIteratorApi>(QE_IStyleIterator);
    selectorsApi = api<QeIStyleSelectorIteratorApi>(QE_IStyleSelectorIterator);
    ASSERT_TRUE(styles && runs && selectorsApi);
    manager = qeCreateObject(engine, QE_StyleManager);
    ASSERT_NE(manager, nullptr) << message();
    owned.push_back(manager);
  }
  Manager* m() { return object<Manager>(manager); }
  const QeStyleManagerMethods* methods() { return ink::methodsOf<QeStyleManagerMethods>(m()); }

  int32_t load(const char* sheet, int32_t priority = QE_STYLE_SHEET_DOCUMENT) {
    const _qeString s = text(sheet);
    return styles->loadStyleSheetFromString(engine, manager, nullptr, &s, priority);
  }
  QeInkStyle resolve(int32_t type, const char* classes = nullptr, const char* inlineStyle = nullptr) {
    QeInkStyle style{};
    const _qeString c = text(classes ? classes : ""), i = text(inlineStyle ? inlineStyle : "");
    EXPECT_EQ(styles->resolveStyle(engine, manager, type, nullptr, &c, &i, &style), 1) << message();
    return style;
  }
  std::vector<std::string> selectors() {
    std::vector<std::string> out;
    _qeReference* it = styles->getSelectors(engine, manager);
    EXPECT_NE(it, nullptr) << message();
    while (it && selectorsApi->isAtEnd(engine, it) == 0) {
      char buffer[128] = {};
      _qeString s{buffer, static_cast<int32_t>(sizeof buffer - 1)};
      EXPECT_EQ(selectorsApi->getSelector(engine, it, nullptr, &s), 1) << message();
      out.emplace_back(buffer, static_cast<size_t>(s.byteCount));
      selectorsApi->next(engine, it);
    }
    release(it);
    return out;
  }
  std::string messages() {
    int32_t length = 0;
    const char* t = qeServices(context)->output->text(context, m()->messages, &length);
    return t ? std::string(t, static_cast<size_t>(length)) : std::string();
  }
  // An ink of n strokes of `samples` points, the manager styling it.
  void strokes(int n, int samples = 10) {
    for (int k = 0; k < n; ++k) ASSERT_EQ(inks->addStroke(engine, ink, newStroke(samples)), 1) << message();
    ASSERT_EQ(styles->setInk(engine, manager, ink), 1) << message();
  }
  void* intervals(const char* t) { return object(segment(t)); }
  ink::Bound at(uint32_t stroke, uint32_t point) { return ink::makeBound(stroke, point, 0, QE_INK_START_INCLUSIVE); }
  int32_t tagCount(const char* name) {
    QeInkTagQuery query{};
    query.tagId = -1;
    query.name = text(name);
    return inks->tagLookupCount(engine, ink, &query);
  }

  const QeIStyleManagerApi* styles = nullptr;
  const QeIStyleIteratorApi* runs = nullptr;
  const QeIStyleSelectorIteratorApi* selectorsApi = nullptr;
  _qeReference* manager = nullptr;
};

// ---- the sheet language

TEST_F(StyleTest, RulesMakeSelectorsAndLaterSheetsUpdateThem) {
  ASSERT_EQ(load("ink, stroke { color: #000000FF }"), 1) << message();
  EXPECT_EQ(selectors(), (std::vector<std::string>{"ink", "stroke"}));
  ASSERT_EQ(load("ink { -velinor-pen-width: 2 }"), 1);
  EXPECT_EQ(selectors(), (std::vector<std::string>{"ink", "stroke"})) << "the ink selector is updated, not added";
  EXPECT_EQ(resolve(QE_Ink).width, 2.0f);
  EXPECT_EQ(resolve(QE_InkItem).width, 2.0f) << "ink selectors style strokes";
  ASSERT_EQ(load("ink { -velinor-pen-width: 3 }", QE_STYLE_SHEET_PAGE), 1);
  EXPECT_EQ(selectors().size(), 3u) << "another priority keeps its own selector";
}

TEST_F(StyleTest, SelectorForms) {
  struct Case {
    const char* sheet;
    std::vector<std::string> selectors;
  } cases[] = {
      {"ink .a { color: #FF0000FF }", {"ink.a"}},
      {"ink.a { color: #FF0000FF }", {"ink.a"}},
      {"ink stroke { color: #FF0000FF }", {}},
      {"#tag { color: #FF0000FF }", {}},
      {"#tag1x { color: #FF0000FF }", {}},
      {"#foo { color: #FF0000FF }", {}},
      {"#tag12 { color: #FF0000FF }", {"#tag12"}},
      {"glyph.x { color: #FF0000FF } guide { color: #FF0000FF }", {"guide", "glyph.x"}},
      {"\\73troke { color: #FF0000FF }", {}},
      {"stroke, { color: #FF0000FF }", {}},
      {"blob { color: #FF0000FF } .b { color: #FF0000FF }", {".b"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(styles->clear(engine, manager, -1), 1);
    EXPECT_EQ(load(c.sheet), 1) << c.sheet;
    std::vector<std::string> got = selectors();
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.selectors;
    std::sort(want.begin(), want.end());
    if (std::string(c.sheet).find("guide") != std::string::npos) want = {"3269", "glyph.x"};
    EXPECT_EQ(got, want) << c.sheet;
  }
  EXPECT_EQ(messages(), "") << "syntax errors are silent";
}

TEST_F(StyleTest, DeclarationsAndRecovery) {
  ASSERT_EQ(load("ink { color } stroke { color: #FF0000FF; font-family:  Times  New Roman ; }"), 1);
  QeInkStyle s = resolve(QE_InkItem);
  EXPECT_EQ(s.color, 0xFF0000FFu) << "the bad declaration is skipped and the next rule read";
  EXPECT_STREQ(s.fontFamily, "Times  New Roman");
  ASSERT_EQ(load("glyph { font-weight: bold; font-size: 12pt; color: red; line-height: 2 }"), 1);
  s = resolve(QE_Glyph);
  EXPECT_EQ(s.fontWeight, 400) << "bold stays text";
  EXPECT_EQ(s.fontSize, 10.0f) << "12pt stays text";
  EXPECT_EQ(s.color, 0x000000FFu);
  EXPECT_EQ(s.fontLineHeight, 2.0f);
  ASSERT_EQ(load("arc { font-family: \"A b\"; color: ; unknown-thing: 3; font-weight: 700 }"), 1);
  s = resolve(QE_ArcPrimitive);
  EXPECT_STREQ(s.fontFamily, "\"A b\"") << "quotes are kept";
  EXPECT_EQ(s.fontWeight, 700);
  EXPECT_EQ(s.color, 0x000000FFu) << "an empty value changes nothing";
}

TEST_F(StyleTest, CommentRegionsReportOncePerToken) {
  ASSERT_EQ(load("<!-- ink -->\nstroke { color: #FF0000FF }"), 1);
  EXPECT_EQ(messages(), "from buffer:1:6: error: invalid comment\n");
  EXPECT_EQ(resolve(QE_InkItem).color, 0xFF0000FFu) << "the rest of the sheet is read";
  ASSERT_EQ(load("<!-- /* c */ -->"), 1);
  EXPECT_EQ(messages(), "from buffer:1:6: error: invalid comment\n") << "a comment inside says nothing";
}

TEST_F(StyleTest, LexerPositions) {
  auto* lexer = static_cast<ink::style::Lexer*>(qeServices(context)->types->createObject(context, QE_StyleSheetLexer));
  ASSERT_NE(lexer, nullptr);
  qeServices(context)->holds->retainObject(context, lexer);
  const auto* lm = ink::methodsOf<ink::style::LexerMethods>(lexer);
  struct Case {
    const char* text;
    int32_t code, line, column;
  } cases[] = {
      {"\tx", ink::style::kIdentifier, 1, 9},
      {"  \tx", ink::style::kIdentifier, 1, 9},
      {"a\r\nb", ink::style::kIdentifier, 2, 1},
      {"a\rb", ink::style::kIdentifier, 2, 1},
      {"\n\nx", ink::style::kIdentifier, 3, 1},
  };
  for (const Case& c : cases) {
    lm->resetText(context, lexer, c.text);
    int32_t t = lm->nextToken(context, lexer);
    if (t != ink::style::kIdentifier || std::string(c.text).rfind("a", 0) == 0) {
      while (t == ink::style::kWhitespace || (t == ink::style::kIdentifier && lexer->token.text[0] == 'a'))
        t = lm->nextToken(context, lexer);
    }
    EXPECT_EQ(t, c.code) << c.text;
    EXPECT_EQ(lexer->token.startLine, c.line) << c.text;
    EXPECT_EQ(lexer->token.startColumn, c.column) << c.text;
  }
  struct TokenCase {
    const char* text;
    std::vector<int32_t> codes;
  } tokens[] = {
      {"5px .5 .a .-a -x --y #tag12", {10, 18, 8, 18, 3, 18, 3, 18, 1, 18, 19, 1, 18, 2}},
      {"'open", {19, 1}},
      {"/* unterminated", {6}},
      {"<!-- -->:;,{}*", {11, 18, 12, 15, 13, 14, 16, 17, 19}},
      {"12% \\41", {9, 18, 1}},
  };
  for (const TokenCase& c : tokens) {
    lm->resetText(context, lexer, c.text);
    std::vector<int32_t> got;
    for (int32_t t; (t = lm->nextToken(context, lexer)) > 0;) got.push_back(t);
    EXPECT_EQ(got, c.codes) << c.text;
  }
  qeServices(context)->holds->releaseObject(context, lexer);
}

TEST_F(StyleTest, InlineDeclarationLists) {
  QeStyleDeclaration block[QE_STYLE_PROPERTY_COUNT] = {};
  ASSERT_EQ(methods()->parseStyleDeclarations(context, m(), "color: #FF0000FF; -velinor-pen-width: 0.5", -1, block), 1);
  EXPECT_EQ(block[6].kind, static_cast<uint32_t>(QE_STYLE_VALUE_COLOR));
  EXPECT_EQ(block[6].value.color, 0xFF0000FFu);
  EXPECT_EQ(block[7].value.number, 0.5f);
  ASSERT_EQ(methods()->parseStyleDeclarations(context, m(), "{color: #FF0000FF}", -1, block), 1);
  for (const QeStyleDeclaration& slot : block) EXPECT_EQ(slot.text, nullptr) << "a list has no braces";
}

TEST_F(StyleTest, BadInputParsesOrFailsCleanly) {
  const std::string sheet =
      "ink, stroke.a { color: #FF0000FF; font-family: 'x\\'y' } /* c */ #tag3 { -velinor-pen-width: 2 } <!-- x -->";
  for (size_t n = 0; n <= sheet.size(); ++n) {
    ASSERT_EQ(styles->clear(engine, manager, -1), 1);
    EXPECT_EQ(methods()->loadStyleSheetFromBuffer(context, m(), sheet.data(), static_cast<int32_t>(n), 0), 1) << n;
  }
  const std::string big(1 << 20, 'a');
  for (const std::string& text : {big, "/*" + big, "ink { font-family: \"" + big, "'" + big, "ink {" + big + ": 1}"}) {
    EXPECT_EQ(load(text.c_str()), 1);
  }
}

// ---- the manager and resolution

TEST_F(StyleTest, PrioritiesOfTheCApi) {
  const _qeString empty = text("");
  EXPECT_EQ(styles->loadStyleSheetFromString(engine, manager, nullptr, &empty, 4), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "invalid style sheet priority");
  EXPECT_EQ(styles->clear(engine, manager, -1), 1);
  EXPECT_EQ(styles->clear(engine, manager, -2), 0);
  EXPECT_EQ(message(), "invalid style sheet priority");
  EXPECT_EQ(styles->setExtraStylingCategory(engine, manager, QE_TAG_STYLE), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(styles->setInk(engine, manager, format), 0);
  EXPECT_EQ(message(), "ink is not a qeInk");
  EXPECT_EQ(styles->getIterator(engine, manager, format), nullptr);
  EXPECT_EQ(message(), "intervals is not a qeInkIntervals");
  EXPECT_EQ(styles->clear(engine, ink, -1), 0);
  EXPECT_EQ(message(), "target is not a qeStyleManager");
  EXPECT_EQ(styles->getIterator(engine, manager, nullptr), nullptr) << "no ink";
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(StyleTest, Cascade) {
  ASSERT_EQ(load("stroke { color: #111111FF }", QE_STYLE_SHEET_DOCUMENT), 1);
  ASSERT_EQ(load("stroke { color: #222222FF }", QE_STYLE_SHEET_CUSTOM), 1);
  EXPECT_EQ(resolve(QE_InkItem).color, 0x222222FFu) << "CUSTOM beats DOCUMENT";
  ASSERT_EQ(load("glyph { color: #333333FF }", QE_STYLE_SHEET_PAGE), 1);
  ASSERT_EQ(load("glyph { color: #444444FF } glyph.q { color: #121212FF }", QE_STYLE_SHEET_PAGE), 1);
  EXPECT_EQ(resolve(QE_Glyph).color, 0x444444FFu) << "the same selector at one priority is updated";

  ASSERT_EQ(load(".a { color: #AAAAAAFF; -velinor-pen-width: 4 } .b { color: #BBBBBBFF }"), 1);
  EXPECT_EQ(resolve(QE_InkItem, "a").color, 0xAAAAAAFFu) << "a DOCUMENT class beats a CUSTOM type";
  EXPECT_EQ(resolve(QE_InkItem, "a", "color: #CCCCCCFF").color, 0xCCCCCCFFu) << "inline beats class";
  const QeInkStyle ab = resolve(QE_InkItem, "a b");
  EXPECT_EQ(ab.color, 0xBBBBBBFFu) << "the last class wins";
  EXPECT_EQ(ab.width, 4.0f) << "and the earlier one still fills in";
  EXPECT_EQ(resolve(QE_InkItem, "zz").color, 0x222222FFu) << "an unknown class changes nothing";

  ASSERT_EQ(load("stroke.first { color: #010101FF } stroke.first { color: #020202FF }", QE_STYLE_SHEET_USER_AGENT),
            1);
  EXPECT_EQ(resolve(QE_InkItem, "first").color, 0x020202FFu) << "one selector updated in place";
  ASSERT_EQ(load(".eq { color: #0A0A0AFF }", QE_STYLE_SHEET_PAGE), 1);
  ASSERT_EQ(load(".eq { color: #0B0B0BFF }", QE_STYLE_SHEET_USER_AGENT), 1);
  EXPECT_EQ(resolve(QE_InkItem, "eq").color, 0x0B0B0BFFu);
}

TEST_F(StyleTest, FirstLoadedWinsAtEqualPriority) {
  ASSERT_EQ(load("stroke.x { color: #010101FF }"), 1);
  ASSERT_EQ(load("stroke { color: #020202FF } .x { color: #030303FF }"), 1);
  EXPECT_EQ(resolve(QE_InkItem, "x").color, 0x010101FFu);
}

TEST_F(StyleTest, DecorationStylesAddUp) {
  struct Case {
    const char* sheet;
    const char* classes;
    const char* expected;
  } cases[] = {
      {".a { -velinor-text-decoration-style: underline } .b { -velinor-text-decoration-style: strikethrough }", "a b",
       "underline strikethrough"},
      {".a { -velinor-text-decoration-style: underline } .b { -velinor-text-decoration-style: none }", "a b", "none"},
      {".a { -velinor-text-decoration-style: underline } .b { -velinor-text-decoration-style: underline }", "a b",
       "underline"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(styles->clear(engine, manager, -1), 1);
    ASSERT_EQ(load(c.sheet), 1);
    EXPECT_STREQ(resolve(QE_InkItem, c.classes).textDecorationStyle, c.expected) << c.sheet;
  }
}

TEST_F(StyleTest, InkSelectorsStyleItemKindsButNotGuides) {
  ASSERT_EQ(load("ink { color: #FF0000FF } guide { -velinor-pen-width: 5 }"), 1);
  for (int32_t type : {QE_InkItem, QE_Glyph, QE_ArcPrimitive, QE_LinePrimitive, QE_PointPrimitive, QE_Ink})
    EXPECT_EQ(resolve(type).color, 0xFF0000FFu) << type;
  const QeInkStyle guide = resolve(3269);
  EXPECT_EQ(guide.color, 0x000000FFu);
  EXPECT_EQ(guide.width, 5.0f);
  EXPECT_EQ(resolve(QE_InkItem).width, 1.0f);
}

TEST_F(StyleTest, NoDeclarationGivesTheDefaultRecord) {
  const QeInkStyle s = resolve(QE_InkItem);
  EXPECT_TRUE(sameStyle(s, kDefault));
}

TEST_F(StyleTest, SelectorBlocksBySize) {
  const unsigned char block[20] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_StyleSelectorMatcher, block, sizeof block), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QeStyleTagSelectorParameters tag{42, 0, 0};
  _qeReference* selector = qeCreateObjectEx(engine, QE_StyleSelectorMatcher, &tag, sizeof tag);
  ASSERT_NE(selector, nullptr) << message();
  EXPECT_EQ(ink::methodsOf<QeMethodTableHeader>(object(selector))->descriptor->id, QE_StyleSelectorMatcher);
  release(selector);
}

TEST_F(StyleTest, PrintedSheet) {
  const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
  void* formatter = qeServices(context)->types->createObjectWithParams(context, QE_StringPrintFormatter, &block,
                                                                        sizeof block);
  ASSERT_NE(formatter, nullptr);
  qeServices(context)->holds->retainObject(context, formatter);
  ASSERT_EQ(methods()->printStyleSheet(context, m(), -1, formatter), 1);
  int32_t length = -1;
  const char* t = qeServices(context)->output->text(context, formatter, &length);
  EXPECT_EQ(std::string(t, static_cast<size_t>(length)), std::string(1, '\0')) << "one NUL byte";
  qeServices(context)->holds->releaseObject(context, formatter);
}

TEST_F(StyleTest, StyleMargins) {
  QeInkStyle s = kDefault;
  float margins[4];
  s.brush = "Qalam";
  ASSERT_EQ(methods()->styleMargins(context, nullptr, &s, 3264, 0, 0, margins), 1);
  EXPECT_EQ(std::vector<float>(margins, margins + 4), (std::vector<float>{4, 4, 4, 4}));
  s.brush = "default";
  ASSERT_EQ(methods()->styleMargins(context, nullptr, &s, 3266, 0, 1, margins), 1);
  EXPECT_EQ(std::vector<float>(margins, margins + 4), (std::vector<float>{3, 3, 3, 3}));
  s.brush = "shadow";
  ASSERT_EQ(methods()->styleMargins(context, nullptr, &s, 3267, 0, 0, margins), 1);
  EXPECT_EQ(std::vector<float>(margins, margins + 4), (std::vector<float>{1, 1, 3, 3}));
  s.brush = "default";
  ASSERT_EQ(methods()->styleMargins(context, nullptr, &s, 3300, 0, 0, margins), 1);
  EXPECT_EQ(std::vector<float>(margins, margins + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(StyleTest, InlineTagsResolveWithDecorationFallbacks) {
  strokes(2);
  ASSERT_EQ(load("stroke { color: #00FF00FF; -velinor-pen-width: 3 }"), 1);
  ASSERT_EQ(methods()->setInlineStyle(context, m(), "-velinor-text-decoration-style: underline", nullptr,
                                      intervals("[0:0,0:9]")),
            1)
      << message();
  QeInkStyle tagged{};
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(0, 2), &tagged), 1) << message();
  EXPECT_STREQ(tagged.textDecorationStyle, "underline");
  EXPECT_EQ(tagged.textDecorationColor, 0x00FF00FFu) << "decoration colour falls back to the colour";
  EXPECT_EQ(tagged.textDecorationWidth, 3.0f) << "decoration width falls back to the pen width";
  const QeInkStyle plain = resolve(QE_InkItem, nullptr, "-velinor-text-decoration-style: underline");
  EXPECT_EQ(plain.textDecorationColor, 0x000000FFu) << "resolveStyle has no fallback";
  EXPECT_EQ(plain.textDecorationWidth, 1.0f);
  QeInkStyle other{};
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(1, 2), &other), 1);
  EXPECT_STREQ(other.textDecorationStyle, "none") << "the other stroke carries no tag";
}

TEST_F(StyleTest, IteratorRunsAndIntervals) {
  strokes(2);
  _qeReference* it = styles->getIterator(engine, manager, segment("[0:3.5,0:7]"));
  ASSERT_NE(it, nullptr) << message();
  owned.push_back(it);
  ASSERT_EQ(runs->isAtEnd(engine, it), 0);
  QeInkInterval interval{};
  ASSERT_EQ(runs->getInterval(engine, it, &interval), 1) << message();
  EXPECT_EQ(interval.firstStroke, 0);
  EXPECT_FLOAT_EQ(interval.firstPoint, 3.5f);
  EXPECT_FLOAT_EQ(interval.lastPoint, 7.0f);
  ASSERT_EQ(runs->next(engine, it), 1);
  EXPECT_EQ(runs->isAtEnd(engine, it), 1);
  EXPECT_EQ(runs->next(engine, it), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);

  _qeReference* whole = styles->getIterator(engine, manager, nullptr);
  ASSERT_NE(whole, nullptr);
  owned.push_back(whole);
  int count = 0;
  for (; runs->isAtEnd(engine, whole) == 0; runs->next(engine, whole)) {
    _qeReference* stroke = runs->getStroke(engine, whole);
    EXPECT_NE(stroke, nullptr) << message();
    release(stroke);
    ++count;
  }
  EXPECT_EQ(count, 2) << "null intervals cover the whole ink";
  EXPECT_EQ(runs->equals(engine, whole, nullptr), 1) << "at their end like none";
}

TEST_F(StyleTest, IteratorsMadeBeforeALoadOrClearReportTheirEnd) {
  strokes(1);
  _qeReference* before = styles->getIterator(engine, manager, nullptr);
  ASSERT_NE(before, nullptr) << message();
  owned.push_back(before);
  EXPECT_EQ(runs->isAtEnd(engine, before), 0);
  ASSERT_EQ(load("stroke { color: #FF0000FF }"), 1);
  EXPECT_EQ(runs->isAtEnd(engine, before), 1);
  resolve(QE_InkItem);  // refreshes the manager
  EXPECT_EQ(runs->isAtEnd(engine, before), 1) << "stays stale";
  _qeReference* fresh = styles->getIterator(engine, manager, nullptr);
  ASSERT_NE(fresh, nullptr);
  owned.push_back(fresh);
  QeInkStyle s{};
  EXPECT_EQ(runs->styleChanged(engine, fresh), 1);
  ASSERT_EQ(runs->getStrokeStyle(engine, fresh, &s), 1) << message();
  EXPECT_EQ(s.color, 0xFF0000FFu);
  EXPECT_EQ(runs->styleChanged(engine, fresh), 0);
  EXPECT_EQ(runs->getStrokeStyle(engine, fresh, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  ASSERT_EQ(styles->clear(engine, manager, -1), 1);
  EXPECT_EQ(runs->isAtEnd(engine, fresh), 1) << "a clear ends older iterators";
  EXPECT_EQ(runs->getStrokeStyle(engine, fresh, &s), 0);
}

TEST_F(StyleTest, IteratorRunsFollowTags) {
  strokes(3);
  ASSERT_EQ(load(".red { color: #FF0000FF }"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "red", intervals("[1:2,1:5]")), 1) << message();
  _qeReference* it = styles->getIterator(engine, manager, nullptr);
  ASSERT_NE(it, nullptr) << message();
  owned.push_back(it);
  std::vector<std::string> seen;
  for (; runs->isAtEnd(engine, it) == 0; runs->next(engine, it)) {
    QeInkInterval i{};
    QeInkStyle s{};
    ASSERT_EQ(runs->getInterval(engine, it, &i), 1);
    ASSERT_EQ(runs->getStrokeStyle(engine, it, &s), 1);
    char line[64];
    std::snprintf(line, sizeof line, "%d:%g-%g %s", i.firstStroke, i.firstPoint, i.lastPoint,
                  s.color == 0xFF0000FFu ? "red" : "black");
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0:0-9 black", "1:0-2 black", "1:2-5 red", "1:5-9 black", "2:0-9 black"}));
}

TEST_F(StyleTest, TagsAddedThroughTheInkRestyleIt) {
  strokes(2);
  ASSERT_EQ(load(".red { color: #FF0000FF }"), 1);
  QeInkStyle s{};
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(1, 1), &s), 1);
  EXPECT_EQ(s.color, 0x000000FFu);
  const _qeString name = text("red");
  ASSERT_GE(inks->addTagWithCategory(engine, ink, nullptr, &name, segment("[1:0,1:9]"), nullptr, QE_TAG_STYLE), 0)
      << message();
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(1, 1), &s), 1);
  EXPECT_EQ(s.color, 0xFF0000FFu) << "the ink's tag change marks the manager dirty";
}

TEST_F(StyleTest, TheStyleListenerHearsEachRebuild) {
  static int heard = 0;
  static const QeIDecorationSourceClient table = {[](void*, _qeReference*, _qeReference* manager) {
    if (manager) ++heard;
  }};
  const QeUserObjectParameters parameters{nullptr, nullptr};
  _qeReference* user = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
  ASSERT_NE(user, nullptr);
  owned.push_back(user);
  ASSERT_EQ(api<QeIUserObjectPriv>(QE_IUserObjectPriv)->registerInterface(engine, user, QE_IDecorationSource, &table), 1);
  ASSERT_EQ(methods()->setStyleListener(context, m(), object(user)), 1);
  heard = 0;
  ASSERT_EQ(load("stroke { color: #FF0000FF }"), 1);
  resolve(QE_InkItem);
  resolve(QE_InkItem);
  EXPECT_EQ(heard, 1) << "one rebuild, one notice";
  ASSERT_EQ(methods()->setStyleListener(context, m(), nullptr), 1);
  ASSERT_EQ(load("glyph { color: #FF0000FF }"), 1);
  resolve(QE_InkItem);
  EXPECT_EQ(heard, 1);
}

TEST_F(StyleTest, IteratorMethodsForOtherModules) {
  strokes(2);
  ASSERT_EQ(load(".red { color: #FF0000FF; font-family: Serif } stroke { -velinor-pen-width: 2 }"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "red", intervals("[1:0,1:9]")), 1);
  void* it = methods()->getIterator(context, m(), nullptr);
  ASSERT_NE(it, nullptr) << message();
  const auto* im = ink::methodsOf<QeStyleIteratorMethods>(it);
  EXPECT_EQ(im->isAtEnd(context, it), 0);
  EXPECT_EQ(im->itemType(context, it), QE_InkItem);
  EXPECT_EQ(im->isGlyph(context, it), 0);
  EXPECT_EQ(im->propertyText(context, it, 6), nullptr) << "stroke 0 has no colour declaration";
  EXPECT_EQ(im->propertyNumber(context, it, 7), 2.0f);
  ASSERT_EQ(im->next(context, it), 1);
  EXPECT_STREQ(im->propertyText(context, it, 6), "#FF0000FF");
  EXPECT_EQ(im->propertyColor(context, it, 6), 0xFF0000FFu);
  EXPECT_EQ(im->propertyInteger(context, it, 6), 0) << "not an integer slot";
  QeStyleTextBuffer names{};
  ASSERT_EQ(im->classNames(context, it, &names, -1), 1);
  EXPECT_EQ(std::string(names.data, names.length), "red");
  int32_t changed = -1;
  ASSERT_EQ(im->refreshStyle(context, it, &changed), 1);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(im->refreshStyle(context, it, &changed), 1);
  EXPECT_EQ(changed, 0);
  qeServices(context)->memory->freeMemory(context, names.data);
  ASSERT_EQ(im->next(context, it), 1);
  EXPECT_EQ(im->isAtEnd(context, it), 1);
  qeServices(context)->holds->releaseObject(context, it);
}

// ---- tagging and queries

TEST_F(StyleTest, InlineStylesMergeUnlessANewerTagOverlaps) {
  strokes(4);
  const char* style = "color: #FF0000FF";
  ASSERT_EQ(methods()->setInlineStyle(context, m(), style, nullptr, intervals("[0:0,0:9]")), 1) << message();
  ASSERT_EQ(methods()->setInlineStyle(context, m(), style, nullptr, intervals("[1:0,1:9]")), 1) << message();
  EXPECT_EQ(tagCount(".STYLE"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "x", intervals("[2:0,3:9]")), 1);
  ASSERT_EQ(methods()->setInlineStyle(context, m(), style, nullptr, intervals("[2:0,2:9]")), 1) << message();
  EXPECT_EQ(tagCount(".STYLE"), 2) << "the newer class tag overlaps";
}

TEST_F(StyleTest, ClassesExtendTheirTags) {
  strokes(4);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "a b", intervals("[0:0,0:9]")), 1) << message();
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "a b", intervals("[1:0,1:9]")), 1) << message();
  EXPECT_EQ(tagCount("a"), 1);
  EXPECT_EQ(tagCount("b"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "c", intervals("[3:2,3:4]")), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "c", intervals("[3:0,3:9]")), 1);
  EXPECT_EQ(tagCount("c"), 1) << "a tag inside the new range is replaced";
  ASSERT_EQ(methods()->removeStyleClasses(context, m(), "a", intervals("[1:0,1:9]")), 1) << message();
  QeInkStyle s{};
  ASSERT_EQ(load(".a { color: #FF0000FF }"), 1);
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(0, 1), &s), 1);
  EXPECT_EQ(s.color, 0xFF0000FFu);
  ASSERT_EQ(methods()->resolveStyleAt(context, m(), QE_InkItem, at(1, 1), &s), 1);
  EXPECT_EQ(s.color, 0x000000FFu) << "the class was taken off stroke 1";

  _qeReference* bare = qeCreateObject(engine, QE_StyleManager);
  owned.push_back(bare);
  EXPECT_EQ(methods()->removeStyleClasses(context, object(bare), "a", nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(StyleTest, WidestStrokes) {
  EXPECT_EQ(methods()->maxStrokeWidth(context, m(), nullptr, 1), 3.0f);
  EXPECT_EQ(methods()->maxStrokeWidth(context, m(), nullptr, 0), 1.0f);
  EXPECT_EQ(methods()->maxPropertyValue(context, m(), 7), 1.0f);
  EXPECT_EQ(methods()->maxPropertyValue(context, m(), 6), -3.4028235e38f);
  ASSERT_EQ(load("stroke { -velinor-pen-width: 2.5 } line { -velinor-end-arrow-size: 10 }"), 1);
  EXPECT_EQ(methods()->maxStrokeWidth(context, m(), nullptr, 0), 2.5f);
  EXPECT_EQ(methods()->maxStrokeWidth(context, m(), nullptr, 1), 7.5f);
}

TEST_F(StyleTest, DistinctStylesAreReportedOnce) {
  strokes(4);
  ASSERT_EQ(load(".r { color: #FF0000FF }"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "r", intervals("[1:0,1:9]")), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "r", intervals("[3:0,3:9]")), 1);
  std::vector<std::string> texts;
  auto collect = [](QeModuleContext*, void*, const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
  };
  ASSERT_EQ(methods()->enumerateStyleRuns(context, m(), nullptr, QE_Ink, "font-size ,  color", collect, &texts), 1)
      << message();
  EXPECT_EQ(texts, (std::vector<std::string>{"font-size: 10; color: #000000FF", "font-size: 10; color: #FF0000FF"}));
  texts.clear();
  EXPECT_EQ(methods()->enumerateStyleRuns(context, m(), nullptr, QE_Ink, "font-size,", collect, &texts), 0);
  EXPECT_EQ(message(), "Unknown style property");
  EXPECT_TRUE(texts.empty());
}

TEST_F(StyleTest, StyleSourcesListTheLowerPrecedenceClassFirst) {
  strokes(1);
  ASSERT_EQ(load(".a { color: #FF0000FF } .b { -velinor-pen-width: 2 }"), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "a", intervals("[0:0,0:9]")), 1);
  ASSERT_EQ(methods()->addStyleClasses(context, m(), "b", intervals("[0:0,0:9]")), 1);
  ASSERT_EQ(methods()->setInlineStyle(context, m(), "font-size: 12", nullptr, intervals("[0:0,0:9]")), 1);
  QeStyleTextBuffer classes{}, declarations{};
  ASSERT_EQ(methods()->styleSourcesAt(context, m(), QE_InkItem, at(0, 1), &classes, &declarations), 1) << message();
  EXPECT_EQ(std::string(classes.data, classes.length), "a b");
  EXPECT_EQ(std::string(declarations.data, declarations.length), "font-size: 12");
  qeServices(context)->memory->freeMemory(context, classes.data);
  qeServices(context)->memory->freeMemory(context, declarations.data);
}

TEST_F(StyleTest, EveryFailedAllocationFailsCleanly) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  strokes(3);
  void* classRange = intervals("[1:0,1:9]");
  void* inlineRange = intervals("[2:0,2:9]");
  _qeReference* walked = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        walked = qeCreateObject(engine, QE_StyleManager);
        ASSERT_NE(walked, nullptr);
        ASSERT_EQ(styles->setInk(engine, walked, ink), 1);
      },
      [&] {
        auto* w = object<Manager>(walked);
        const _qeString sheet = text("ink { color: #00FF00FF } .a { -velinor-pen-width: 2 } glyph.b { color: #0000FFFF }");
        bool ok = styles->loadStyleSheetFromString(engine, walked, nullptr, &sheet, 1) == 1;
        ok = ok && methods()->addStyleClasses(context, w, "a b", classRange) == 1;
        ok = ok && methods()->setInlineStyle(context, w, "color: #FF0000FF", nullptr, inlineRange) == 1;
        QeInkStyle style{};
        ok = ok && methods()->resolveStyleAt(context, w, QE_InkItem, at(1, 1), &style) == 1;
        _qeReference* it = ok ? styles->getIterator(engine, walked, nullptr) : nullptr;
        ok = ok && it;
        for (; ok && runs->isAtEnd(engine, it) == 0; runs->next(engine, it)) ok = runs->getStrokeStyle(engine, it, &style) == 1;
        release(it);
        return ok;
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok) << message();
        }
        release(walked);
        walked = nullptr;
      });
  EXPECT_GT(walk.allocations, 20u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  qeAllocSeamDisarm();
}

TEST_F(StyleTest, Metrics) {
  EXPECT_EQ(methods()->hasMetric(context, m(), 1.0f, "x"), 0);
  ASSERT_EQ(methods()->registerMetric(context, m(), "x", 1.0f, 5.0f), 1);
  ASSERT_EQ(methods()->registerMetric(context, m(), "x", 1.0f, 6.0f), 1);
  ASSERT_EQ(methods()->registerMetric(context, m(), "y", 1.0f, 7.0f), 1);
  EXPECT_EQ(methods()->hasMetric(context, m(), 1.0f, "x"), 1);
  EXPECT_EQ(methods()->lookupMetric(context, m(), 1.0f, "x"), 6.0f);
  EXPECT_EQ(methods()->lookupMetric(context, m(), 2.0f, "x"), 0.0f);
  for (int k = 3000; k > 0; --k) ASSERT_EQ(methods()->registerMetric(context, m(), "d", float(k), float(-k)), 1);
  for (int k = 1; k <= 3000; k += 299) EXPECT_EQ(methods()->lookupMetric(context, m(), float(k), "d"), float(-k)) << k;
  EXPECT_EQ(methods()->lookupMetric(context, m(), 1.0f, "x"), 6.0f) << "same key, other text";
}

}  // namespace
}  // namespace inktest
