#include "atk/core/tag_ink_processor.h"

#include "velinor/json/json.h"

namespace atk::core {

TagInkProcessor::TagInkProcessor(Layout layout, std::string tagName)
    : mLayout(std::move(layout)), mTagName(std::move(tagName)) {
  const std::vector<long long> found = mLayout.tags(mTagName);
  mTagId = found.empty() ? mLayout.addTag(Selection(mLayout), mTagName, velinor::json::Json()) : found.front();
}

void TagInkProcessor::tagSelection(const Selection& selection) {
  Selection grown = selection.clone();
  grown.selectTag(mTagId, Selection::Mode::UNION);
  mLayout.updateTag(mTagId, grown, velinor::json::Json());
}

bool TagInkProcessor::isAllTagged(const Selection& selection) const {
  Selection rest = selection.clone();
  rest.selectTag(mTagId, Selection::Mode::DIFFERENCE);
  return rest.inkItemsCount() == 0;
}

Selection TagInkProcessor::removeTag(const Selection& selection) {
  Selection removed = taggedSelection();
  Selection kept = removed.clone();
  removed.combine(selection, Selection::Mode::INTERSECTION);
  if (removed.inkItemsCount() == 0) return removed;
  kept.combine(selection, Selection::Mode::DIFFERENCE);
  mLayout.updateTag(mTagId, kept, velinor::json::Json());
  return removed;
}

Selection TagInkProcessor::taggedSelection() const {
  Selection tagged(mLayout);
  tagged.selectTag(mTagId, Selection::Mode::SET);
  return tagged;
}

Selection TagInkProcessor::taggedSelection(const Selection& selection) const {
  Selection tagged = taggedSelection();
  tagged.combine(selection, Selection::Mode::INTERSECTION);
  return tagged;
}

}  // namespace atk::core
