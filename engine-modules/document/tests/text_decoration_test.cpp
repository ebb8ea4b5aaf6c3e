// Text decorations over a fixture of characters and lines: underlines, strike-through, circles and frames,
// their jitter and the lines they leave out. The ink they hold is a real segment of a page ink.
#include <cmath>
#include <string>
#include <vector>

#include "doc_engine.h"
#include "layout/decoration_text.h"
#include "page/page.h"

namespace doctest {
namespace {

using doc::layout::DecorationEntry;
using doc::layout::TextBaselineRecord;
using doc::layout::TextCharacterRecord;
using doc::layout::TextLineRecord;

// Characters 8 wide and 10 tall, 2 apart, with their own baseline at their foot; lines of `perLine`.
struct Fixture {
  std::vector<TextCharacterRecord> characters;
  std::vector<TextBaselineRecord> baselines;
  std::vector<TextLineRecord> lines;
  float fieldSize = 10.0f;
  int fieldReads = 0;

  void build(int count, int perLine, uint32_t flags) {
    for (int k = 0; k < count; ++k) {
      const int line = k / perLine, column = k % perLine;
      const float x = 10.0f * float(column + 1), y = 20.0f * float(line);
      characters.push_back({line, {{x, y}, {x + 8, y}, {x + 8, y + 10}, {x, y + 10}}, flags});
      baselines.push_back({x, y + 10, x + 8, y + 10, 0.5f, 0.25f});
    }
    for (int l = 0; l * perLine < count; ++l)
      lines.push_back({l * perLine, std::min(count, (l + 1) * perLine), 10.0f});
  }
  static Fixture& of(void* user) { return *static_cast<Fixture*>(user); }
  doc::layout::TextSource source() {
    doc::layout::TextSource s{};
    s.user = this;
    s.character = [](doc::Context*, void* user, int32_t index, TextCharacterRecord* out, TextBaselineRecord* b) {
      Fixture& f = of(user);
      if (index < 0 || size_t(index) >= f.characters.size()) return false;
      *out = f.characters[size_t(index)];
      if (b) *b = f.baselines[size_t(index)];
      return true;
    };
    s.line = [](doc::Context*, void* user, int32_t index, TextLineRecord* out) {
      Fixture& f = of(user);
      if (index < 0 || size_t(index) >= f.lines.size()) return false;
      *out = f.lines[size_t(index)];
      return true;
    };
    s.fieldSize = [](doc::Context*, void* user, int32_t, float* out) {
      ++of(user).fieldReads;
      *out = of(user).fieldSize;
      return true;
    };
    return s;
  }
};

class TextDecorationTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const std::string path = (root / "a.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(document, nullptr);
    page = docs->addPage(engine, document);
    ASSERT_NE(page, nullptr);
    void* object = qeServices(context)->references->resolveReference(context, page);
    ink = doc::page::methodsOf(object)->getInk(context, object);
    segment = segmentAt(0x12345678u);
  }
  void TearDown() override {
    clear();
    for (void* s : segments) dropObject(s);
    qeReleaseObject(engine, page);
    qeReleaseObject(engine, document);
    DocEngineTest::TearDown();
  }
  // A segment of the page ink; its ends make the jitter's seed.
  void* segmentAt(uint32_t raw) {
    const InkSegment s = {{QE_INK_START_INCLUSIVE, 0, 0, raw}, {QE_INK_END_INCLUSIVE, 0, 3, raw}};
    const QeInkSegmentParameters block = {ink, &s, 1, 0};
    void* made = qeServices(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
    segments.push_back(qeServices(context)->holds->retainObject(context, made));
    return made;
  }
  bool build(int32_t type, int32_t begin, int32_t end, void* over = nullptr) {
    const doc::layout::TextSource source = fixture.source();
    QeInkStyle style{};
    style.fontSize = 4.0f;
    style.fontLineHeight = 1.5f;
    style.textDecorationColor = 0x112233FFu;
    style.textDecorationBackgroundColor = 0x445566FFu;
    const doc::layout::TextDecorationRun run{&source, begin, end, 7, over ? over : segment, style, type, &cache};
    const doc::layout::EntryArray out{&entries, &count, &capacity};
    if (type == QE_DECORATION_UNDERLINED || type == QE_DECORATION_DOUBLE_UNDERLINED ||
        type == QE_DECORATION_STRIKETHROUGH)
      return doc::layout::buildLineDecorations(context, run, out);
    if (type >= QE_DECORATION_CIRCLED && type <= QE_DECORATION_CIRCLED_OUTLINE)
      return doc::layout::buildCircledDecorations(context, run, out);
    return doc::layout::buildFramedDecorations(context, run, out);
  }
  void clear() {
    for (uint32_t k = 0; k < count; ++k) {
      qeServices(context)->memory->freeMemory(context, entries[k].points);
      if (entries[k].selection) dropObject(entries[k].selection);
    }
    qeServices(context)->memory->freeMemory(context, entries);
    entries = nullptr;
    count = capacity = 0;
    cache = {};
  }
  std::vector<QeInkPoint> points(uint32_t k) const {
    return std::vector<QeInkPoint>(entries[k].points, entries[k].points + entries[k].pointCount);
  }
  static bool passesThrough(const std::vector<QeInkPoint>& p, float x, float y) {
    for (const QeInkPoint& q : p)
      if (std::fabs(q.x - x) < 2e-3f && std::fabs(q.y - y) < 2e-3f) return true;
    return false;
  }
  static QeExtent box(const std::vector<QeInkPoint>& p) {
    QeExtent e{1e30f, 1e30f, -1e30f, -1e30f};
    for (const QeInkPoint& q : p) {
      e.xmin = std::min(e.xmin, q.x), e.ymin = std::min(e.ymin, q.y);
      e.xmax = std::max(e.xmax, q.x), e.ymax = std::max(e.ymax, q.y);
    }
    return e;
  }

  _qeReference* document = nullptr;
  _qeReference* page = nullptr;
  void* ink = nullptr;
  void* segment = nullptr;
  std::vector<void*> segments;
  Fixture fixture;
  DecorationEntry* entries = nullptr;
  uint32_t count = 0, capacity = 0;
  doc::layout::ReferenceSizeCache cache{};
};

constexpr uint32_t kTypeset = 1u << 21;

TEST(SplitMix64Test, TheFirstDrawFromZero) {
  doc::layout::SplitMix64 random{0};
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFull);
  doc::layout::SplitMix64 again{0};
  EXPECT_NEAR(again.nextUnit(), 0.11641973f, 1e-7f);
}

TEST_F(TextDecorationTest, StraightDecorationsOfTypesetText) {
  fixture.build(3, 3, kTypeset);
  struct Case {
    int32_t type;
    std::vector<float> ys;
  };
  const Case cases[] = {{QE_DECORATION_UNDERLINED, {11.5625f}},
                        {QE_DECORATION_STRIKETHROUGH, {7.1875f}},
                        {QE_DECORATION_DOUBLE_UNDERLINED, {11.25f, 12.5f}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(build(c.type, 0, 3)) << c.type;
    ASSERT_EQ(count, c.ys.size()) << c.type;
    for (uint32_t k = 0; k < count; ++k) {
      const std::vector<QeInkPoint> p = points(k);
      ASSERT_GE(p.size(), 2u);
      EXPECT_NEAR(p.front().x, 9.375f, 1e-5f) << c.type;
      EXPECT_NEAR(p.back().x, 38.625f, 1e-5f) << c.type;
      for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].y, c.ys[k], 1e-5f) << c.type << " point " << i;
        if (i) {
          EXPECT_LE(std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y), 4.0f + 1e-4f) << i;
        }
      }
      EXPECT_EQ(entries[k].type, c.type);
      EXPECT_EQ(entries[k].style.textDecorationBackgroundColor, 0u);
      EXPECT_EQ(entries[k].selection, segment);
    }
    clear();
  }
  EXPECT_EQ(fixture.fieldReads, 3) << "the cache lives for one update";
}

