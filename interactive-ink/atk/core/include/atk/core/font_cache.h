// The process-wide cache of glyph metrics that the host's font-metrics provider has measured, per font and
// glyph (one grapheme cluster), with the kerning offset after each glyph met before it. Both the glyphs and
// each glyph's kernings are bounded and evicted least recently used first.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "atk/core/geometry.h"
#include "velinor/ink/geometry.h"

namespace atk::core {

struct SpanInterval {
  int begin = 0;
  int end = 0;
};

struct GlyphMetrics {
  Rectangle boundingBox;
  float leftSideBearing = 0;
  float rightSideBearing = 0;
  float reserved = 0;
};

// The font of a style: its first six fields.
class FontKey {
 public:
  FontKey(const velinor::ink::InkStyle& style);
  FontKey(std::string family, std::string style, std::string variant, int weight, float size, float lineHeight);
  virtual ~FontKey() = default;
  FontKey(const FontKey&) = default;
  FontKey& operator=(const FontKey&) = default;

  struct Equal {
    bool operator()(const FontKey& a, const FontKey& b) const;
  };
  struct Hash {
    size_t operator()(const FontKey& key) const;
  };

  std::string fontFamily;
  std::string fontStyle;
  std::string fontVariant;
  int fontWeight = 0;
  float fontSize = 0;
  float fontLineHeight = 0;
};

// A map of bounded size whose least recently used entry goes first.
template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class LRUCache {
 public:
  explicit LRUCache(size_t capacity) : capacity_(capacity) {}

  bool contains(const Key& key) const { return map_.count(key) != 0; }
  // For a present key: its value, now the most recently used.
  Value get(const Key& key) {
    const auto node = map_.at(key);
    order_.splice(order_.begin(), order_, node);
    return node->second;
  }
  // For an absent key: a full cache drops its least recently used entry first.
  void put(const Key& key, Value value) {
    if (map_.size() >= capacity_ && !order_.empty()) {
      map_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    map_.emplace(key, order_.begin());
  }
  bool full() const { return map_.size() >= capacity_; }
  const Key& leastRecent() const { return order_.back().first; }
  size_t size() const { return map_.size(); }
  void clear() {
    map_.clear();
    order_.clear();
  }

 private:
  size_t capacity_;
  std::list<std::pair<Key, Value>> order_;
  std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash, Equal> map_;
};

class FontCache {
 public:
  struct FontGlyph {
    FontKey key;
    std::string glyph;
    bool operator==(const FontGlyph& other) const {
      return FontKey::Equal()(key, other.key) && glyph == other.glyph;
    }
  };
  struct FontGlyphHash {
    size_t operator()(const FontGlyph& g) const { return FontKey::Hash()(g.key) ^ std::hash<std::string>()(g.glyph); }
  };
  struct GlyphKernedMetrics {
    float leftSideBearing = 0;
    float rightSideBearing = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    LRUCache<std::string, float> kernings{kMaxCachedKernings};
  };
  using GlyphTable = std::unordered_map<std::string, GlyphKernedMetrics>;
  using CachedGlyph = std::pair<int, GlyphMetrics>;

  static constexpr size_t kMaxCachedGlyphs = 1024;
  static constexpr size_t kMaxCachedKernings = 256;

  // Grapheme clusters through the engine; throws std::runtime_error "Context not configured" without one.
  static std::vector<std::string> textToGlyphs(const std::string& text);
  static std::string glyphsToLabel(const std::vector<std::string>& glyphs);
  static std::vector<FontKey> stylesToFontKeys(const std::vector<velinor::ink::InkStyle>& styles);
  static std::vector<CachedGlyph> getGlyphsMetrics(const std::vector<FontKey>& keys,
                                                   const std::vector<SpanInterval>& spans,
                                                   const std::vector<std::string>& glyphs);
  static std::vector<velinor::ink::InkStyle> updateRemainingGlyphs(std::vector<std::string>& glyphs,
                                                                   const std::vector<velinor::ink::InkStyle>& styles,
                                                                   std::vector<SpanInterval>& spans,
                                                                   const std::vector<CachedGlyph>& cached,
                                                                   std::vector<int>& kept);
  static void normalizeGlyphMetrics(std::vector<GlyphMetrics>& metrics);
  static void addGlyphsMetrics(const std::vector<GlyphMetrics>& metrics, const std::vector<FontKey>& keys,
                               const std::vector<SpanInterval>& spans, const std::vector<std::string>& glyphs);
  static std::vector<GlyphMetrics> mergeGlyphMetrics(const std::vector<GlyphMetrics>& measured,
                                                     const std::vector<CachedGlyph>& cached,
                                                     const std::vector<int>& kept);
  static void clearGlyphsMetrics();
  static void enableKerning(bool on);
  // The number of glyphs held, all fonts together.
  static size_t cachedGlyphCount();

 private:
  static GlyphTable& getFontCache(const FontKey& key);
};

// Walks UTF-8 text code point by code point; the caller bounds the walk.
class utf8iterator {
 public:
  explicit utf8iterator(const char* at) : at_(reinterpret_cast<const unsigned char*>(at)) {}
  uint32_t read() const;
  void forward();
  int byteCount() const;
  const char* position() const { return reinterpret_cast<const char*>(at_); }

 private:
  const unsigned char* at_;
};

}  // namespace atk::core
