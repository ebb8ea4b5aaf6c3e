#include <gtest/gtest.h>

#include <stdexcept>

#include "atk/core/color_utils.h"
#include "atk/core/typeset_listener.h"
#include "ink_tables.h"

namespace {

using namespace atk::core;
using velinor::ink::InkStyle;

// A host provider of the test's own: glyph i of a label is one unit wide at x = i; it counts its calls.
class CountingProvider : public TypesetListener {
 public:
  std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text, const InkStyle&) override {
    return std::vector<Rectangle>(FontCache::textToGlyphs(text).size(), Rectangle{9, 9, 9, 9});
  }
  std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text, const std::vector<InkStyle>&,
                                                   const std::vector<SpanInterval>&) override {
    ++boxCalls;
    return std::vector<Rectangle>(FontCache::textToGlyphs(text).size(), Rectangle{7, 7, 7, 7});
  }
  float getCharacterDefaultHeight(const InkStyle&, char) override { return 3; }
  float getAscent(const InkStyle&) override { return 2; }
  float getDescender(const InkStyle&) override { return 1; }
  bool supportsGlyphMetrics() override { return glyphMetrics; }
  std::string getBestPlatformFontFamily(const std::string&, const InkStyle&) override { return "Host Sans"; }
  std::vector<GlyphMetrics> getGlyphMetrics(const std::string& text, const std::vector<InkStyle>& styles,
                                            const std::vector<SpanInterval>& spans) override {
    requests.push_back({text, styles.size() == 1 ? styles[0].fontSize : -1.0f});
    std::vector<GlyphMetrics> metrics;
    const size_t count = FontCache::textToGlyphs(text).size() + extra;
    for (size_t i = 0; i < count; ++i) metrics.push_back({{float(i), 0, 1, 2}, 0, 0, 0});
    return metrics;
  }

  struct Request {
    std::string label;
    float size;  // of the only style, -1 for several
  };
  std::vector<Request> requests;
  int boxCalls = 0;
  bool glyphMetrics = true;
  size_t extra = 0;
};

InkStyle style(float size) {
  InkStyle s = defaultInkStyle();
  s.fontSize = size;
  return s;
}

class TypesetCache : public ::testing::Test {
 protected:
  void SetUp() override { FontCache::clearGlyphsMetrics(); }
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
  std::shared_ptr<CountingProvider> host = std::make_shared<CountingProvider>();
  CachedTypesetListener cached{host};
};

TEST_F(TypesetCache, EmptyAndRepeatedTexts) {
  EXPECT_TRUE(cached.getGlyphMetrics("", {style(10)}, {{0, 0}}).empty());
  EXPECT_TRUE(host->requests.empty());
  const auto first = cached.getGlyphMetrics("abc", {style(10)}, {{0, 3}});
  const auto second = cached.getGlyphMetrics("abc", {style(10)}, {{0, 3}});
  EXPECT_EQ(host->requests.size(), 1u);
  ASSERT_EQ(second.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(second[i].boundingBox.x, first[i].boundingBox.x);
    EXPECT_EQ(second[i].boundingBox.x, float(i));
  }
}

TEST_F(TypesetCache, OnlyTheUncachedSpanIsMeasuredAndStoredUnderItsOwnStyle) {
  cached.getGlyphMetrics("ab", {style(10)}, {{0, 2}});
  const auto metrics = cached.getGlyphMetrics("abcd", {style(10), style(12)}, {{0, 2}, {2, 4}});
  ASSERT_EQ(host->requests.size(), 2u);
  EXPECT_EQ(host->requests[1].label, "cd");
  EXPECT_EQ(host->requests[1].size, 12.0f);
  ASSERT_EQ(metrics.size(), 4u);
  EXPECT_EQ(metrics[3].boundingBox.x, 3.0f);
  const std::vector<std::string> cd{"c", "d"};
  EXPECT_EQ(FontCache::getGlyphsMetrics({FontKey(style(12))}, {{0, 2}}, cd).size(), 2u);
  EXPECT_TRUE(FontCache::getGlyphsMetrics({FontKey(style(10))}, {{0, 2}}, cd).empty());
}

