// The font-metrics provider the kit measures typeset text with (hosts implement it), and the decorator that
// answers glyph metrics from the process-wide FontCache and asks the wrapped provider only for the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "atk/core/font_cache.h"
#include "atk/core/geometry.h"
#include "velinor/ink/geometry.h"

namespace atk::core {

class ViewTransform;

class TypesetListener {
 public:
  virtual ~TypesetListener() = default;
  virtual void setViewTransform(std::shared_ptr<ViewTransform> transform) { viewTransform = std::move(transform); }
  virtual std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text,
                                                           const velinor::ink::InkStyle& style) = 0;
  virtual std::string getBestPlatformFontFamily(const std::string& text, const velinor::ink::InkStyle& style) {
    return {};
  }
  virtual bool supportsBestPlatformFontFamily() { return false; }
  virtual std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text,
                                                           const std::vector<velinor::ink::InkStyle>& styles,
                                                           const std::vector<SpanInterval>& spans) = 0;
  virtual float getCharacterDefaultHeight(const velinor::ink::InkStyle& style, char character) = 0;
  virtual float getAscent(const velinor::ink::InkStyle& style) = 0;
  virtual float getDescender(const velinor::ink::InkStyle& style) = 0;
  virtual bool supportsGlyphMetrics() { return false; }
  virtual std::vector<GlyphMetrics> getGlyphMetrics(const std::string& text,
                                                    const std::vector<velinor::ink::InkStyle>& styles,
                                                    const std::vector<SpanInterval>& spans) {
    return {};
  }
  virtual std::string getCustomFontPath(const velinor::ink::InkStyle& style) { return {}; }

  std::shared_ptr<ViewTransform> viewTransform;
};

// Every operation throws std::runtime_error "TypesetListener implementation required" without a provider.
class CachedTypesetListener : public TypesetListener {
 public:
  explicit CachedTypesetListener(const std::shared_ptr<TypesetListener>& wrapped) : wrapped_(wrapped) {}

  void setViewTransform(std::shared_ptr<ViewTransform> transform) override;
  std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text,
                                                   const velinor::ink::InkStyle& style) override;
  std::vector<Rectangle> getCharacterBoundingBoxes(const std::string& text,
                                                   const std::vector<velinor::ink::InkStyle>& styles,
                                                   const std::vector<SpanInterval>& spans) override;
  float getCharacterDefaultHeight(const velinor::ink::InkStyle& style, char character) override;
  float getAscent(const velinor::ink::InkStyle& style) override;
  float getDescender(const velinor::ink::InkStyle& style) override;
  bool supportsGlyphMetrics() override;
  // A provider answering another number of metrics than glyphs: nothing stored, std::runtime_error.
  std::vector<GlyphMetrics> getGlyphMetrics(const std::string& text, const std::vector<velinor::ink::InkStyle>& styles,
                                            const std::vector<SpanInterval>& spans) override;

 private:
  TypesetListener& wrapped() const;

  std::shared_ptr<TypesetListener> wrapped_;
};

}  // namespace atk::core
