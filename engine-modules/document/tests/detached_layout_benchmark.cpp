// Timing of two copies made for a drag: a detached layout of 10,000 strokes (20 samples each) in 100
// "strokes" elements of one layer, all selected; and the underlines of 1,000 handwritten words, one word a
// line, built from a text fixture. A program to run by hand, not a test.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_document.h"
#include "layout/decoration_text.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"

namespace {

_qeString text(const char* s) { return {s, static_cast<int32_t>(std::strlen(s))}; }

// One handwritten word of five characters per line.
struct Words {
  static bool character(QeModuleContext*, void*, int32_t index, doc::layout::TextCharacterRecord* out,
                        doc::layout::TextBaselineRecord* baseline) {
    const int32_t line = index / 5;
    const float x = 10.0f * float(index % 5 + 1), y = 20.0f * float(line);
    *out = {line, {{x, y}, {x + 8, y}, {x + 8, y + 10}, {x, y + 10}}, 0};
    if (baseline) *baseline = {x, y + 10, x + 8, y + 10, 0.5f, 0.25f};
    return true;
  }
  static bool line(QeModuleContext*, void*, int32_t index, doc::layout::TextLineRecord* out) {
    *out = {5 * index, 5 * index + 5, 10.0f};
    return true;
  }
  static bool fieldSize(QeModuleContext*, void*, int32_t, float* out) {
    *out = 10.0f;
    return true;
  }
};

}  // namespace

int main() {
  docbench::Page opened;
  if (!docbench::openPage("qe-detached-bench-", &opened)) return 1;
  _qeReference* engine = opened.engine;
  QeModuleContext* context = opened.context;
  const QeServiceDirectory* s = qeServices(context);
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* ink = pages->getInk2(engine, opened.page);
  _qeReference* layoutRef = pages->getLayout2(engine, opened.page);
  if (!ink || !layoutRef) return 1;
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    formats->addChannel(engine, formatBuilder, nullptr, &name);
  }
  _qeReference* format = formats->createStrokeFormat(engine, formatBuilder);
  const QeInkStrokeBuilderParameters builderBlock{format};
  constexpr int kElements = 100, kPerElement = 100;
  for (int k = 0; k < kElements * kPerElement; ++k) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderBlock, sizeof builderBlock);
    const float x = 5.0f * float(k % 100), y = 30.0f * float(k / 100);
    for (int p = 0; p < 20; ++p) builders->addSampleXY(engine, builder, x + 0.2f * p, y + float(p % 4));
    _qeReference* made = builders->createStroke(engine, builder);
    inks->addStroke(engine, ink, made);
    qeReleaseObject(engine, made);
    qeReleaseObject(engine, builder);
  }
  void* inkObject = s->references->resolveReference(context, ink);
  void* page = s->references->resolveReference(context, opened.page);
  QeDomNode* layout = s->dom->nodeOfObject(context, s->references->resolveReference(context, layoutRef));
  void* tree = s->dom->ownerTree(context, layout);
  void* history = s->history->historyOf(context, page);
  const _qeString tagName = text("LAYOUT_STROKES");
  s->history->beginTransaction(context, history);
  QeDomNode* layers = s->dom->getOrCreateChild(context, layout, "layers", 1);
  QeDomNode* layer = s->dom->createElement(context, tree, "layer");
  s->dom->appendChild(context, layers, layer);
  for (int e = 0; e < kElements; ++e) {
    const uint32_t first = static_cast<uint32_t>(e * kPerElement), last = first + kPerElement - 1;
    const InkSegment part = {{QE_INK_START_INCLUSIVE, 0, 0, first}, {QE_INK_END_INCLUSIVE, 0, 19, last}};
    const QeInkSegmentParameters block = {inkObject, &part, 1, 0};
    _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
    const int64_t tag = inks->addTag(engine, ink, nullptr, &tagName, segment, nullptr);
    qeReleaseObject(engine, segment);
    QeDomNode* strokes = s->dom->createElement(context, tree, "strokes");
    s->dom->setInt64Attribute(context, strokes, "tag", tag);
    s->dom->appendChild(context, layer, strokes);
  }
  s->history->commitTransaction(context, history, 0, 0);
  const QePageSelectionHandleParameters made{opened.page};
  _qeReference* selection = qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made);
  const auto* selections = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  if (!selection || !selections->selectAll(engine, selection)) return 1;

  using Clock = std::chrono::steady_clock;
  constexpr int kRuns = 5;
  const auto* detached = static_cast<const QeIDetachedLayout*>(qeGetInterface(engine, QE_IDetachedLayout));
  int32_t items = 0;
  const auto start = Clock::now();
  for (int r = 0; r < kRuns; ++r) {
    const QeDetachedLayoutParameters block{selection, 0, 1, 0, 0};
    _qeReference* copy = qeCreateObjectEx(engine, QE_DetachedLayout, &block, sizeof block);
    items = copy ? detached->getItemCount(engine, copy) : -1;
    qeReleaseObject(engine, copy);
  }
  const double copyTime = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRuns;

  // 1,000 underlined words, each on its own line.
  const doc::layout::TextSource source{nullptr, Words::character, Words::line, Words::fieldSize};
  const InkSegment part = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 19, 0}};
  const QeInkSegmentParameters segmentBlock = {inkObject, &part, 1, 0};
  void* segment = s->holds->retainObject(
      context, s->types->createObjectWithParams(context, QE_InkSegment, &segmentBlock, sizeof segmentBlock));
  doc::layout::ReferenceSizeCache cache{};
  doc::layout::DecorationEntry* entries = nullptr;
  uint32_t count = 0, capacity = 0;
  QeInkStyle style{};
  const doc::layout::TextDecorationRun run{&source, 0, 5000, 1, segment, style, QE_DECORATION_UNDERLINED, &cache};
  const auto wordsStart = Clock::now();
  const bool built = doc::layout::buildLineDecorations(context, run, {&entries, &count, &capacity});
  const double wordsTime = std::chrono::duration<double, std::milli>(Clock::now() - wordsStart).count();
  for (uint32_t k = 0; k < count; ++k) {
    s->memory->freeMemory(context, entries[k].points);
    s->holds->releaseObject(context, entries[k].selection);
  }
  s->memory->freeMemory(context, entries);
  s->holds->releaseObject(context, segment);

  std::printf("detached layout of %d strokes in %d strokes elements (%d items): %.1f ms\n", kElements * kPerElement,
              kElements, items, copyTime);
  std::printf("underlines of 1000 handwritten words (%u entries): %.1f ms\n", count, wordsTime);
  qeReleaseObject(engine, selection);
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, formatBuilder);
  qeReleaseObject(engine, layoutRef);
  qeReleaseObject(engine, ink);
  docbench::closePage(&opened);
  return items == kElements * kPerElement && built && count == 1000 ? 0 : 2;
}
