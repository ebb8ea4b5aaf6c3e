// A page double for the gesture module's tests: QE_Document (3200) and QE_Page (3201) as a test module,
// implementing only the page-side calls of qe/document.h. Register it with registerPageDouble on an
// engine made on a folder that holds the ink and gesture libraries only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qe/document.h"
#include "qe/gesture.h"

namespace pagedouble {

// QE_Document's block: its metadata as JSON text (null: the document gives none) and whether it is open.
struct DocumentBlock {
  const char* metadataJson;
  int32_t open;
};

// Math fields of a page: the entries of each field, in field order. The page hands each field's state out
// as a field result of qe/math.h (type QE_MathFieldResult) whose index, built on first use, holds one
// record per entry (the id as its tag, the sequence as its character position).
struct MathEntry {
  int64_t itemId;
  float box[4];  // minX, minY, maxX, maxY
  int32_t sequence;
};
using MathFields = std::vector<std::vector<MathEntry>>;

// Text fields of a page, in order: what a recognition result would hold. The page hands each field's state
// out as a QeTextFieldResult (type QE_TextFieldResult) whose text model answers from these records.
struct TextChar {
  int64_t itemId;
  int32_t line;
  float position;
  float corners[8];
  uint32_t flags;
  std::vector<InkSegment> ink;  // its own ink in the page's ink
};
struct TextWord {
  int64_t itemId;
  int32_t firstChar, endChar, firstLine, endLine;
};
struct TextLine {
  float originX, originY, angle, sizeValue;
  float baseline[4];
};
struct TextField {
  int64_t resultId;
  std::vector<TextChar> chars;
  std::vector<TextWord> words;
  std::vector<TextLine> lines;
  double angle = 0;
  bool withModel = true;
};
using TextFields = std::vector<TextField>;

// Guides of a page's content, in order: the content's getGuide with no id gives an iterator of the
// document's guide iterator type (QE_GuideIterator) over guide elements of a DOM tree made from these.
struct Guide {
  std::string id;
  QeGuideData data;
  int32_t positioning;  // QeGuidePositioningType
};
using Guides = std::vector<Guide>;

// QE_Page's block: its document (an object, may be null), its id (null: the page gives none), its math
// fields and its guides (either may be null). The page makes its own ink.
struct PageBlock {
  void* document;
  const char* id;
  const MathFields* math;
  const Guides* guides;
};

int32_t registerPageDouble(_qeReference* engine);

// What a document double holds: its package entries by name and its property 0 (-1 while never set).
const std::map<std::string, std::string>& packageOf(const void* document);
int32_t keptFlagOf(const void* document);
// The page's ink (not held).
void* inkOf(const void* page);
// Replaces the page's text fields (results handed out before keep their records).
void setTextFields(void* page, const TextFields& text);
// The text model of the page's text field index (null when there is none).
const QeTextModel* textModelOf(void* page, size_t index);
// Replaces the page's math fields (fields handed out before keep pointing at the old entries).
void setMathFields(void* page, const MathFields& math);

}  // namespace pagedouble
