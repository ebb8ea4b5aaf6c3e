// Input stages: the geometric ink scale (5021), its refinement from a recognition pass (5022), the
// pass-through stage (5025) and the segmentation into symbols (5027), each with its parameters' stored form.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "../rules/build_kit.h"
#include "../src/stream.h"
#include "grammar.h"

namespace math {
namespace {

// ---- records

struct InkScaleStage {
  QeObjectHeader header;
  float q1, share, swing, meanWeight, q2, finalFactor;
  uint16_t measure;
};

struct RefinementStage {
  QeObjectHeader header;
  uint8_t candidates;
  float atypicalWeight;
  int32_t segmentLimit;
  float tolerance;
  float* weights;      // one per candidate
  uint8_t* marks;      // one per alphabet label
  uint32_t markCount;
  uint32_t markCapacity;
};

struct NullStage {
  QeObjectHeader header;
  uint32_t word;
};

template <typename T>
T* as(void* o) {
  return static_cast<T*>(o);
}

// The robust average: the q-quantile blended with the mean by weight w. Index clamped into the values.
float robustAverage(std::vector<float> values, float q, float w) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  const double at = std::round((n - 1) * static_cast<double>(q));
  const size_t index = at <= 0 || std::isnan(at) ? 0 : std::min(static_cast<size_t>(at), values.size() - 1);
  double mean = 0;
  for (float v : values) mean += v;
  mean /= n;
  const double a = w > 0 ? w / (w - 1 + n) : 0;
  return static_cast<float>((1 - a) * values[index] + a * mean);
}

float boxGap(const QeBoundingBox& a, const QeBoundingBox& b) {
  const float dx = std::max({0.0f, b.minX - a.maxX, a.minX - b.maxX});
  const float dy = std::max({0.0f, b.minY - a.maxY, a.minY - b.maxY});
  return dx + dy;
}

// ---- 5021

int32_t inkRun(Context*, void* object, void*, QeParseChart*, void*, QeRecognitionInput* input) {
  const InkScaleStage* st = as<InkScaleStage>(object);
  const QeStrokePointList* ink = input->strokes;
  const int32_t strokes = ink ? ink->strokeCount : 0;
  std::vector<QeBoundingBox> boxes;
  std::vector<std::vector<Qe2DPoint>> paths;
  for (int32_t k = 0; k < strokes; ++k) {
    const int32_t first = k > 0 ? ink->strokeEnds[k - 1] : 0, end = ink->strokeEnds[k];
    QeBoundingBox b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<Qe2DPoint> path(ink->points + first, ink->points + end);
    for (const Qe2DPoint& p : path) b = {std::min(b.minX, p.x), std::min(b.minY, p.y), std::max(b.maxX, p.x), std::max(b.maxY, p.y)};
    if (path.empty()) continue;
    boxes.push_back(b);
    paths.push_back(std::move(path));
  }
  for (uint32_t t = 0; t < input->typedCount; ++t) boxes.push_back(input->typedBoxes[t]);

  // 1. The gap value, for at most four strokes and typed items.
  float g = 0;
  if (boxes.size() <= 4) {
    std::vector<float> gaps;
    for (size_t i = 0; i < boxes.size(); ++i) {
      float nearest = FLT_MAX;
      for (size_t j = 0; j < boxes.size(); ++j) {
        const float d = i == j ? 0 : boxGap(boxes[i], boxes[j]);
        if (d > 0) nearest = std::min(nearest, d);
      }
      if (nearest < FLT_MAX) gaps.push_back(nearest);
    }
    g = robustAverage(gaps, st->q1, st->meanWeight);
  }
  // 2. The first scale from the sizes.
  std::vector<float> sizes;
  for (const QeBoundingBox& b : boxes) {
    const float size = std::max(b.maxX - b.minX, b.maxY - b.minY);
    if (size > 0) sizes.push_back(size);
  }
  const float s1 = sizes.empty() ? 1.0f : robustAverage(sizes, st->q1, st->meanWeight);
  input->initialScale = s1;
  // 3. Windows of vertical turning points. A measure of 0 would never advance: it counts as 1.
  const uint32_t measure = st->measure ? st->measure : 1;
  std::vector<float> swings;
  for (const auto& path : paths) {
    if (path.size() < 2) continue;
    std::vector<Qe2DPoint> turns{path.front()};
    int direction = 0;
    size_t flatStart = 0;
    for (size_t i = 1; i < path.size(); ++i) {
      const float dy = path[i].y - path[i - 1].y;
      const int now = dy > 0 ? 1 : dy < 0 ? -1 : 0;
      if (now == 0) continue;
      if (direction != 0 && now != direction) {
        // The turn is the run of points at the extreme; its midpoint in x.
        flatStart = i - 1;
        size_t runStart = flatStart;
        while (runStart > 0 && path[runStart - 1].y == path[flatStart].y) --runStart;
        turns.push_back({(path[runStart].x + path[flatStart].x) / 2, path[flatStart].y});
      }
      direction = now;
    }
    turns.push_back(path.back());
    for (size_t start = 0; start < turns.size(); start += measure) {
      const size_t last = std::min(turns.size() - 1, start + measure);
      QeBoundingBox b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (size_t i = start; i <= last; ++i)
        b = {std::min(b.minX, turns[i].x), std::min(b.minY, turns[i].y), std::max(b.maxX, turns[i].x),
             std::max(b.maxY, turns[i].y)};
      const float size = std::max(b.maxX - b.minX, b.maxY - b.minY);
      if (size > st->share * s1 && size < st->swing * s1) swings.push_back(size);
    }
  }
  for (uint32_t t = 0; t < input->typedCount; ++t) {
    const QeBoundingBox& b = input->typedBoxes[t];
    const float size = std::max(b.maxX - b.minX, b.maxY - b.minY);
    if (size > 0) swings.push_back(size);
  }
  const float x = swings.empty() ? s1 : robustAverage(swings, st->q2, st->meanWeight) * st->finalFactor;
  input->initialScale = std::max(2 * g, x);
  return 1;
}

int32_t inkLoad(Context* context, void* object, void* s, int32_t version) {
  InkScaleStage* st = as<InkScaleStage>(object);
  st->share = 0.1f, st->swing = 1.1f, st->meanWeight = 0, st->q2 = 0.7f, st->finalFactor = 1.4f, st->measure = 2;
  if (!stream::readF32(context, s, &st->q1)) return 0;
  if (version >= 259)
    return stream::readF32(context, s, &st->q2) && stream::readU16(context, s, &st->measure) &&
                   stream::readF32(context, s, &st->share) &&
                   (version < 260 || stream::readF32(context, s, &st->swing)) &&
                   stream::readF32(context, s, &st->meanWeight) &&
                   (version < 260 || stream::readF32(context, s, &st->finalFactor))
               ? 1
               : 0;
  if (version >= 258 && !stream::readF32(context, s, &st->share)) return 0;
  if (version >= 257 && !stream::readF32(context, s, &st->meanWeight)) return 0;
  return 1;
}

int32_t inkStore(Context* context, void* object, void* s) {
  const InkScaleStage* st = as<InkScaleStage>(object);
  return stream::writeF32(context, s, st->q1) && stream::writeF32(context, s, st->q2) &&
                 stream::writeU16(context, s, st->measure) && stream::writeF32(context, s, st->share) &&
                 stream::writeF32(context, s, st->swing) && stream::writeF32(context, s, st->meanWeight) &&
                 stream::writeF32(context, s, st->finalFactor)
             ? 1
             : 0;
}

int32_t inkVersion(Context*) { return 260; }

int32_t inkConstruct(Context* context, void* object) {
  InkScaleStage* st = as<InkScaleStage>(object);
  st->q1 = st->share = st->swing = st->meanWeight = st->q2 = st->finalFactor = 0;
  st->measure = 0;
  return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0;
}

int32_t inkCopy(Context* context, void* object, const void* source) {
  if (!constructBase(context, object, QE_PlainObjectBase)) return 0;
  const auto* from = static_cast<const InkScaleStage*>(source);
  InkScaleStage* st = as<InkScaleStage>(object);
  st->q1 = from->q1, st->share = from->share, st->swing = from->swing, st->meanWeight = from->meanWeight;
  st->q2 = from->q2, st->finalFactor = from->finalFactor, st->measure = from->measure;
  return 1;
}

// Block: q1, share, swing, mean weight, q2, final factor, measure (low 16 bits of a word).
int32_t inkConstructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != 28 || !parameters || !inkConstruct(context, object)) return 0;
  InkScaleStage* st = as<InkScaleStage>(object);
  float f[6];
  uint32_t m;
  std::memcpy(f, parameters, sizeof f);
  std::memcpy(&m, static_cast<const char*>(parameters) + 24, 4);
  st->q1 = f[0], st->share = f[1], st->swing = f[2], st->meanWeight = f[3], st->q2 = f[4], st->finalFactor = f[5];
  st->measure = static_cast<uint16_t>(m);
  return 1;
}

