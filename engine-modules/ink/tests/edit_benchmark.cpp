// Edits over an ink of 1000 strokes of 200 samples: the middle third of each stroke erased (one call per stroke)
// and un-erased, then chopped and joined again. A program to run by hand, not a test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "band_partitioner.h"
#include "ink_store.h"
#include "intervals.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t keepContext(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "EditBenchmarkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,             keepContext,       {0, 0}};

struct Fixture {
  _qeReference* engine = nullptr;
  _qeReference* ink = nullptr;
  ink::Ink* object = nullptr;
  std::vector<_qeReference*> thirds;
  bool ok = false;

  Fixture() {
    QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return;
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    const _qeString x = {"X", 1}, y = {"Y", 1};
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
    _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
    qeReleaseObject(engine, formatBuilder);
    const QeInkStrokeBuilderParameters builderParameters{format};
    ink = qeCreateObject(engine, QE_Ink);
    for (int s = 0; s < 1000; ++s) {
      _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters);
      for (int i = 0; i < 200; ++i) builders->addSampleXY(engine, builder, static_cast<float>(i), static_cast<float>(s));
      _qeReference* stroke = builders->createStroke(engine, builder);
      inks->addStroke(engine, ink, stroke);
      qeReleaseObject(engine, stroke);
      qeReleaseObject(engine, builder);
      const InkSegment third = {{3, 0, 67, static_cast<uint32_t>(s)}, {5, 0, 133, static_cast<uint32_t>(s)}};
      const QeInkSegmentParameters block = {qeServices(gContext)->references->resolveReference(gContext, ink), &third, 1, 0};
      thirds.push_back(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
    }
    qeReleaseObject(engine, format);
    object = static_cast<ink::Ink*>(qeServices(gContext)->references->resolveReference(gContext, ink));
    ok = object && object->itemCount == 1000;
  }
  ~Fixture() {
    for (_qeReference* t : thirds) qeReleaseObject(engine, t);
    if (ink) qeReleaseObject(engine, ink);
    if (engine) qeDestroyEngine(engine);
  }
  void* segment(int s) { return qeServices(gContext)->references->resolveReference(gContext, thirds[s]); }
};

void eraseAndUnerase(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  const ink::InkMethods* m = ink::inkMethods(f.object);
  for (auto _ : state) {
    for (int s = 0; s < 1000; ++s) m->erase(gContext, f.object, f.segment(s), 1);
    for (int s = 0; s < 1000; ++s) m->unerase(gContext, f.object, f.segment(s), nullptr, nullptr);
  }
  if (f.object->itemCount != 1000) state.SkipWithError("the ink did not come back");
}
BENCHMARK(eraseAndUnerase)->Unit(benchmark::kMillisecond);

void chopAndJoin(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  const ink::InkMethods* m = ink::inkMethods(f.object);
  // The cut list of each chop, as the chop makes it.
  std::vector<ink::BoundList> cuts(1000);
  for (int s = 0; s < 1000; ++s) {
    ink::IntervalList copy;
    ink::initIntervals(&copy);
    ink::appendIntervals(gContext, &copy, f.object->activeIntervals.segments, f.object->activeIntervals.count);
    const auto* segment = static_cast<const ink::Segment*>(f.segment(s));
    ink::cutIntervals(gContext, &copy, segment->ranges, segment->count, &cuts[s]);
    ink::freeIntervals(gContext, &copy);
  }
  for (auto _ : state) {
    for (int s = 0; s < 1000; ++s) m->chop(gContext, f.object, f.segment(s), 0, 1);
    for (int s = 0; s < 1000; ++s) m->unchop(gContext, f.object, &cuts[s], f.segment(s), nullptr, nullptr);
  }
  if (f.object->itemCount != 1000) state.SkipWithError("the ink did not come back");
  for (auto& c : cuts) qeServices(gContext)->memory->freeMemory(gContext, c.bounds);
}
BENCHMARK(chopAndJoin)->Unit(benchmark::kMillisecond);

// One lasso of 64 points around the middle of every stroke.
void lasso(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  const auto* selections = static_cast<const QeISelectionApi*>(qeGetInterface(f.engine, QE_ISelection));
  const QeInkSelectionParameters block{f.ink};
  _qeReference* selection = qeCreateObjectEx(f.engine, QE_InkSelection, &block, sizeof block);
  std::vector<QeInkPoint> points;
  for (int k = 0; k < 64; ++k) {
    const double a = 6.283185307179586 * k / 64;
    points.push_back({static_cast<float>(100 + 60 * std::cos(a)), static_cast<float>(500 + 600 * std::sin(a))});
  }
  for (auto _ : state) selections->selectPolygon(f.engine, selection, points.data(), 64, 0);
  if (selections->isEmpty(f.engine, selection) != 0) state.SkipWithError("nothing selected");
  qeReleaseObject(f.engine, selection);
}
BENCHMARK(lasso)->Unit(benchmark::kMillisecond);

// Compaction of the ink with the middle third of every stroke erased (2000 items, no tags).
void compactEdited(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  const ink::InkMethods* m = ink::inkMethods(f.object);
  for (int s = 0; s < 1000; ++s) m->erase(gContext, f.object, f.segment(s), 1);
  uint32_t made = 0;
  for (auto _ : state) {
    void* compacted = m->compact(gContext, f.object);
    made = compacted ? static_cast<ink::Ink*>(compacted)->rawStrokeCount : 0;
    if (compacted) qeServices(gContext)->holds->releaseObject(gContext, compacted);
  }
  if (made != 2000) state.SkipWithError("not 2000 raw strokes");
}
BENCHMARK(compactEdited)->Unit(benchmark::kMillisecond);

// The band partitioner reading the 1000 strokes (one band, a row per two units).
void bandUpdate(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  for (auto _ : state) {
    const QeInkBandPartitionerParameters block{f.object};
    void* p = qeServices(gContext)->types->createObjectWithParams(gContext, QE_SelectionCombiner, &block, sizeof block);
    p = qeServices(gContext)->holds->retainObject(gContext, p);
    const auto* methods = ink::methodsOf<ink::BandPartitionerMethods>(p);
    if (methods->updateBands(gContext, p) != 1) state.SkipWithError("update failed");
    qeServices(gContext)->holds->releaseObject(gContext, p);
  }
}
BENCHMARK(bandUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
