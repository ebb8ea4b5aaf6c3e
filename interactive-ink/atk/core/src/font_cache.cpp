#include "atk/core/font_cache.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>

#include "velinor/engine/charset.h"
#include "velinor/engine/context_accessor.h"

namespace atk::core {

namespace {

using Cache = std::unordered_map<FontKey, FontCache::GlyphTable, FontKey::Hash, FontKey::Equal>;

std::mutex gMutex;
Cache& cache() {
  static Cache map(10);
  return map;
}
LRUCache<FontCache::FontGlyph, bool, FontCache::FontGlyphHash>& lru() {
  static LRUCache<FontCache::FontGlyph, bool, FontCache::FontGlyphHash> order(FontCache::kMaxCachedGlyphs);
  return order;
}
std::atomic<bool> gKerning{true};

const std::string kBlank = " ";

// The end of span k: the last span reaches the last glyph.
size_t spanEnd(const std::vector<SpanInterval>& spans, size_t k, size_t glyphCount) {
  if (k + 1 == spans.size()) return glyphCount;
  return std::min(glyphCount, static_cast<size_t>(std::max(spans[k].end, 0)));
}

bool kerned(const std::string& previous, const std::string& glyph) {
  return gKerning.load() && previous != kBlank && glyph != kBlank;
}

// The position the previous glyph implies for glyph b.
float implied(const GlyphMetrics& a, const GlyphMetrics& b) {
  return a.boundingBox.x + a.boundingBox.width + a.rightSideBearing - b.leftSideBearing;
}

}  // namespace

FontKey::FontKey(const velinor::ink::InkStyle& style)
    : fontFamily(style.fontFamily ? style.fontFamily : ""),
      fontStyle(style.fontStyle ? style.fontStyle : ""),
      fontVariant(style.fontVariant ? style.fontVariant : ""),
      fontWeight(style.fontWeight),
      fontSize(style.fontSize),
      fontLineHeight(style.fontLineHeight) {}
FontKey::FontKey(std::string family, std::string style, std::string variant, int weight, float size, float lineHeight)
    : fontFamily(std::move(family)),
      fontStyle(std::move(style)),
      fontVariant(std::move(variant)),
      fontWeight(weight),
      fontSize(size),
      fontLineHeight(lineHeight) {}

bool FontKey::Equal::operator()(const FontKey& a, const FontKey& b) const {
  return a.fontFamily == b.fontFamily && a.fontStyle == b.fontStyle && a.fontVariant == b.fontVariant &&
         a.fontWeight == b.fontWeight && a.fontSize == b.fontSize && a.fontLineHeight == b.fontLineHeight;
}
size_t FontKey::Hash::operator()(const FontKey& k) const {
  const std::hash<std::string> h;
  const std::hash<float> f;
  const auto u = [](size_t value) { return static_cast<uint32_t>(value); };
  return u(h(k.fontFamily)) ^ (u(h(k.fontStyle)) << 1) ^ u(h(k.fontVariant)) ^
         (static_cast<uint32_t>(k.fontWeight) << 1) ^ u(f(k.fontSize)) ^ (u(f(k.fontLineHeight)) << 1);
}

std::vector<std::string> FontCache::textToGlyphs(const std::string& text) {
  velinor::engine::ContextAccessor::engine();
  std::vector<unsigned int> boundaries(text.size());
  int count = 0;
  {
    const velinor::engine::Charset utf8("UTF-8");
    velinor::engine::ContextAccessor::engine();
    if (!text.empty())
      count = velinor::engine::ICharsetPriv(utf8)
                  .getGraphemeClusterBoundaries_(text, boundaries.data(), static_cast<int>(boundaries.size()))
                  .get();
  }
  std::vector<std::string> glyphs;
  unsigned int start = 0;
  for (int k = 0; k < count; ++k) {
    if (static_cast<size_t>(k) >= boundaries.size()) throw std::invalid_argument("invalid glyph index");
    const unsigned int end = std::min<unsigned int>(boundaries[static_cast<size_t>(k)], text.size());
    glyphs.push_back(text.substr(start, end > start ? end - start : 0));
    start = end;
  }
  return glyphs;
}

std::string FontCache::glyphsToLabel(const std::vector<std::string>& glyphs) {
  std::string label;
  for (const std::string& glyph : glyphs) label += glyph;
  return label;
}

std::vector<FontKey> FontCache::stylesToFontKeys(const std::vector<velinor::ink::InkStyle>& styles) {
  return std::vector<FontKey>(styles.begin(), styles.end());
}

FontCache::GlyphTable& FontCache::getFontCache(const FontKey& key) {
  auto found = cache().find(key);
  if (found == cache().end()) {
    GlyphTable table(10);
    table.max_load_factor(1.0f);
    found = cache().emplace(key, std::move(table)).first;
  }
  return found->second;
}

std::vector<FontCache::CachedGlyph> FontCache::getGlyphsMetrics(const std::vector<FontKey>& keys,
                                                                const std::vector<SpanInterval>& spans,
                                                                const std::vector<std::string>& glyphs) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<CachedGlyph> found;
  const size_t spanCount = std::min(keys.size(), spans.size());
  for (size_t k = 0; k < spanCount; ++k) {
    GlyphTable& table = getFontCache(keys[k]);
    const size_t begin = static_cast<size_t>(std::max(spans[k].begin, 0));
    for (size_t i = begin; i < spanEnd(spans, k, glyphs.size()); ++i) {
      const auto entry = table.find(glyphs[i]);
      if (entry == table.end()) continue;
      lru().get(FontGlyph{keys[k], glyphs[i]});
      const std::string& previous = i == begin ? kBlank : glyphs[i - 1];
      float x = 0;
      if (kerned(previous, glyphs[i])) {
        if (!entry->second.kernings.contains(previous)) continue;  // measured again, to learn this kerning
        x = entry->second.kernings.get(previous);
      }
      const GlyphKernedMetrics& m = entry->second;
      found.push_back({static_cast<int>(i), GlyphMetrics{{x, m.y, m.width, m.height}, m.leftSideBearing,
                                                          m.rightSideBearing, 0}});
    }
  }
  return found;
}