// ---- 5022

const char* const kAtypical[] = {"-", "\xE2\x88\xA7", "\xE2\x86\x90", "\xE2\x86\x92", "\xE2\x86\x94",
                                 "\xE2\x88\x8F", "\xE2\x88\x90", "\xE2\x88\x91", "\xE2\x88\xAB", "\xE2\x88\xAE",
                                 "\xE2\x88\xAC", "\xE2\x88\xAD", "\xE2\x88\xAF", "\xE2\x88\xB0", "(",
                                 "[", "{", "|", "\xE2\x88\xA5", ")",
                                 "]", "}", "\xE2\x9F\xA8", "\xE2\x9F\xA9", "\xE2\x9F\xA6",
                                 "\xE2\x9F\xA7", "\xE2\x8C\x88", "\xE2\x8C\x89", "\xE2\x8C\x8A", "\xE2\x8C\x8B",
                                 "\xE2\x88\x9A"};

void refinementFree(Context* context, RefinementStage* st) {
  release(context, st->weights);
  release(context, st->marks);
  st->weights = nullptr;
  st->marks = nullptr;
  st->markCount = st->markCapacity = 0;
}

bool refinementWeights(Context* context, RefinementStage* st) {
  release(context, st->weights);
  st->weights = nullptr;
  uint32_t capacity = 0;
  return !st->candidates || grow(context, st->weights, capacity, st->candidates);
}

