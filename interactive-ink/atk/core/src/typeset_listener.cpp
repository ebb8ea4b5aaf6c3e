#include "atk/core/typeset_listener.h"

#include <stdexcept>

namespace atk::core {

TypesetListener& CachedTypesetListener::wrapped() const {
  if (!wrapped_) throw std::runtime_error("TypesetListener implementation required");
  return *wrapped_;
}

void CachedTypesetListener::setViewTransform(std::shared_ptr<ViewTransform> transform) {
  wrapped().setViewTransform(std::move(transform));
}

std::vector<Rectangle> CachedTypesetListener::getCharacterBoundingBoxes(const std::string& text,
                                                                       const velinor::ink::InkStyle& style) {
  wrapped();
  const int count = static_cast<int>(FontCache::textToGlyphs(text).size());
  return getCharacterBoundingBoxes(text, std::vector<velinor::ink::InkStyle>{style},
                                   std::vector<SpanInterval>{{0, count}});
}

std::vector<Rectangle> CachedTypesetListener::getCharacterBoundingBoxes(
    const std::string& text, const std::vector<velinor::ink::InkStyle>& styles, const std::vector<SpanInterval>& spans) {
  if (!supportsGlyphMetrics()) return wrapped().getCharacterBoundingBoxes(text, styles, spans);
  std::vector<Rectangle> boxes;
  for (const GlyphMetrics& metrics : getGlyphMetrics(text, styles, spans)) boxes.push_back(metrics.boundingBox);
  return boxes;
}

float CachedTypesetListener::getCharacterDefaultHeight(const velinor::ink::InkStyle& style, char character) {
  return wrapped().getCharacterDefaultHeight(style, character);
}
float CachedTypesetListener::getAscent(const velinor::ink::InkStyle& style) { return wrapped().getAscent(style); }
float CachedTypesetListener::getDescender(const velinor::ink::InkStyle& style) {
  return wrapped().getDescender(style);
}
bool CachedTypesetListener::supportsGlyphMetrics() { return wrapped().supportsGlyphMetrics(); }

std::vector<GlyphMetrics> CachedTypesetListener::getGlyphMetrics(const std::string& text,
                                                                 const std::vector<velinor::ink::InkStyle>& styles,
                                                                 const std::vector<SpanInterval>& spans) {
  TypesetListener& provider = wrapped();
  const std::vector<FontKey> keys = FontCache::stylesToFontKeys(styles);
  std::vector<std::string> glyphs = FontCache::textToGlyphs(text);
  const std::vector<FontCache::CachedGlyph> cached = FontCache::getGlyphsMetrics(keys, spans, glyphs);
  std::vector<SpanInterval> remainingSpans = spans;
  std::vector<int> kept;
  const std::vector<velinor::ink::InkStyle> remainingStyles =
      FontCache::updateRemainingGlyphs(glyphs, styles, remainingSpans, cached, kept);
  std::vector<GlyphMetrics> fresh;
  if (!glyphs.empty()) {
    fresh = provider.getGlyphMetrics(FontCache::glyphsToLabel(glyphs), remainingStyles, remainingSpans);
    // Metrics that belong to no glyph are neither stored nor returned.
    if (fresh.size() != glyphs.size())
      throw std::runtime_error("TypesetListener answered " + std::to_string(fresh.size()) + " glyph metrics for " +
                               std::to_string(glyphs.size()) + " glyphs");
    FontCache::normalizeGlyphMetrics(fresh);
    FontCache::addGlyphsMetrics(fresh, FontCache::stylesToFontKeys(remainingStyles), remainingSpans, glyphs);
  }
  return FontCache::mergeGlyphMetrics(fresh, cached, kept);
}

}  // namespace atk::core
