// The ink's history over 1000 strokes of 200 samples with its change log on a history manager: 1000
// recorded erases of the middle third of each stroke, 1000 undos, 1000 redos; every stroke's length read
// twice; compaction of the edited ink. A program to run by hand, not a test.
#include <benchmark/benchmark.h>

#include <vector>

#include "change_log.h"
#include "ink_store.h"
#include "qe/history.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t keepContext(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "HistoryBenchmarkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,                keepContext,       {0, 0}};

struct Fixture {
  _qeReference* engine = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* history = nullptr;
  ink::Ink* object = nullptr;
  const QeIHistoryManager* histories = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  std::vector<_qeReference*> thirds;
  bool ok = false;

  Fixture() {
    QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return;
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    const _qeString x = {"X", 1}, y = {"Y", 1};
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
    _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
    qeReleaseObject(engine, formatBuilder);
    const QeInkStrokeBuilderParameters builderParameters{format};
    ink = qeCreateObject(engine, QE_Ink);
    object = static_cast<ink::Ink*>(qeServices(gContext)->references->resolveReference(gContext, ink));
    for (int s = 0; s < 1000; ++s) {
      _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters);
      for (int i = 0; i < 200; ++i) builders->addSampleXY(engine, builder, static_cast<float>(i), static_cast<float>(s));
      _qeReference* stroke = builders->createStroke(engine, builder);
      inks->addStroke(engine, ink, stroke);
      qeReleaseObject(engine, stroke);
      qeReleaseObject(engine, builder);
      const InkSegment third = {{3, 0, 67, static_cast<uint32_t>(s)}, {5, 0, 133, static_cast<uint32_t>(s)}};
      const QeInkSegmentParameters block = {object, &third, 1, 0};
      thirds.push_back(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
    }
    qeReleaseObject(engine, format);
    // The log records from here on.
    history = qeCreateObject(engine, QE_HistoryManager);
    void* manager = qeServices(gContext)->references->resolveReference(gContext, history);
    ok = object && object->itemCount == 1000 && history && histories &&
         qeServices(gContext)->history->attachLog(gContext, object->changeLog, manager) &&
         histories->setMaximumUndoStackDepth(engine, history, 2000);
  }
  ~Fixture() {
    for (_qeReference* t : thirds) qeReleaseObject(engine, t);
    if (ink) qeReleaseObject(engine, ink);
    if (history) qeReleaseObject(engine, history);
    if (engine) qeDestroyEngine(engine);
  }
};

void erasesUndosRedos(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  for (auto _ : state) {
    for (int s = 0; s < 1000; ++s) f.inks->erase(f.engine, f.ink, f.thirds[s]);
    for (int s = 0; s < 1000; ++s) f.histories->undo(f.engine, f.history);
    for (int s = 0; s < 1000; ++s) f.histories->redo(f.engine, f.history);
    state.PauseTiming();
    for (int s = 0; s < 1000; ++s) f.histories->undo(f.engine, f.history);
    state.ResumeTiming();
  }
  if (f.object->itemCount != 1000) state.SkipWithError("the ink did not come back");
}
BENCHMARK(erasesUndosRedos)->Unit(benchmark::kMillisecond)->Iterations(1);

void lengthsReadTwice(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  const auto* manager = static_cast<const QeZOreDerivedPropertyManagerApi*>(
      qeGetInterface(f.engine, QE_ZOreDerivedPropertyManager));
  const auto* strokeSet = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(f.engine, QE_ZOreStrokeSet));
  std::vector<_qeReference*> strokes;
  for (int s = 0; s < 1000; ++s) strokes.push_back(strokeSet->getStrokeAt(f.engine, f.ink, s));
  float sum = 0;
  for (auto _ : state)
    for (int pass = 0; pass < 2; ++pass)
      for (_qeReference* s : strokes) sum += *static_cast<const float*>(manager->getStrokeProperty(f.engine, f.ink, 0, s));
  benchmark::DoNotOptimize(sum);
  for (_qeReference* s : strokes) qeReleaseObject(f.engine, s);
}
BENCHMARK(lengthsReadTwice)->Unit(benchmark::kMillisecond)->Iterations(1);

void compactEditedInk(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("no ink");
    return;
  }
  for (int s = 0; s < 1000; ++s) f.inks->erase(f.engine, f.ink, f.thirds[s]);
  for (auto _ : state) {
    _qeReference* compacted = f.inks->compact(f.engine, f.ink);
    if (!compacted) state.SkipWithError("compaction failed");
    state.PauseTiming();
    if (compacted) qeReleaseObject(f.engine, compacted);
    state.ResumeTiming();
  }
}
BENCHMARK(compactEditedInk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