TEST_F(TypesetCache, BoxesThroughMetricsOrStraightFromTheHost) {
  const auto single = cached.getCharacterBoundingBoxes("xy", style(10));
  const auto styled = cached.getCharacterBoundingBoxes("xy", {style(10)}, {{0, 2}});
  ASSERT_EQ(single.size(), 2u);
  EXPECT_TRUE(single[1].strictlyEquals(styled[1]));
  host->glyphMetrics = false;
  const auto fromHost = cached.getCharacterBoundingBoxes("xy", {style(10)}, {{0, 2}});
  EXPECT_EQ(host->boxCalls, 1);
  EXPECT_TRUE(fromHost[0].strictlyEquals({7, 7, 7, 7}));
  EXPECT_EQ(cached.getBestPlatformFontFamily("x", style(10)), "");
  EXPECT_EQ(cached.getCustomFontPath(style(10)), "");
  EXPECT_EQ(cached.getAscent(style(10)), 2.0f);
}

TEST_F(TypesetCache, RefusedAnswersAndMissingProvider) {
  host->extra = 1;
  EXPECT_THROW(cached.getGlyphMetrics("ab", {style(10)}, {{0, 2}}), std::runtime_error);
  EXPECT_EQ(FontCache::cachedGlyphCount(), 0u);

  CachedTypesetListener none{nullptr};
  try {
    none.getAscent(style(10));
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "TypesetListener implementation required");
  }
  EXPECT_THROW(none.setViewTransform(nullptr), std::runtime_error);
}

TEST_F(TypesetCache, KeysGlyphsAndCodePoints) {
  const FontKey positive("f", "normal", "normal", 400, 0.0f, 1.2f), negative("f", "normal", "normal", 400, -0.0f, 1.2f);
  EXPECT_TRUE(FontKey::Equal()(positive, negative));
  EXPECT_EQ(FontKey::Hash()(positive), FontKey::Hash()(negative));
  EXPECT_EQ(FontCache::textToGlyphs("e\xCC\x81x"), (std::vector<std::string>{"e\xCC\x81", "x"}));
  EXPECT_TRUE(FontCache::textToGlyphs("").empty());
  std::vector<GlyphMetrics> none;
  FontCache::normalizeGlyphMetrics(none);
  EXPECT_TRUE(none.empty());

  const char text[] = "\xC3\xA9\x80\x80\x80\x80\x80\x80";
  utf8iterator it(text);
  EXPECT_EQ(it.read(), 0xE9u);
  EXPECT_EQ(it.byteCount(), 2);
  it.forward();
  EXPECT_EQ(it.position(), text + 2);
  it.forward();  // a continuation byte: six
  EXPECT_EQ(it.position(), text + 8);
}

TEST_F(TypesetCache, TheLeastRecentGlyphGoesFirst) {
  std::vector<std::string> glyphs;
  std::vector<GlyphMetrics> metrics;
  for (int i = 0; i < 1025; ++i) {
    glyphs.push_back("g" + std::to_string(i));
    metrics.push_back({{0, 0, 1, 1}, 0, 0, 0});
  }
  FontCache::enableKerning(false);
  const std::vector<FontKey> key{FontKey(style(10))};
  FontCache::addGlyphsMetrics(std::vector<GlyphMetrics>(metrics.begin(), metrics.begin() + 1024), key, {{0, 1024}},
                              std::vector<std::string>(glyphs.begin(), glyphs.begin() + 1024));
  EXPECT_EQ(FontCache::cachedGlyphCount(), 1024u);
  FontCache::getGlyphsMetrics(key, {{0, 1}}, {"g0"});  // used: no longer the least recent
  FontCache::addGlyphsMetrics({metrics[0]}, key, {{0, 1}}, {"g1024"});
  EXPECT_EQ(FontCache::cachedGlyphCount(), 1024u);
  EXPECT_EQ(FontCache::getGlyphsMetrics(key, {{0, 1}}, {"g0"}).size(), 1u);
  EXPECT_TRUE(FontCache::getGlyphsMetrics(key, {{0, 1}}, {"g1"}).empty());
  FontCache::enableKerning(true);
}

}  // namespace
