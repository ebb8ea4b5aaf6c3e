// A style iterator over 10,000 strokes carrying 100 class tags and 100 inline-style tags, resolving every run:
// the tags are in place once, each iteration makes a new iterator (the index is rebuilt first) and walks it.
// And a UNIPEN write and read of 1000 strokes of 200 samples (X, Y, T) through the media manager.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "qe/fs.h"
#include "qe/ink.h"
#include "qe/json.h"
#include "qe/module.h"

namespace {

_qeString text(const std::string& s) { return {s.data(), static_cast<int32_t>(s.size())}; }

struct StyledInk {
  _qeReference* engine = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* manager = nullptr;
  const QeIStyleManagerApi* styles = nullptr;
  const QeIStyleIteratorApi* runs = nullptr;
};

StyledInk& styledInk(benchmark::State& state) {
  static StyledInk made = [&] {
    StyledInk s;
    QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
    s.engine = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!s.engine) return s;
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(s.engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(s.engine, QE_ZOreStrokeBuilder));
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(s.engine, QE_ZOrePriv));
    const auto* json = static_cast<const QeIJson*>(qeGetInterface(s.engine, QE_IJson));
    s.styles = static_cast<const QeIStyleManagerApi*>(qeGetInterface(s.engine, QE_IStyleManager));
    s.runs = static_cast<const QeIStyleIteratorApi*>(qeGetInterface(s.engine, QE_IStyleIterator));
    _qeReference* formatBuilder = qeCreateObject(s.engine, QE_InkStrokeFormatBuilder);
    for (const char* name : {"X", "Y"}) {
      const _qeString channel = {name, 1};
      formatBuilders->addChannel(s.engine, formatBuilder, nullptr, &channel);
    }
    _qeReference* format = formatBuilders->createStrokeFormat(s.engine, formatBuilder);
    qeReleaseObject(s.engine, formatBuilder);
    const QeInkStrokeBuilderParameters block{format};
    s.ink = qeCreateObject(s.engine, QE_Ink);
    for (int k = 0; k < 10000; ++k) {
      _qeReference* builder = qeCreateObjectEx(s.engine, QE_InkStrokeBuilder, &block, sizeof block);
      for (int i = 0; i < 8; ++i) builders->addSampleXY(s.engine, builder, float(i), float(k));
      _qeReference* stroke = builders->createStroke(s.engine, builder);
      inks->addStroke(s.engine, s.ink, stroke);
      qeReleaseObject(s.engine, stroke);
      qeReleaseObject(s.engine, builder);
    }
    qeReleaseObject(s.engine, format);
    std::string sheet = "stroke { color: #000000FF }";
    for (int c = 0; c < 10; ++c) sheet += " .k" + std::to_string(c) + " { -velinor-pen-width: " + std::to_string(c + 1) + " }";
    s.manager = qeCreateObject(s.engine, QE_StyleManager);
    const _qeString sheetText = text(sheet);
    s.styles->loadStyleSheetFromString(s.engine, s.manager, nullptr, &sheetText, 0);
    // 200 tags of 100 strokes each, spread over the ink.
    for (int t = 0; t < 200; ++t) {
      const int first = (t * 50) % 9900;
      const std::string range = "[" + std::to_string(first) + ":0," + std::to_string(first + 99) + ":7]";
      const _qeString rangeText = text(range);
      const auto* selections = static_cast<const QeZOreSelectionApi*>(qeGetInterface(s.engine, QE_ZOreSelection));
      const QeInkSelectionParameters selectionBlock{s.ink};
      _qeReference* selection = qeCreateObjectEx(s.engine, QE_InkSelection, &selectionBlock, sizeof selectionBlock);
      selections->parse(s.engine, selection, nullptr, &rangeText, 0);
      if (t % 2 == 0) {
        const std::string name = "k" + std::to_string(t % 10);
        const _qeString nameText = text(name);
        inks->addTagWithCategory(s.engine, s.ink, nullptr, &nameText, selection, nullptr, QE_TAG_STYLE);
      } else {
        const std::string style = "color: #" + std::string(6, char('0' + t % 10)) + "FF";
        const _qeString styleText = text(style);
        _qeReference* data = json->createString(s.engine, nullptr, &styleText);
        const _qeString styleName = text(".STYLE");
        inks->addTagWithCategory(s.engine, s.ink, nullptr, &styleName, selection, data, QE_TAG_STYLE);
        qeReleaseObject(s.engine, data);
      }
      qeReleaseObject(s.engine, selection);
    }
    s.styles->setInk(s.engine, s.manager, s.ink);
    return s;
  }();
  if (!made.engine) state.SkipWithError("no engine");
  return made;
}

void styleRuns(benchmark::State& state) {
  StyledInk& s = styledInk(state);
  int64_t runs = 0;
  for (auto _ : state) {
    // Marks the manager dirty, so that the iterator rebuilds the index as after a change of the ink.
    s.styles->ignoreOverrideStyle(s.engine, s.manager, false);
    const _qeString none = text("");
    s.styles->loadStyleSheetFromString(s.engine, s.manager, nullptr, &none, 0);
    _qeReference* it = s.styles->getIterator(s.engine, s.manager, nullptr);
    if (!it) {
      state.SkipWithError("no iterator");
      break;
    }
    QeInkStyle style{};
    runs = 0;
    for (; s.runs->isAtEnd(s.engine, it) == 0; s.runs->next(s.engine, it)) {
      s.runs->getStrokeStyle(s.engine, it, &style);
      ++runs;
    }
    benchmark::DoNotOptimize(style);
    qeReleaseObject(s.engine, it);
  }
  state.counters["runs"] = double(runs);
}

void unipen(benchmark::State& state) {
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
  for (const char* name : {"X", "Y", "T"}) {
    const _qeString channel = {name, 1};
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &channel);
  }
  const _qeString t = {"T", 1}, ms = {"ms", 2};
  formatBuilders->setChannelUnit(engine, formatBuilder, nullptr, &t, &ms);
  _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
  qeReleaseObject(engine, formatBuilder);
  const QeInkStrokeBuilderParameters block{format};
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  for (int s = 0; s < 1000; ++s) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block);
    for (int i = 0; i < 200; ++i)
      builders->addSampleXYT(engine, builder, 0.25f * float(i), float(s), 1000000000 + 10000 * (200 * int64_t{s} + i));
    _qeReference* stroke = builders->createStroke(engine, builder);
    if (!stroke || !inks->addStroke(engine, ink, stroke)) state.SkipWithError("addStroke failed");
    qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, builder);
  }
  char folder[] = "/tmp/ink_unipen_benchmark_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no folder");
    return;
  }
  const std::string file = std::string(folder) + "/ink.unp";
  const _qeString path = text(file);
  for (auto _ : state) {
    if (!media->store(engine, manager, ink, nullptr, &path, nullptr, nullptr)) state.SkipWithError("store failed");
    _qeReference* back = media->load(engine, manager, nullptr, &path, nullptr, nullptr);
    if (!back) state.SkipWithError("load failed");
    qeReleaseObject(engine, back);
  }
  struct stat status {};
  stat(file.c_str(), &status);
  state.counters["bytes"] = double(status.st_size);
  unlink(file.c_str());
  rmdir(folder);
  qeReleaseObject(engine, ink);
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, manager);
  qeDestroyEngine(engine);
}

}  // namespace

BENCHMARK(styleRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(unipen)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