int32_t refinementBind(Context* context, void* object, void* alphabet) {
  RefinementStage* st = as<RefinementStage>(object);
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  const int32_t n = letters->getLabelCount(context, alphabet);
  if (n < 0) return 0;
  if (!grow(context, st->marks, st->markCapacity, static_cast<uint32_t>(n))) return 0;
  st->markCount = static_cast<uint32_t>(n);
  if (n) std::memset(st->marks, 0, static_cast<size_t>(n));
  for (const char* label : kAtypical) {
    const int32_t index = letters->indexOfLabel(context, alphabet, label, static_cast<int32_t>(std::strlen(label)));
    if (index >= 0 && index < n) st->marks[index] = 1;
  }
  return 1;
}

int32_t refinementRun(Context*, void* object, void* grammar, QeParseChart* chart, void* characterModel,
                      QeRecognitionInput* input) {
  RefinementStage* st = as<RefinementStage>(object);
  const auto* knowledge = static_cast<const Qe2DKnowledge*>(characterModel);
  double numerator = 0, denominator = 0;
  for (uint32_t k = 0; chart && k < input->segmentCount; ++k) {
    const int32_t list = input->segments[k];
    if (list < 0) continue;
    const QeListHeader header = chart->lists[list];
    // The union box of the list's elements: its first entry's node extent is the span's; use the elements.
    QeBoundingBox box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const QeMathGrammar* g = static_cast<const QeMathGrammar*>(grammar);
    for (uint32_t e = 0; e < header.entryCount; ++e) {
      const QeParseNode& n = g->nodes.items[chart->listEntries[header.firstEntry + e].node];
      box = {std::min(box.minX, n.extent[0]), std::min(box.minY, n.metricsA[0]), std::max(box.maxX, n.extent[1]),
             std::max(box.maxY, n.metricsA[1])};
    }
    const float h = box.maxY - box.minY;
    const uint32_t take = std::min<uint32_t>(st->candidates, header.entryCount);
    double W = 0;
    bool atypical = false;
    for (uint32_t i = 0; i < take; ++i) {
      const QeListEntry& e = chart->listEntries[header.firstEntry + i];
      W += std::exp(-static_cast<double>(e.cost));
      if ((e.label < st->markCount && st->marks[e.label]) ||
          (knowledge && static_cast<int32_t>(e.label) == knowledge->specialLabel))
        atypical = true;
    }
    if (!(W > 0)) continue;
    for (uint32_t i = 0; i < take; ++i) {
      const QeListEntry& e = chart->listEntries[header.firstEntry + i];
      // A label without a class, or a class without a positive ratio, adds nothing.
      if (!knowledge || e.label >= knowledge->labelCount) continue;
      const uint8_t cls = knowledge->sizeClasses[2 * e.label];
      if (cls == 0xFF || cls >= knowledge->classCount) continue;
      const double r = knowledge->heightRatios[cls];
      if (!(r > 0)) continue;
      double p = std::exp(-static_cast<double>(e.cost)) / W;
      if (atypical) p *= st->atypicalWeight;
      numerator += p * r * h;
      denominator += p * r * r;
    }
  }
  const float estimate =
      numerator > 0 && denominator > 0 ? static_cast<float>(numerator / denominator) : input->initialScale;
  if (input->scaleRevised || !(st->tolerance > 1) || st->segmentLimit == 0) {
    input->currentScale = estimate;
    input->scaleRevised = 0;
  } else if ((input->currentScale < estimate / st->tolerance || input->currentScale > estimate * st->tolerance) &&
             static_cast<int64_t>(input->segmentCount) < st->segmentLimit) {
    input->currentScale = estimate;
    input->scaleRevised = 1;
  }
  return 1;
}

