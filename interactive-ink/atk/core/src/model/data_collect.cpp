#include "atk/core/model/data_collect.h"

#include "atk/core/model/document.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "velinor/json/json.h"

const std::string DataCollect::INPUT_KEYBOARD = "keyboard-input";
const std::string DataCollect::INPUT_EXTERNAL = "external-input";
const std::string DataCollect::AUTHOR_TAG = "author";
const std::string DataCollect::WRITING_POSITION = "writing-position";
const std::string DataCollect::WRITING_POSITION_UNDEFINED = "writing-position-undefined";
const std::string DataCollect::WRITING_POSITION_TOP_LEFT = "writing-position-top-left";
const std::string DataCollect::WRITING_POSITION_TOP_RIGHT = "writing-position-top-right";
const std::string DataCollect::WRITING_POSITION_MIDDLE_LEFT = "writing-position-middle-left";
const std::string DataCollect::WRITING_POSITION_MIDDLE_RIGHT = "writing-position-middle-right";
const std::string DataCollect::WRITING_POSITION_BOTTOM_LEFT = "writing-position-bottom-left";
const std::string DataCollect::WRITING_POSITION_BOTTOM_RIGHT = "writing-position-bottom-right";

using atk::core::Selection;
using velinor::json::Json;

namespace {
// The model lock of the page's document, as an IVersionable.
atk::core::ModelLock documentLock(const atk::core::Layout& layout) {
  return atk::core::ModelLock(velinor::engine::IVersionable(layout._page().getDocument_().get()));
}
}  // namespace

DataCollect::DataCollect(const atk::core::Page& page)
    : mLayout(page.layout()), mWritingPosition(WRITING_POSITION_UNDEFINED) {}

void DataCollect::initTags() {
  for (const auto& [name, id] : {std::pair{&INPUT_KEYBOARD, &mKeyboardInputTagId},
                                 std::pair{&INPUT_EXTERNAL, &mExternalInputTagId}}) {
    const std::vector<long long> found = mLayout.tags(*name);
    if (!found.empty()) *id = found.front();
  }
}

int64_t* DataCollect::storedId(const std::string& tag) {
  if (tag == INPUT_KEYBOARD) return &mKeyboardInputTagId;
  if (tag == INPUT_EXTERNAL) return &mExternalInputTagId;
  if (tag == AUTHOR_TAG) return &mAuthorTagId;
  if (tag == WRITING_POSITION) return &mWritingPositionTagId;
  return nullptr;
}

int64_t DataCollect::tagIdFromTag(const std::string& tag) const {
  const int64_t* id = const_cast<DataCollect*>(this)->storedId(tag);
  return id ? *id : -1;
}

void DataCollect::setAuthor(const std::string& author) {
  mAuthor = author;
  mAuthorTagId = -1;
  if (author.empty()) return;
  atk::core::ModelLock lock = documentLock(mLayout);
  for (const long long id : mLayout.tags(AUTHOR_TAG)) {
    if (!mLayout.hasMetadata(id)) continue;
    const Json entry = mLayout.metadata(id).getObjectEntryValue_("id").get();
    if (!entry.isNull() && entry.getStringValue_().get() == author) {
      mAuthorTagId = id;
      return;
    }
  }
}

void DataCollect::setWritingPosition(const std::string& position) {
  mWritingPosition = position;
  mWritingPositionTagId = -1;
  atk::core::ModelLock lock = documentLock(mLayout);
  const std::vector<long long> found = mLayout.tags(position);
  if (!found.empty()) mWritingPositionTagId = found.front();
}

void DataCollect::update(const std::vector<std::string>& tags, Selection selection) {
  if (selection.isEmpty()) return;
  for (const std::string& name : tags) {
    int64_t* const stored = storedId(name);
    if (!stored) continue;
    Selection working(mLayout);
    if (*stored != -1) {
      if (mLayout.hasTag(*stored))
        working.selectTag(*stored, Selection::Mode::SET);
      else
        *stored = -1;  // removed from the page: made again below
    }
    working.combine(selection, Selection::Mode::UNION);
    if (*stored != -1) {
      mLayout.updateTag(*stored, working, Json());
      continue;
    }
    if (name == AUTHOR_TAG) {
      if (mAuthor.empty()) continue;
      Json data = Json::createObject();
      data.putObjectEntry("id", Json::createString(mAuthor));
      *stored = mLayout.addTag(working, AUTHOR_TAG, data);
    } else if (name == WRITING_POSITION) {
      if (mWritingPosition == WRITING_POSITION_UNDEFINED) continue;
      *stored = mLayout.addTag(working, mWritingPosition, Json());
    } else {
      *stored = mLayout.addTag(working, name, Json());
    }
  }
}
