// The classifier's stroke rows read from a scoring object's resampled copy: each point's record and its
// relation to the candidate (offsets, label and the segmentation's words), then the row builders.
#include <cstring>
#include <new>
#include <vector>

#include "scorer.h"
#include "stroke_features.h"

namespace gesture::features {
namespace {

PointRecord recordOf(const GestureSample& s) {
  return {s.pressure, s.time, s.time, s.dx, s.dy, s.length, s.cumulative, s.directionX, s.directionY, s.angle,
          s.label};
}

// The words come from the scorer's per-sample query; a failed query fails the row.
bool relationOf(Context* context, void* scorer, const ScorerState& s, uint32_t i, PointRelation* out) {
  const uint32_t n = static_cast<uint32_t>(s.resampledPoints.size());
  if (i >= n || i >= s.resampledSamples.size()) return false;
  SampleDescriptor d{};
  if (!kScorerApi.getSample(context, scorer, static_cast<int32_t>(i), &d, 1)) return false;
  const geometry::Point p = s.resampledPoints[i], first = s.resampledPoints[0], last = s.resampledPoints[n - 1];
  const geometry::Box& box = s.resampledStats.box;
  const geometry::Point anchor = s.resampledStats.mean;
  out->first[0] = p.x - first.x, out->first[1] = p.y - first.y;
  out->last[0] = p.x - last.x, out->last[1] = p.y - last.y;
  out->centre[0] = p.x - (box.maxX + box.minX) * 0.5f, out->centre[1] = p.y - (box.maxY + box.minY) * 0.5f;
  out->anchor[0] = p.x - anchor.x, out->anchor[1] = p.y - anchor.y;
  out->kind = d.label;
  const float words[5] = {d.forward[0], d.forward[1], d.backward[0], d.backward[1], d.turning};
  std::memcpy(out->aux, words, sizeof words);
  return true;
}

const ScorerState* candidateOf(void* scorer) {
  return scorer ? static_cast<Scorer*>(scorer)->state : nullptr;
}

}  // namespace

int32_t pointRows(Context* context, void* scorer, uint32_t index, int32_t marker, const QeGestureFeatureConfig* config,
                  float* out, int32_t width) {
  const ScorerState* s = candidateOf(scorer);
  PointRelation relation{};
  if (!s || !relationOf(context, scorer, *s, index, &relation)) return 0;
  const PointRecord record = recordOf(s->resampledSamples[index]);
  return fillPointFeatures(context, &record, &relation, nullptr, s->resampledSamples[0].time, marker, config, out,
                           width);
}

int32_t segmentRows(Context* context, void* scorer, uint32_t first, uint32_t last, int32_t marker,
                    const QeGestureFeatureConfig* config, float* out, int32_t width, float scale) {
  const ScorerState* s = candidateOf(scorer);
  if (!s || last < first || last >= s->resampledSamples.size()) return 0;
  std::vector<PointRelation> relations;
  std::vector<PointRecord> records;
  try {
    relations.resize(last - first + 1);
    records.reserve(s->resampledSamples.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (uint32_t i = first; i <= last; ++i)
    if (!relationOf(context, scorer, *s, i, &relations[i - first])) return 0;
  for (const GestureSample& sample : s->resampledSamples) records.push_back(recordOf(sample));
  const geometry::Box& box = s->resampledStats.box;
  return fillSegmentFeatures(scale, box.minX, box.minY, box.maxX, box.maxY, context, records.data(), relations.data(),
                             nullptr, static_cast<int32_t>(first), static_cast<int32_t>(last), marker, config, out,
                             width);
}

}  // namespace gesture::features