int32_t refinementLoad(Context* context, void* object, void* s, int32_t version) {
  RefinementStage* st = as<RefinementStage>(object);
  st->segmentLimit = 30;
  st->tolerance = 1.2f;
  uint32_t limit = 0;
  if (!stream::bytes(context, s, &st->candidates, 1) || !stream::readF32(context, s, &st->atypicalWeight)) return 0;
  if (version >= 257) {
    if (!stream::readU32(context, s, &limit) || !stream::readF32(context, s, &st->tolerance)) return 0;
    st->segmentLimit = static_cast<int32_t>(limit);
  }
  return refinementWeights(context, st) ? 1 : 0;
}

int32_t refinementStore(Context* context, void* object, void* s) {
  RefinementStage* st = as<RefinementStage>(object);
  return stream::bytes(context, s, &st->candidates, 1) && stream::writeF32(context, s, st->atypicalWeight) &&
                 stream::writeU32(context, s, static_cast<uint32_t>(st->segmentLimit)) &&
                 stream::writeF32(context, s, st->tolerance)
             ? 1
             : 0;
}

int32_t refinementVersion(Context*) { return 257; }

void refinementDestroy(Context* context, void* object) {
  refinementFree(context, as<RefinementStage>(object));
  destroyBase(context, object, QE_PlainObjectBase);
}

int32_t refinementConstruct(Context* context, void* object) {
  RefinementStage* st = as<RefinementStage>(object);
  st->candidates = 0, st->atypicalWeight = 0, st->segmentLimit = 0, st->tolerance = 0;
  st->weights = nullptr, st->marks = nullptr, st->markCount = st->markCapacity = 0;
  return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0;
}

int32_t refinementCopy(Context* context, void* object, const void* source) {
  if (!refinementConstruct(context, object)) return 0;
  const auto* from = static_cast<const RefinementStage*>(source);
  RefinementStage* st = as<RefinementStage>(object);
  st->candidates = from->candidates, st->atypicalWeight = from->atypicalWeight;
  st->segmentLimit = from->segmentLimit, st->tolerance = from->tolerance;
  if (refinementWeights(context, st)) return 1;
  refinementDestroy(context, object);
  return 0;
}

struct RefinementBlock {
  uint32_t candidates;
  float atypicalWeight;
  int32_t segmentLimit;
  float tolerance;
};

int32_t refinementConstructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(RefinementBlock)) || !parameters || !refinementConstruct(context, object))
    return 0;
  RefinementBlock b;
  std::memcpy(&b, parameters, sizeof b);
  RefinementStage* st = as<RefinementStage>(object);
  st->candidates = static_cast<uint8_t>(b.candidates);
  st->atypicalWeight = b.atypicalWeight, st->segmentLimit = b.segmentLimit, st->tolerance = b.tolerance;
  if (refinementWeights(context, st)) return 1;
  refinementDestroy(context, object);
  return 0;
}

// ---- 5025

int32_t nullRun(Context*, void*, void*, QeParseChart*, void*, QeRecognitionInput*) { return 1; }
int32_t nullLoad(Context*, void*, void*, int32_t) { return 1; }
int32_t nullStore(Context*, void*, void*) { return 1; }
int32_t nullVersion(Context*) { return 256; }
int32_t nullConstruct(Context* context, void* object) {
  as<NullStage>(object)->word = 0;
  return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0;
}
int32_t nullCopy(Context* context, void* object, const void* source) {
  if (!nullConstruct(context, object)) return 0;
  as<NullStage>(object)->word = static_cast<const NullStage*>(source)->word;
  return 1;
}
int32_t nullConstructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != 4 || !parameters || !nullConstruct(context, object)) return 0;
  std::memcpy(&as<NullStage>(object)->word, parameters, 4);
  return 1;
}

