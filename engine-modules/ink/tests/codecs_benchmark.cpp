// 1000 strokes of 200 samples (X, Y, F, T) written and read back through the media manager, as binary ink,
// compact binary ink and JSON ink, on a file in /dev/shm (memory) when the machine has it. The file sizes are reported as counters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

#include "qe/fs.h"
#include "qe/ink.h"
#include "qe/module.h"

namespace {

_qeString text(const char* s) { return {s, static_cast<int32_t>(std::strlen(s))}; }

void writeAndRead(benchmark::State& state, const char* mediaType) {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) {
    state.SkipWithError("no engine");
    return;
  }
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* media = static_cast<const QeIMediaManager*>(qeGetInterface(engine, QE_IMediaManager));
  _qeReference* manager = nullptr;
  qeGetTypeProperty(engine, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, &manager, sizeof manager);
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* name : {"X", "Y", "F", "T"}) {
    const _qeString channel = {name, 1};
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &channel);
  }
  _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
  qeReleaseObject(engine, formatBuilder);
  const QeInkStrokeBuilderParameters builderParameters{format};
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  for (int s = 0; s < 1000; ++s) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters);
    for (int i = 0; i < 200; ++i)
      builders->addSampleXYFT(engine, builder, 0.25f * static_cast<float>(i), static_cast<float>(s), 0.5f,
                              1000000000 + 10000 * (200 * int64_t{s} + i));
    _qeReference* stroke = builders->createStroke(engine, builder);
    qeReleaseObject(engine, builder);
    if (!stroke || !inks->addStroke(engine, ink, stroke)) state.SkipWithError("addStroke failed");
    qeReleaseObject(engine, stroke);
  }
  // A memory-backed folder when there is one: the codecs' own work, not the disk's, is measured.
  char shm[] = "/dev/shm/ink_codecs_benchmark_XXXXXX", tmp[] = "/tmp/ink_codecs_benchmark_XXXXXX";
  const char* folder = mkdtemp(shm) ? shm : mkdtemp(tmp);
  if (!folder) {
    state.SkipWithError("no folder");
    return;
  }
  const std::string file = std::string(folder) + "/ink.bink";
  const _qeString path = text(file.c_str()), type = text(mediaType);
  for (auto _ : state) {
    if (!media->store(engine, manager, ink, nullptr, &path, &type, nullptr)) state.SkipWithError("store failed");
    _qeReference* back = media->load(engine, manager, nullptr, &path, &type, nullptr);
    if (!back) state.SkipWithError("load failed");
    qeReleaseObject(engine, back);
  }
  struct stat info{};
  stat(file.c_str(), &info);
  state.counters["bytes"] = static_cast<double>(info.st_size);
  unlink(file.c_str());
  rmdir(folder);
  qeReleaseObject(engine, ink);
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, manager);
  qeDestroyEngine(engine);
}

void binary(benchmark::State& state) { writeAndRead(state, "application/vnd.velinor.bink"); }
void compact(benchmark::State& state) { writeAndRead(state, "application/vnd.velinor.bink;encoding=z"); }
void json(benchmark::State& state) { writeAndRead(state, "application/vnd.velinor.razuvor"); }
BENCHMARK(binary)->Unit(benchmark::kMillisecond);
BENCHMARK(compact)->Unit(benchmark::kMillisecond);
BENCHMARK(json)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
