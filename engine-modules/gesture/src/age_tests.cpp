// Age tests of the stroke analysis contexts.
#include "age_tests.h"

namespace gesture::age {

bool passes(int64_t t, int64_t s, int32_t limit) {
  if (t <= 0 || limit <= 0) return true;
  return t < s || t - s > int64_t{1000} * limit;
}

bool recentInkInBox(int64_t tRef, int32_t limit, const EarlierStroke* strokes, uint32_t firstStroke) {
  if (firstStroke == 0) return false;
  bool answer = true;
  for (uint32_t k = 0; k < firstStroke; ++k) {
    const EarlierStroke& e = strokes[k];
    if (!e.held || !e.meetsBox) continue;
    answer = tRef >= 1 && limit >= 1 && e.time <= tRef && tRef - e.time <= int64_t{1000} * limit;
    if (!answer) break;
  }
  return answer;
}

}  // namespace gesture::age