// ---- 5027: the best split of the elements into symbols

struct SegmentationStage {
  QeObjectHeader header;
  void* model;  // held, or null: a character model of the stage's own
  int32_t* segments;  // the input's segment list, owned here
  uint32_t segmentCapacity;
};
struct Best {
  float cost;
  int32_t list;
  uint8_t length;  // elements - 1
};

// best[e] over the first e elements: a last symbol of N + 1 elements whose best character costs c, plus
// 0.4 x (W - 1) when it is W > 1 times its label's typical height, after best[e - N - 1].
int32_t segmentationRun(Context* context, void* object, void* grammar, QeParseChart* chart, void* characterModel,
                        QeRecognitionInput* input) {
  auto* st = as<SegmentationStage>(object);
  input->segments = st->segments;
  input->segmentCount = 0;
  const uint32_t n = input->elementCount;
  void* model = st->model ? st->model : characterModel;
  const auto* lists = static_cast<const Qe2DCharacterModelFunctions*>(
      services(context)->types->getFunctionTable(context, QE_2DAlphabetKnowledge));
  if (!n) return 1;
  if (!model || !lists || !lists->getCharacterList ||
      !services(context)->objects->isInstanceOf(context, model, QE_2DAlphabetKnowledge)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const auto* knowledge = static_cast<const Qe2DKnowledge*>(model);
  const ChartMark mark(chart);
  const int32_t span = appendSpan(context, chart, -1, 0);
  std::vector<Best> best(n + 1, Best{FLT_MAX, -1, 0});
  bool ok = span >= 0;
  const float scale = input->initialScale;
  const uint32_t most = input->maxElementsPerSymbol ? input->maxElementsPerSymbol : 1;
  for (uint32_t e = 1; ok && e <= n; ++e) {
    std::memset(chart->memberBits + chart->spans[span].memberOffset, 0, chart->memberWords * sizeof(uint32_t));
    chart->spans[span].box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t N = 0; N < std::min(e, most); ++N) {
      const int32_t element = static_cast<int32_t>(e - 1 - N);
      addMember(chart, span, element, input->elements[element].box);
      chart->spans[span].length = static_cast<int32_t>(N + 1);
      const int32_t list = lists->getCharacterList(context, model, grammar, chart, scale, span, -2, -1);
      if (list == -1) {
        ok = false;
        break;
      }
      if (list < 0 || chart->lists[list].entryCount == 0) continue;
      const QeListEntry& top = chart->listEntries[chart->lists[list].firstEntry];
      float cost = top.cost;
      // The label's class and its typical height; a label without class, a ratio or a scale of 0 adds nothing.
      const uint8_t cls = top.label < knowledge->labelCount ? knowledge->sizeClasses[2 * top.label] : 0xFF;
      const float ratio = cls < knowledge->classCount && knowledge->heightRatios ? knowledge->heightRatios[cls] : 0.0f;
      const QeBoundingBox& box = chart->spans[span].box;
      if (ratio > 0 && scale > 0) {
        const float W = (box.maxY - box.minY) / ratio / scale;
        if (W > 1) cost += 0.4f * (W - 1);
      }
      const float total = N + 1 < e ? cost + best[e - N - 1].cost : cost;
      if (total < best[e].cost) best[e] = {total, list, static_cast<uint8_t>(N)};
    }
  }
  mark.restore();
  if (!ok) return 0;
  if (!(best[n].cost < FLT_MAX)) return 1;
  uint32_t count = 0;
  for (uint32_t e = n; e > 0; e -= best[e].length + 1u) ++count;
  if (!grow(context, st->segments, st->segmentCapacity, count)) return 0;
  uint32_t at = count;
  for (uint32_t e = n; e > 0; e -= best[e].length + 1u) st->segments[--at] = best[e].list;
  input->segments = st->segments;
  input->segmentCount = count;
  return 1;
}