std::vector<velinor::ink::InkStyle> FontCache::updateRemainingGlyphs(std::vector<std::string>& glyphs,
                                                                     const std::vector<velinor::ink::InkStyle>& styles,
                                                                     std::vector<SpanInterval>& spans,
                                                                     const std::vector<CachedGlyph>& cached,
                                                                     std::vector<int>& kept) {
  std::vector<velinor::ink::InkStyle> remaining = styles;
  if (cached.size() == glyphs.size()) {
    glyphs.clear();
    return remaining;
  }
  std::set<size_t> marked;
  int removed = 0;
  for (size_t j = 0; j < cached.size(); ++j) {
    const int c = cached[j].first;
    const int d = c - removed;
    const bool lastOfSpan =
        std::any_of(spans.begin(), spans.end(), [&](const SpanInterval& s) { return s.end == d + 1; });
    const bool nextCached = j + 1 < cached.size() && cached[j + 1].first == c + 1;
    if (!lastOfSpan && !nextCached) {
      kept.push_back(d);  // left context of the glyph after it
      continue;
    }
    if (d < 0 || static_cast<size_t>(d) >= glyphs.size()) continue;
    glyphs.erase(glyphs.begin() + d);
    for (size_t s = 0; s < spans.size(); ++s) {
      SpanInterval& span = spans[s];
      if (span.begin > d) {
        --span.begin;
        --span.end;
      } else if (span.begin <= d && d < span.end) {
        --span.end;
      }
      if (span.begin >= span.end) marked.insert(s);
    }
    ++removed;
  }
  if (!glyphs.empty() && !marked.empty()) {
    for (auto s = marked.rbegin(); s != marked.rend(); ++s) {
      spans.erase(spans.begin() + static_cast<long>(*s));
      if (*s < remaining.size()) remaining.erase(remaining.begin() + static_cast<long>(*s));
    }
  }
  return remaining;
}

void FontCache::normalizeGlyphMetrics(std::vector<GlyphMetrics>& metrics) {
  if (metrics.empty()) return;
  const auto clamp = [](GlyphMetrics& m) {
    m.boundingBox.width = std::max(m.boundingBox.width, 0.0f);
    m.boundingBox.height = std::max(m.boundingBox.height, 0.0f);
  };
  clamp(metrics[0]);
  for (size_t i = metrics.size() - 1; i >= 1; --i) {
    clamp(metrics[i]);
    metrics[i].boundingBox.x -= implied(metrics[i - 1], metrics[i]);
  }
}

