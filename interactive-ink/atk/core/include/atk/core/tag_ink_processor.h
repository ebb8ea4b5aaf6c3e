// Keeps a set of strokes of a page under one named ink tag, and adds, removes and tests strokes against it.
#pragma once

#include <cstdint>
#include <string>

#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"

namespace atk::core {

class TagInkProcessor {
 public:
  // Reuses the first tag of that name, or makes an empty one.
  TagInkProcessor(Layout layout, std::string tagName);
  virtual ~TagInkProcessor() = default;

  // The tag grows by the selection.
  virtual void tagSelection(const Selection& selection);
  virtual bool isAllTagged(const Selection& selection) const;
  // The tagged strokes the selection takes out of the tag; nothing changes when it shares none.
  virtual Selection removeTag(const Selection& selection);
  virtual Selection taggedSelection() const;
  virtual Selection taggedSelection(const Selection& selection) const;

  int64_t tagId() const { return mTagId; }
  const std::string& tagName() const { return mTagName; }

 private:
  Layout mLayout;
  int64_t mTagId = -1;
  std::string mTagName;
};

}  // namespace atk::core