int32_t segmentationLoad(Context* context, void* object, void* s, int32_t version) {
  auto* st = as<SegmentationStage>(object);
  if (version <= 256) return 1;
  uint8_t has = 0;
  if (!stream::bytes(context, s, &has, 1)) return 0;
  if (!has) return 1;
  int32_t ok = 0;
  void* model = qeObjectStreamMethods(s)->loadObject(context, s, &ok);
  if (!ok) return 0;
  drop(context, st->model);
  st->model = model;
  return 1;
}
int32_t segmentationStore(Context* context, void* object, void* s) {
  auto* st = as<SegmentationStage>(object);
  uint8_t has = st->model ? 1 : 0;
  return stream::bytes(context, s, &has, 1) && (!has || qeObjectStreamMethods(s)->storeObject(context, s, st->model))
             ? 1
             : 0;
}
int32_t segmentationVersion(Context*) { return 257; }
void segmentationDestroy(Context* context, void* object) {
  auto* st = as<SegmentationStage>(object);
  drop(context, st->model);
  release(context, st->segments);
  st->model = nullptr;
  st->segments = nullptr;
  destroyBase(context, object, QE_PlainObjectBase);
}
int32_t segmentationConstruct(Context* context, void* object) {
  auto* st = as<SegmentationStage>(object);
  st->model = nullptr;
  st->segments = nullptr;
  st->segmentCapacity = 0;
  return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0;
}
int32_t segmentationCopy(Context* context, void* object, const void* source) {
  if (!segmentationConstruct(context, object)) return 0;
  as<SegmentationStage>(object)->model = hold(context, static_cast<const SegmentationStage*>(source)->model);
  return 1;
}
// The block: the model object (a character model of the stage's own), or null.
int32_t segmentationConstructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(void*)) || !parameters || !segmentationConstruct(context, object)) return 0;
  void* model = nullptr;
  std::memcpy(&model, parameters, sizeof model);
  as<SegmentationStage>(object)->model = hold(context, model);
  return 1;
}

void plainDestroy(Context* context, void* object) { destroyBase(context, object, QE_PlainObjectBase); }

struct StageMethods {
  Qe2DInputStageMethods stage;
  QeStoredObjectImpl stored;
};

uint32_t inkSize() { return sizeof(InkScaleStage); }
uint32_t refinementSize() { return sizeof(RefinementStage); }
uint32_t nullSize() { return sizeof(NullStage); }
uint32_t segmentationSize() { return sizeof(SegmentationStage); }

const StageMethods kInk = {{{plainDestroy, &kDescriptors[kInkScaleStageIndex]}, nullptr, inkRun},
                           {inkLoad, inkVersion, inkStore}};
const StageMethods kRefinement = {
    {{refinementDestroy, &kDescriptors[kRefinementStageIndex]}, refinementBind, refinementRun},
    {refinementLoad, refinementVersion, refinementStore}};
const StageMethods kNull = {{{plainDestroy, &kDescriptors[kNullStageIndex]}, nullptr, nullRun},
                            {nullLoad, nullVersion, nullStore}};
const StageMethods kSegmentation = {
    {{segmentationDestroy, &kDescriptors[kSegmentationStageIndex]}, nullptr, segmentationRun},
    {segmentationLoad, segmentationVersion, segmentationStore}};
const QeConstructorTable kSegmentationConstructors = {segmentationConstruct, segmentationCopy,
                                                      segmentationConstructWith, nullptr};
const void* segmentationInterface(Context*, int32_t id) {
  return id == QE_ISerializable ? &kSegmentation.stored : nullptr;
}
const QeConstructorTable kInkConstructors = {inkConstruct, inkCopy, inkConstructWith, nullptr};
const QeConstructorTable kRefinementConstructors = {refinementConstruct, refinementCopy, refinementConstructWith,
                                                    nullptr};
const QeConstructorTable kNullConstructors = {nullConstruct, nullCopy, nullConstructWith, nullptr};
const void* inkInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kInk.stored : nullptr; }
const void* refinementInterface(Context*, int32_t id) {
  return id == QE_ISerializable ? &kRefinement.stored : nullptr;
}
const void* nullInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kNull.stored : nullptr; }

}  // namespace

const QeClassRecord kInkScaleStageClass = {inkSize, &kInk, &kInkConstructors, inkInterface, nullptr, nullptr};
const QeClassRecord kRefinementStageClass = {refinementSize, &kRefinement, &kRefinementConstructors,
                                             refinementInterface, nullptr, nullptr};
const QeClassRecord kNullStageClass = {nullSize, &kNull, &kNullConstructors, nullInterface, nullptr, nullptr};
const QeClassRecord kSegmentationStageClass = {segmentationSize, &kSegmentation, &kSegmentationConstructors,
                                               segmentationInterface, nullptr, nullptr};

}  // namespace math
