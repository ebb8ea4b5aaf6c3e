// The age tests of the stroke analysis contexts: content counts as recent when it was written at most
// `limit` milliseconds before the reference time.
#pragma once

#include <cstdint>

namespace gesture::age {

// True ("old enough", or no test) when t <= 0, limit <= 0, t < s or t - s > 1000 x limit; times in us.
bool passes(int64_t t, int64_t s, int32_t limit);

// A sampler stroke before the hypothesis, as the box walk sees it.
struct EarlierStroke {
  bool held;       // the sampler still holds it
  bool meetsBox;   // its extent meets the box
  int64_t time;    // its start or end time
};
// True when every considered earlier stroke is recent against tRef; false when there is no earlier
// stroke at all (firstStroke 0).
bool recentInkInBox(int64_t tRef, int32_t limit, const EarlierStroke* strokes, uint32_t firstStroke);

}  // namespace gesture::age
