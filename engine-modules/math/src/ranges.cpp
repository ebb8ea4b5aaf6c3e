// Input ranges and freeze flags of a finished parse tree, computed bottom-up: terminals from their
// selected candidate's characters, non-terminals from their selected rule, rules from their children.
#include "tables.h"

namespace math {
namespace {

// Trees nest no deeper than the core's documents do.
constexpr int kMaxDepth = 512;

bool appendList(Context* context, QeInputRangeList* collect, const QeInputRangeList& list) {
  if (!collect) return true;
  for (uint32_t i = 0; i < list.count; ++i)
    if (!appendRange(context, *collect, list.data[i])) return false;
  return true;
}

struct RuleShape {
  int computed;   // children computed: 0 = all
  int counted;    // bitmask of children counted for bits 0 and 1; 0 = all present
  int starts;     // child for bit 2, -1 none
  int ends;       // child for bit 3, -1 none
};

int32_t compute(Context* context, void* document, void* node, QeInputRangeList* collect, uint8_t* flags, int depth);

int32_t computeTerminal(Context* context, Qe2DTerminalNode* t, QeInputRangeList* collect, uint8_t* flags) {
  uint8_t f = 0;
  const Qe2DCandidate* candidate =
      t->selected >= 0 && static_cast<uint32_t>(t->selected) < t->candidateCount ? &t->candidates[t->selected] : nullptr;
  const uint32_t n = candidate ? candidate->characterCount : 0;
  if (n == 0) {
    f = QE_FREEZE_COMPLETE;
  } else {
    bool all = true;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t state = candidate->characters[i].freezeState;
      if (state == 1) {
        f |= QE_FREEZE_PARTIAL;
        if (i == 0) f |= QE_FREEZE_STARTS;
        if (i == n - 1) f |= QE_FREEZE_ENDS;
      } else {
        all = false;
        if (state == 2) f |= QE_FREEZE_PARTIAL;
      }
    }
    if (all) f |= QE_FREEZE_COMPLETE;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const QeInputRangeList& ranges = candidate->characters[i].ranges;
    for (uint32_t r = 0; r < ranges.count; ++r)
      if (!appendRange(context, t->ranges, ranges.data[r])) return 0;
  }
  t->flags = f;
  *flags = f;
  normalizeRanges(t->ranges);
  return appendList(context, collect, t->ranges) ? 1 : 0;
}

bool shapeOf(const char* name, RuleShape& shape) {
  struct Entry {
    const char* name;
    RuleShape shape;
  };
  static const Entry kShapes[] = {
      {"horizontal pair", {2, 0b11, 0, 1}},
      {"fence", {3, 0b111, 1, 2}},
      {"left fence", {2, 0b11, 1, 0}},
      {"sqrt", {2, 0b11, 1, 1}},
      {"subscript", {2, 0b11, 0, 0}},
      {"superscript", {2, 0b11, 0, 0}},
      {"presuperscript", {2, 0b11, 0, 0}},
      {"overlap", {2, 0b11, 0, 0}},
      {"underscript", {2, 0b11, 0, 0}},
      {"overscript", {2, 0b11, 0, 0}},
      {"presubscript", {2, 0b11, 0, 0}},
      {"subsuperscript", {3, 0b111, 0, 0}},
      {"underoverscript", {3, 0b111, 0, 0}},
  };
  for (const Entry& entry : kShapes)
    if (sameName(name, entry.name)) {
      shape = entry.shape;
      return true;
    }
  if (sameName(name, "vertical pair") || sameName(name, "operation vertical pair") ||
      sameName(name, "vertical list") || sameName(name, "table") || startsWith(name, "columnar")) {
    shape = {0, 0, -1, -1};
    return true;
  }
  return false;
}

int32_t computeRule(Context* context, void* document, Qe2DRuleNode* rule, QeInputRangeList* collect, uint8_t* flags,
                    int depth) {
  const char* name = textOf(rule->name);
  auto child = [&](uint32_t i) { return i < rule->childCount ? rule->children[i] : nullptr; };
  // An identity over a table's grid positions holds several children; like a table, all of them count.
  const bool identity = sameName(name, "identity");
  if (identity && rule->childCount <= 1) return compute(context, document, child(0), collect, flags, depth + 1);

  const bool fraction = sameName(name, "fraction"), slanted = sameName(name, "slanted fraction");
  RuleShape shape{};
  if (fraction || slanted)
    shape = {3, 0, 0, 0};
  else if (identity)
    shape = {0, 0, -1, -1};
  else if (!shapeOf(name, shape))
    return 0;
  const uint32_t computed = shape.computed ? static_cast<uint32_t>(shape.computed) : rule->childCount;
  uint8_t small[3] = {0, 0, 0};
  uint8_t* bytes = small;
  if (computed > 3) {
    bytes = static_cast<uint8_t*>(services(context)->memory->allocate(context, computed, 1));
    if (!bytes) return 0;
  }
  int32_t ok = 1;
  for (uint32_t i = 0; ok && i < computed; ++i)
    if (child(i)) ok = compute(context, document, child(i), collect, &bytes[i], depth + 1);
  if (ok) {
    bool all = true, any = false;
    auto count = [&](uint32_t i) {
      all = all && (bytes[i] & QE_FREEZE_COMPLETE);
      any = any || (bytes[i] & (QE_FREEZE_COMPLETE | QE_FREEZE_PARTIAL));
    };
    uint8_t f = 0;
    if (fraction) {
      count(0);
      if (child(1)) count(1);
      if (child(2) || !child(1)) count(2);
      f |= bytes[0] & (QE_FREEZE_STARTS | QE_FREEZE_ENDS);
    } else if (slanted) {
      for (uint32_t i = 0; i < 3; ++i) count(i);
      if ((bytes[0] | bytes[1]) & QE_FREEZE_STARTS) f |= QE_FREEZE_STARTS;
      if ((bytes[0] | bytes[2]) & QE_FREEZE_ENDS) f |= QE_FREEZE_ENDS;
    } else if (shape.computed == 0) {
      for (uint32_t i = 0; i < computed; ++i)
        if (child(i)) count(i);
    } else {
      for (uint32_t i = 0; i < computed; ++i)
        if (shape.counted & (1 << i)) count(i);
      f |= bytes[shape.starts] & QE_FREEZE_STARTS;
      f |= bytes[shape.ends] & QE_FREEZE_ENDS;
    }
    if (all) f |= QE_FREEZE_COMPLETE;
    if (any) f |= QE_FREEZE_PARTIAL;
    *flags = f;
  }
  if (bytes != small) release(context, bytes);
  return ok;
}

int32_t compute(Context* context, void* document, void* node, QeInputRangeList* collect, uint8_t* flags, int depth) {
  if (!node) return 1;
  if (depth > kMaxDepth) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  if (isTerminal(context, node)) return computeTerminal(context, static_cast<Qe2DTerminalNode*>(node), collect, flags);
  if (isNonTerminal(context, node)) {
    auto* n = static_cast<Qe2DNonTerminalNode*>(node);
    if (n->selected < 0 || static_cast<uint32_t>(n->selected) >= n->candidateCount)
      return appendList(context, collect, n->ranges) ? 1 : 0;
    uint8_t f = 0;
    if (!compute(context, document, n->candidates[n->selected], &n->ranges, &f, depth + 1)) return 0;
    n->flags = f;
    *flags = f;
    normalizeRanges(n->ranges);
    return appendList(context, collect, n->ranges) ? 1 : 0;
  }
  if (isRule(context, node)) return computeRule(context, document, static_cast<Qe2DRuleNode*>(node), collect, flags, depth);
  return 0;
}

}  // namespace

int32_t computeRangesAndFlags(Context* context, void* document, void* node, QeInputRangeList* collect,
                              uint8_t* flags) {
  return compute(context, document, node, collect, flags, 0);
}

void normalizeRanges(QeInputRangeList& list) {
  for (uint32_t j = list.count; j-- > 1;) {
    QeInputRange& later = list.data[j];
    if (later.component < 0) continue;
    for (uint32_t i = j; i-- > 0;) {
      QeInputRange& earlier = list.data[i];
      if (earlier.component != later.component) continue;
      if (earlier.first <= later.last && later.first <= earlier.last) {
        if (later.first < earlier.first) earlier.first = later.first;
        if (later.last > earlier.last) earlier.last = later.last;
        later.component = -1;
        break;
      }
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.data[i].component >= 0) list.data[kept++] = list.data[i];
  list.count = kept;
}

int32_t nodeFlags(Context* context, void* node) {
  if (isTerminal(context, node)) return static_cast<Qe2DTerminalNode*>(node)->flags;
  if (isNonTerminal(context, node)) return static_cast<Qe2DNonTerminalNode*>(node)->flags;
  return 0;
}

}  // namespace math
