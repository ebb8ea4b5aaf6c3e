// A change and the changes linked after it, written as indented JSON-like text for diagnostics.
#include <cstdio>

#include "change_log.h"
#include "qe/text.h"

namespace ink {
namespace {

const char* const kChangeNames[] = {"add-stroke", "erase",     "chop",           "transform",
                                    "add-tag",    "update-tag", "delete-tag",    "change-set",
                                    "move-to-origins", "restore-from-origins", "update-origin", "erase-origins"};
const char* const kActionNames[] = {"add-stroke",      "erase",          "chop",       "transform", "add-tag",
                                    "update-tag",      "delete-tag",     "set-new-tag-id", "remove-stroke",
                                    "unerase",         "move-to-origins", "restore-from-origins",
                                    "update-origin",   "erase-origins"};

struct Writer {
  Context* context;
  void* out;
  template <typename... Args>
  void operator()(const char* format, Args... args) {
    services(context)->output->print(context, out, format, args...);
  }
  void in() { services(context)->output->indent(context, out); }
  void out_() { services(context)->output->outdent(context, out); }
};

const char* sep(bool more) { return more ? "," : ""; }

void segmentLine(Writer& w, void* segment, bool comma = true) {
  w(comma ? "%q: \"%vp\",\n" : "%q: \"%vp\"\n", "segment", segment);
}

// The writer prints no object for none.
void dataLine(Writer& w, void* data, bool comma) {
  if (data)
    w(comma ? "%q: %vp,\n" : "%q: %vp\n", "data", data);
  else
    w(comma ? "%q: null,\n" : "%q: null\n", "data");
}

void matrixLine(Writer& w, const double* m) {
  w("%q: \"matrix(%.10g, %.10g, %.10g, %.10g, %.10g, %.10g)\"\n", "transform", m[0], m[1], m[2], m[3], m[4], m[5]);
}

void transformEntries(Writer& w, const Array<TransformEntry>& entries) {
  for (uint32_t k = 0; k < entries.count; ++k) {
    w("{\n");
    w.in();
    w("%q: %d,\n", "stroke-index", entries.items[k].strokeIndex);
    matrixLine(w, entries.items[k].matrix);
    w.out_();
    w("}%s\n", sep(k + 1 < entries.count));
  }
}

void strokeEntries(Writer& w, const char* key, const Array<DroppedStroke>& entries) {
  w("%q: [\n", key);
  w.in();
  for (uint32_t k = 0; k < entries.count; ++k) w("%vp%s\n", entries.items[k].stroke, sep(k + 1 < entries.count));
  w.out_();
  w("]\n");
}

void actionLines(Writer& w, const Action& a) {
  const uint16_t kind = a.header.kind & 0xFF;
  if (kind > kActionEraseOrigins) return;
  w("%q: %q,\n", "type", kActionNames[kind]);
  switch (kind) {
    case kActionAddStroke:
    case kActionRemoveStroke:
      w("%q: %d,\n", "index", a.index);
      w("%q: %vp\n", "stroke", a.stroke);
      break;
    case kActionErase:
      segmentLine(w, a.segment);
      w("%q: [\n", "transforms");
      w.in();
      transformEntries(w, a.transforms);
      w.out_();
      w("],\n");
      strokeEntries(w, "strokes", a.strokes);
      break;
    case kActionChop: {
      segmentLine(w, a.segment);
      w("%q: [\n", "positions");
      w.in();
      for (uint32_t k = 0; k < a.positions.count; ++k) {
        char text[32];
        positionText(a.positions.items[k], text);
        w("%s%s\n", text, sep(k + 1 < a.positions.count));
      }
      w.out_();
      w("],\n");
      w("%q: [\n", "transforms");
      w.in();
      transformEntries(w, a.transforms);
      w.out_();
      w("]\n");
      break;
    }
    case kActionTransform:
      segmentLine(w, a.segment);
      matrixLine(w, a.matrix);
      break;
    case kActionAddTag:
    case kActionDeleteTag:
      w("%q: %lld,\n", "id", static_cast<long long>(a.id));
      w("%q: %q,\n", "name", a.name ? a.name : "");
      segmentLine(w, a.segment);
      dataLine(w, a.data, true);
      w("%q: %d\n", "category", a.category);
      break;
    case kActionUpdateTag:
      w("%q: %lld,\n", "id", static_cast<long long>(a.id));
      w("%q: [", "flags");
      if (a.flags & 1) w("%q", "data-changed");
      if ((a.flags & 3) == 3) w(", ");
      if (a.flags & 2) w("%q", "transform-applied");
      w("]\n");
      w("%q: {\n", "old");
      w.in();
      segmentLine(w, a.oldSegment);
      dataLine(w, a.oldData, false);
      w.out_();
      w("},\n");
      w("%q: {\n", "new");
      w.in();
      segmentLine(w, a.newSegment);
      dataLine(w, a.newData, false);
      w.out_();
      w("}\n");
      break;
    case kActionSetNewTagId:
      w("%q: %lld,\n", "old", static_cast<long long>(a.oldId));
      w("%q: %lld\n", "new", static_cast<long long>(a.newId));
      break;
    case kActionUnerase:
      segmentLine(w, a.segment);
      w("%q: [\n", "transforms");
      w.in();
      transformEntries(w, a.transforms);
      w.out_();
      w("]\n");
      break;
    case kActionMoveToOrigins:
    case kActionRestoreFromOrigins:
      segmentLine(w, a.segment, false);
      break;
    case kActionUpdateOrigin:
      w("%q: {\n", "old");
      w.in();
      segmentLine(w, a.oldSegment);
      w("%q: %vp\n", "stroke", a.oldStroke);
      w.out_();
      w("},\n");
      w("%q: {\n", "new");
      w.in();
      segmentLine(w, a.newSegment);
      w("%q: %vp\n", "stroke", a.newStroke);
      w.out_();
      w("}\n");
      break;
    case kActionEraseOrigins:
      segmentLine(w, a.segment);
      strokeEntries(w, "origins", a.origins);
      break;
    default: break;
  }
}

}  // namespace

// Fraction bytes up to 199 are fifths of a per cent of the gap to the next sample; 255 is the end of the
// sample. Bytes 200-254 print as a four-digit fraction: the buffer is sized for them.
void positionText(Bound bound, char out[32]) {
  const uint32_t stroke = strokeOf(bound);
  const uint32_t point = pointOf(bound);
  const uint32_t fraction = fractionOf(bound);
  int n = std::snprintf(out, 32, "%u:%u", stroke, point);
  if (fraction == 255) {
    std::snprintf(out + n, 32 - static_cast<size_t>(n), "$");
  } else if (fraction) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", fraction * 5);
    size_t len = std::strlen(digits);
    while (len > 1 && digits[len - 1] == '0') digits[--len] = 0;
    std::snprintf(out + n, 32 - static_cast<size_t>(n), ".%s", digits);
  }
}

void dumpChange(Context* context, const QeHistoryChange* change, void* output) {
  if (!output) return;
  Writer w{context, output};
  w("{\n");
  w.in();
  w("%q: [\n", "changes");
  w.in();
  for (const QeHistoryChange* c = change; c; c = c->next) {
    w("{\n");
    w.in();
    if (c->kind <= kChangeEraseOrigins) w("%q: %q,\n", "type", kChangeNames[c->kind]);
    w("%q: [\n", "actions");
    w.in();
    for (const QeHistoryAction* at = c->actions; at; at = at->next) {
      w("{\n");
      w.in();
      actionLines(w, *reinterpret_cast<const Action*>(at));
      w.out_();
      w("}%s\n", sep(at->next != nullptr));
    }
    w.out_();
    w("]\n");
    w.out_();
    w("}%s\n", sep(c->next != nullptr));
  }
  w.out_();
  w("]\n");
  w.out_();
  w("}\n");
}

}  // namespace ink