TEST_F(TextDecorationTest, ACircleAroundTypesetText) {
  fixture.build(3, 3, kTypeset);
  for (int32_t type : {QE_DECORATION_CIRCLED, QE_DECORATION_CIRCLED_BACKGROUND, QE_DECORATION_CIRCLED_OUTLINE}) {
    ASSERT_TRUE(build(type, 0, 3));
    ASSERT_EQ(count, 1u);
    const std::vector<QeInkPoint> p = points(0);
    const QeExtent e = box(p);
    EXPECT_NEAR(e.xmin, 8.625f, 1e-3f);
    EXPECT_NEAR(e.xmax, 39.375f, 1e-3f);
    EXPECT_NEAR(e.ymin, 1.875f, 1e-3f);
    EXPECT_NEAR(e.ymax, 11.875f, 1e-3f);
    for (const auto& [x, y] : {std::pair{24.0f, 1.875f}, {8.625f, 6.875f}, {24.0f, 11.875f}, {39.375f, 6.875f}})
      EXPECT_TRUE(passesThrough(p, x, y)) << x << "," << y;
    EXPECT_EQ(p.front().x, p.back().x);
    EXPECT_EQ(p.front().y, p.back().y);
    // The colours each kind keeps.
    EXPECT_EQ(entries[0].style.textDecorationColor, type == QE_DECORATION_CIRCLED_BACKGROUND ? 0u : 0x112233FFu);
    EXPECT_EQ(entries[0].style.textDecorationBackgroundColor,
              type == QE_DECORATION_CIRCLED_OUTLINE ? 0u : 0x445566FFu);
    clear();
  }
}