void FontCache::addGlyphsMetrics(const std::vector<GlyphMetrics>& metrics, const std::vector<FontKey>& keys,
                                 const std::vector<SpanInterval>& spans, const std::vector<std::string>& glyphs) {
  if (glyphs.empty()) return;
  std::lock_guard<std::mutex> lock(gMutex);
  const size_t spanCount = std::min(keys.size(), spans.size());
  for (size_t k = 0; k < spanCount; ++k) {
    GlyphTable& table = getFontCache(keys[k]);
    const size_t begin = static_cast<size_t>(std::max(spans[k].begin, 0));
    for (size_t i = begin; i < spanEnd(spans, k, glyphs.size()) && i < metrics.size(); ++i) {
      const std::string& glyph = glyphs[i];
      const std::string& previous = i == begin ? kBlank : glyphs[i - 1];
      const GlyphMetrics& m = metrics[i];
      const auto entry = table.find(glyph);
      if (entry == table.end()) {
        if (lru().full()) {
          const FontGlyph oldest = lru().leastRecent();
          const auto owner = cache().find(oldest.key);
          if (owner != cache().end()) owner->second.erase(oldest.glyph);
        }
        GlyphKernedMetrics stored;
        stored.leftSideBearing = m.leftSideBearing;
        stored.rightSideBearing = m.rightSideBearing;
        stored.y = m.boundingBox.y;
        stored.width = m.boundingBox.width;
        stored.height = m.boundingBox.height;
        if (kerned(previous, glyph)) stored.kernings.put(previous, m.boundingBox.x);
        table.emplace(glyph, std::move(stored));
        lru().put(FontGlyph{keys[k], glyph}, true);
      } else if (kerned(previous, glyph) && !entry->second.kernings.contains(previous)) {
        entry->second.kernings.put(previous, m.boundingBox.x);
      }
    }
  }
}

std::vector<GlyphMetrics> FontCache::mergeGlyphMetrics(const std::vector<GlyphMetrics>& measured,
                                                       const std::vector<CachedGlyph>& cached,
                                                       const std::vector<int>& kept) {
  std::vector<GlyphMetrics> out;
  const size_t expected = cached.size() + measured.size() - std::min(kept.size(), cached.size() + measured.size());
  const std::set<int> context(kept.begin(), kept.end());
  if (measured.empty()) {
    for (const CachedGlyph& c : cached) out.push_back(c.second);
  } else if (expected == measured.size()) {
    out = measured;
  } else {
    size_t next = 0;
    const auto take = [&](size_t limit) {
      while (out.size() < limit && next < measured.size()) {
        if (context.count(static_cast<int>(next)) == 0) out.push_back(measured[next]);
        ++next;
      }
    };
    for (const CachedGlyph& c : cached) {
      take(static_cast<size_t>(std::max(c.first, 0)));
      out.push_back(c.second);
    }
    for (; next < measured.size(); ++next)
      if (context.count(static_cast<int>(next)) == 0) out.push_back(measured[next]);
  }
  for (size_t i = 1; i < out.size(); ++i) out[i].boundingBox.x += implied(out[i - 1], out[i]);
  return out;
}

void FontCache::clearGlyphsMetrics() {
  std::lock_guard<std::mutex> lock(gMutex);
  cache().clear();
  lru().clear();
}

void FontCache::enableKerning(bool on) { gKerning.store(on); }

size_t FontCache::cachedGlyphCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return lru().size();
}

// ---- utf8iterator

void utf8iterator::forward() {
  const unsigned char b = *at_;
  if (b < 0x80) at_ += 1;
  else if ((b & 0xE0) == 0xC0) at_ += 2;
  else if ((b & 0xF0) == 0xE0) at_ += 3;
  else if ((b & 0xF8) == 0xF0) at_ += 4;
  else if ((b & 0xFC) == 0xF8) at_ += 5;
  else at_ += 6;
}

uint32_t utf8iterator::read() const {
  const unsigned char b = at_[0];
  const auto tail = [this](int count) {
    uint32_t value = 0;
    for (int i = 1; i <= count; ++i) value = (value << 6) | (at_[i] & 0x3Fu);
    return value;
  };
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) return ((b & 0x1Fu) << 6) | tail(1);
  if ((b & 0xF0) == 0xE0) return ((b & 0x0Fu) << 12) | tail(2);
  if ((b & 0xF8) == 0xF0) return ((b & 0x07u) << 18) | tail(3);
  if ((b & 0xFC) == 0xF8) return ((b & 0x03u) << 24) | tail(4);
  return ((b & 0x01u) << 30) | tail(5);
}

int utf8iterator::byteCount() const {
  const uint32_t value = read();
  if (value < (1u << 7)) return 1;
  if (value < (1u << 11)) return 2;
  if (value < (1u << 16)) return 3;
  if (value < (1u << 21)) return 4;
  if (value < (1u << 26)) return 5;
  return 6;
}

}  // namespace atk::core
