// Adding strokes to one layer one by one, each of 50 samples and each extending the layer's run: the time per
// stroke, first and last thousand apart (a run that grows must not make each addition slower by much); then a
// layout iterator over them, each item made and measured. A program to run by hand, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_document.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ids.h"
#include "qe/ink.h"
#include "qe/module.h"

namespace {

QeModuleContext* gContext = nullptr;

}  // namespace

int main() {
  docbench::Page opened;
  if (!docbench::openPage("qe-layout-bench-", &opened)) return 1;
  _qeReference* engine = opened.engine;
  gContext = opened.context;
  const QeServiceDirectory* s = qeServices(gContext);
  docbench::PageLayout opening;
  if (!docbench::openLayout(opened, &opening)) return 1;
  _qeReference* layoutRef = opening.reference;
  void* page = opening.page;
  QeDomNode* layout = opening.layout;
  void* tree = opening.tree;

  const auto* methods = static_cast<const QeLayoutMethods*>(s->types->getFunctionTable(gContext, QE_LayoutBase));
  if (!methods || !methods->addLayer(gContext, page, layout, "L", -1)) return 1;
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  const auto* formats =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString c{channel, 1};
    if (!formats->addChannel(engine, formatBuilder, nullptr, &c)) return 1;
  }
  _qeReference* format = formats->createStrokeFormat(engine, formatBuilder);
  const QeInkStrokeBuilderParameters builderBlock{format};
  constexpr int kStrokes = 10000, kSamples = 50, kSlice = 1000;
  double sliceMs[kStrokes / kSlice] = {};
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kStrokes; ++k) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderBlock, sizeof builderBlock);
    for (int i = 0; i < kSamples; ++i)
      builders->addSampleXY(engine, builder, static_cast<float>(k % 100 * 10 + i % 10), static_cast<float>(k / 100 * 10));
    _qeReference* stroke = builders->createStroke(engine, builder);
    const auto t0 = std::chrono::steady_clock::now();
    void* selection = methods->addStroke(gContext, page, layout, "L", s->references->resolveReference(gContext, stroke),
                                         nullptr, nullptr);
    sliceMs[k / kSlice] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!selection) {
      std::fprintf(stderr, "stroke %d was refused (error 0x%x)\n", k, static_cast<unsigned>(qeGetError(engine)));
      return 1;
    }
    s->holds->releaseObject(gContext, selection);
    qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, builder);
  }
  const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const int runs = s->dom->forEachMatch(gContext, tree, layout, nullptr, nullptr, "./layers/layer/strokes");
  std::printf("%d strokes of %d samples added in %.1f ms (%.1f us each, samples included); runs: %d\n", kStrokes,
              kSamples, total, total * 1000.0 / kStrokes, runs);
  for (int b = 0; b < kStrokes / kSlice; ++b)
    std::printf("  strokes %5d-%5d: %.1f us per addition\n", b * kSlice, (b + 1) * kSlice - 1, sliceMs[b] * 1000.0 / kSlice);

  // Then one walk over them in drawing order: each item made, measured and let go.
  const QePageSelectionPageParameters selectionBlock = {page, nullptr};
  void* selection = s->holds->retainObject(
      gContext, s->types->createObjectWithParams(gContext, QE_PageSelection, &selectionBlock, sizeof selectionBlock));
  const auto* select = static_cast<const QeInkSelectionImpl*>(s->objects->queryInterface(gContext, selection, QE_ISelection));
  if (!selection || !select->selectAll(gContext, selection)) return 1;
  const auto w0 = std::chrono::steady_clock::now();
  const QeLayoutIteratorParameters walkBlock = {selection, {0, 0, 0}};
  void* walker = s->holds->retainObject(
      gContext, s->types->createObjectWithParams(gContext, QE_LayoutIterator, &walkBlock, sizeof walkBlock));
  const auto* walk = walker ? static_cast<const QeLayoutIteratorImpl*>(
                                  s->objects->queryInterface(gContext, walker, QE_ILayoutIterator))
                            : nullptr;
  if (!walk) return 1;
  int items = 0;
  QeExtent all = {3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  while (!walk->isAtEnd(gContext, walker)) {
    void* item = walk->getItem(gContext, walker);
    const auto* extent =
        item ? static_cast<const QeExtentProviderImpl*>(s->objects->queryInterface(gContext, item, QE_IExtentProvider))
             : nullptr;
    if (!extent || !extent->getExtent(gContext, item, &all)) return 1;
    s->types->discardObject(gContext, item);
    ++items;
    if (!walk->next(gContext, walker)) return 1;
  }
  const double walked = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
  std::printf("layout iterator: %d items made and measured in %.1f ms (%.2f us each); extent x %.0f..%.0f\n", items,
              walked, walked * 1000.0 / (items ? items : 1), all.xmin, all.xmax);
  s->holds->releaseObject(gContext, walker);
  s->holds->releaseObject(gContext, selection);
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, formatBuilder);
  qeReleaseObject(engine, layoutRef);
  docbench::closePage(&opened);
  return 0;
}