TEST_F(TextDecorationTest, AFrameAroundTypesetText) {
  fixture.build(3, 3, kTypeset);
  ASSERT_TRUE(build(QE_DECORATION_FRAMED, 0, 3));
  ASSERT_EQ(count, 1u);
  const std::vector<QeInkPoint> p = points(0);
  EXPECT_EQ(p.front().x, 39.25f);
  EXPECT_EQ(p.front().y, 1.875f);
  EXPECT_EQ(p.back().x, 39.25f);
  EXPECT_EQ(p.back().y, 1.875f);
  for (const auto& [x, y] : {std::pair{8.75f, 1.875f}, {8.75f, 11.875f}, {39.25f, 11.875f}})
    EXPECT_TRUE(passesThrough(p, x, y)) << x << "," << y;
}

TEST_F(TextDecorationTest, OneEntryPerLineAndNoneForDegenerateLines) {
  fixture.build(9, 3, kTypeset);
  ASSERT_TRUE(build(QE_DECORATION_UNDERLINED, 0, 9));
  EXPECT_EQ(count, 3u);
  clear();
  ASSERT_TRUE(build(QE_DECORATION_DOUBLE_UNDERLINED, 0, 9));
  EXPECT_EQ(count, 6u);
  clear();
  // The middle line's first character has a baseline of no width: the third line takes its place.
  fixture.baselines[3].x1 = fixture.baselines[3].x0;
  for (int32_t type : {QE_DECORATION_UNDERLINED, QE_DECORATION_CIRCLED, QE_DECORATION_FRAMED}) {
    ASSERT_TRUE(build(type, 0, 9)) << type;
    ASSERT_EQ(count, 2u) << type;
    EXPECT_GT(box(points(1)).ymin, 40.0f - 10.0f) << "the third line's entry";
    clear();
  }
  // Degenerate boxes and a zero reference size give nothing, and no NaN.
  fixture.baselines[3].x1 = fixture.baselines[3].x0 + 8;
  fixture.characters[0].q[3] = fixture.characters[0].q[0];
  fixture.characters[0].q[2] = fixture.characters[0].q[1];
  ASSERT_TRUE(build(QE_DECORATION_UNDERLINED, 0, 3));
  EXPECT_EQ(count, 0u);
  clear();
  fixture.characters[0].q[3] = {10, 10};
  fixture.characters[0].q[2] = {18, 10};
  fixture.fieldSize = 0.0f;
  fixture.characters[0].flags = fixture.characters[2].flags = 0;
  fixture.characters[1].flags = 0;
  fixture.lines[0].nominalHeight = 0.0f;
  ASSERT_TRUE(build(QE_DECORATION_CIRCLED, 0, 3));
  EXPECT_EQ(count, 0u);
  // A failed read fails the builder.
  EXPECT_FALSE(build(QE_DECORATION_UNDERLINED, 0, 100));
  // An empty run adds nothing.
  EXPECT_TRUE(build(QE_DECORATION_UNDERLINED, 2, 2));
}

TEST_F(TextDecorationTest, HandwritingJittersTheSameWayEveryTime) {
  fixture.build(3, 3, 0);
  auto outline = [&](int32_t type) {
    EXPECT_TRUE(build(type, 0, 3));
    EXPECT_EQ(count, 1u);
    std::vector<QeInkPoint> p = count ? points(0) : std::vector<QeInkPoint>{};
    clear();
    return p;
  };
  auto same = [](const std::vector<QeInkPoint>& a, const std::vector<QeInkPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
    return true;
  };
  for (int32_t type : {QE_DECORATION_UNDERLINED, QE_DECORATION_CIRCLED, QE_DECORATION_FRAMED})
    EXPECT_TRUE(same(outline(type), outline(type))) << type;
  // Underline and strike-through jitter differently: their offsets from a straight line differ.
  const std::vector<QeInkPoint> under = outline(QE_DECORATION_UNDERLINED), strike = outline(QE_DECORATION_STRIKETHROUGH);
  ASSERT_FALSE(under.empty());
  ASSERT_FALSE(strike.empty());
  bool straight = true;
  for (const QeInkPoint& q : under) straight = straight && std::fabs(q.y - under.front().y) < 1e-6f;
  EXPECT_FALSE(straight) << "handwriting is not underlined with a ruler";
  EXPECT_NE(under[under.size() / 2].y - under.front().y, strike[strike.size() / 2].y - strike.front().y);
  // Another ink, another pattern.
  void* other = segmentAt(0x9999u);
  EXPECT_TRUE(build(QE_DECORATION_UNDERLINED, 0, 3, other));
  ASSERT_EQ(count, 1u);
  EXPECT_FALSE(same(points(0), under));
}

TEST_F(TextDecorationTest, CircleOverhangGrowsWithTheCharacters) {
  struct Case {
    int characters;
    float overhang;  // times u
  };
  for (const Case& c : {Case{1, 0.125f}, Case{3, 0.1375f}, Case{20, 0.21875f}, Case{60, 0.21875f}}) {
    Fixture f;
    f.build(c.characters, c.characters, kTypeset);
    fixture = f;
    ASSERT_TRUE(build(QE_DECORATION_CIRCLED, 0, c.characters)) << c.characters;
    ASSERT_EQ(count, 1u);
    const QeExtent e = box(points(0));
    EXPECT_NEAR(e.xmin, 10.0f - 10.0f * c.overhang, 1e-3f) << c.characters;
    EXPECT_NEAR(e.xmax, 10.0f * float(c.characters) + 8.0f + 10.0f * c.overhang, 1e-3f) << c.characters;
    clear();
  }
}

TEST_F(TextDecorationTest, FramesOverhangOnlyWhereTheRunIsClosed) {
  // "ab cd ef" of typeset characters: spaces carry the separator flag.
  fixture.build(8, 8, kTypeset);
  fixture.characters[2].flags |= 1u << 10;
  fixture.characters[5].flags |= 1u << 10;
  // "cd" between spaces: 0.125 u on both sides.
  ASSERT_TRUE(build(QE_DECORATION_FRAMED, 3, 5));
  QeExtent e = box(points(0));
  EXPECT_NEAR(e.xmin, 40.0f - 1.25f, 1e-4f);
  EXPECT_NEAR(e.xmax, 58.0f + 1.25f, 1e-4f);
  clear();
  // "d" alone, starting mid-word: nothing on the left; the space after it closes the right.
  ASSERT_TRUE(build(QE_DECORATION_FRAMED, 4, 5));
  e = box(points(0));
  EXPECT_NEAR(e.xmin, 50.0f, 1e-4f);
  EXPECT_NEAR(e.xmax, 58.0f + 1.25f, 1e-4f);
  clear();
  // "e" after a space and before "f": closed on the left only.
  ASSERT_TRUE(build(QE_DECORATION_FRAMED, 6, 7));
  e = box(points(0));
  EXPECT_NEAR(e.xmin, 70.0f - 1.25f, 1e-4f);
  EXPECT_NEAR(e.xmax, 78.0f, 1e-4f);
}

}  // namespace
}  // namespace doctest
