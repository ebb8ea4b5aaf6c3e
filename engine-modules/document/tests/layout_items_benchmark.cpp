// An item-iterator walk over one layer, reading every item's record and extent: the time per walk and per
// element. Two layers: 10,000 objects, each under one of 100 transforms; and 100 runs of 99 strokes (10
// samples each, one tag per run) with 100 transformed objects. A program to run by hand, not a test.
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
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* pageRef = opened.page;
  _qeReference* layoutRef = opening.reference;
  void* page = opening.page;
  QeDomNode* layout = opening.layout;
  void* tree = opening.tree;

  // The layer, built apart and stored in one modification.
  QeDomNode* layers = s->dom->createElement(gContext, tree, "layers");
  QeDomNode* layer = s->dom->createElement(gContext, tree, "layer");
  s->dom->setTextAttribute(gContext, layer, "id", "L");
  s->dom->appendChild(gContext, layers, layer);
  QeDomNode* transforms = s->dom->createElement(gContext, tree, "transforms");
  char id[32];
  for (int t = 0; t < 100; ++t) {
    QeDomNode* transform = s->dom->createElement(gContext, tree, "transform");
    std::snprintf(id, sizeof id, "tr%d", t);
    s->dom->setTextAttribute(gContext, transform, "id", id);
    s->dom->setDoubleAttribute(gContext, transform, "a", 0.5 + t * 0.01);
    s->dom->setDoubleAttribute(gContext, transform, "b", 0.25);
    s->dom->setDoubleAttribute(gContext, transform, "c", t);
    s->dom->appendChild(gContext, transforms, transform);
  }
  for (int k = 0; k < 10000; ++k) {
    QeDomNode* object = s->dom->createElement(gContext, tree, "object");
    std::snprintf(id, sizeof id, "objects/%d.png", k);
    s->dom->setTextAttribute(gContext, object, "url", id);
    s->dom->setFloatAttribute(gContext, object, "x", static_cast<float>(k % 100));
    s->dom->setFloatAttribute(gContext, object, "y", static_cast<float>(k / 100));
    s->dom->setFloatAttribute(gContext, object, "width", 10);
    s->dom->setFloatAttribute(gContext, object, "height", 5);
    std::snprintf(id, sizeof id, "tr%d", k % 100);
    s->dom->setTextAttribute(gContext, object, "transform", id);
    s->dom->appendChild(gContext, layer, object);
  }
  void* history = s->history->historyOf(gContext, page);
  s->history->beginTransaction(gContext, history);
  s->dom->appendChild(gContext, layout, transforms);
  s->dom->appendChild(gContext, layout, layers);
  s->history->commitTransaction(gContext, history, 0, 0);

  const auto* walker = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  auto measure = [&](const char* what, QeDomNode* walked, long weight) {
    const int runs = 20;
    long elements = 0;
    double total = 0;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const QeLayoutItemIteratorParameters iteratorBlock{page, layout, walked, 0, {0, 0}};
      void* object = s->types->createObjectWithParams(gContext, QE_LayoutItemIterator, &iteratorBlock,
                                                      static_cast<int32_t>(sizeof iteratorBlock));
      _qeReference* it = object ? s->references->newReference(gContext, object, 0) : nullptr;
      if (!it) return false;
      while (walker->isAtEnd(engine, it) == 0) {
        QeLayoutItemData data;
        QeExtent e;
        if (!walker->getData(engine, it, &data) || !extents->getExtent(engine, it, &e)) return false;
        ++elements;
        walker->next(engine, it);
      }
      qeReleaseObject(engine, it);
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("%s: %d walks of %ld elements: %.2f ms per walk, %.2f us per element, %.3f us per item of %ld\n",
                what, runs, elements / runs, total / runs * 1e3, total / static_cast<double>(elements) * 1e6,
                total / runs / static_cast<double>(weight) * 1e6, weight);
    return true;
  };
  if (!measure("10,000 transformed objects", layer, 10000)) return 2;

  // The mix: 100 runs of 99 strokes and 100 transformed objects, in a second layer.
  _qeReference* inkRef = pages->getInk2(engine, pageRef);
  const auto* formats =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y"}) {
    const _qeString c{channel, 1};
    formats->addChannel(engine, formatBuilder, nullptr, &c);
  }
  _qeReference* format = formats->createStrokeFormat(engine, formatBuilder);
  const auto setup = std::chrono::steady_clock::now();
  QeDomNode* mixed = s->dom->createElement(gContext, tree, "layer");
  s->dom->setTextAttribute(gContext, mixed, "id", "M");
  void* ink = s->references->resolveReference(gContext, inkRef);
  const _qeString tagName{"LAYOUT_STROKES", 14};
  for (int r = 0; r < 100; ++r) {
    for (int k = 0; k < 99; ++k) {
      const QeInkStrokeBuilderParameters builderBlock{format};
      _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderBlock, sizeof builderBlock);
      for (int p = 0; p < 10; ++p) builders->addSampleXY(engine, builder, 3.0f * k + p, 5.0f * r + 0.3f * p);
      _qeReference* stroke = builders->createStroke(engine, builder);
      if (!stroke || !inks->addStroke(engine, inkRef, stroke)) return 3;
      qeReleaseObject(engine, stroke);
      qeReleaseObject(engine, builder);
    }
    const uint32_t first = static_cast<uint32_t>(r * 99), last = first + 98;
    const InkSegment run = {{QE_INK_START_INCLUSIVE, 0, 0, first}, {QE_INK_END_INCLUSIVE, 0, 9, last}};
    const QeInkSegmentParameters segmentBlock = {ink, &run, 1, 0};
    _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock);
    const int64_t tag = segment ? inks->addTag(engine, inkRef, nullptr, &tagName, segment, nullptr) : -1;
    if (tag < 0) return 4;
    qeReleaseObject(engine, segment);
    QeDomNode* strokes = s->dom->createElement(gContext, tree, "strokes");
    s->dom->setInt64Attribute(gContext, strokes, "tag", tag);
    s->dom->appendChild(gContext, mixed, strokes);
    QeDomNode* object = s->dom->createElement(gContext, tree, "object");
    s->dom->setTextAttribute(gContext, object, "url", "objects/m.png");
    s->dom->setFloatAttribute(gContext, object, "x", 1);
    s->dom->setFloatAttribute(gContext, object, "y", 2);
    s->dom->setFloatAttribute(gContext, object, "width", 10);
    s->dom->setFloatAttribute(gContext, object, "height", 5);
    std::snprintf(id, sizeof id, "tr%d", r);
    s->dom->setTextAttribute(gContext, object, "transform", id);
    s->dom->appendChild(gContext, mixed, object);
  }
  s->history->beginTransaction(gContext, history);
  s->dom->appendChild(gContext, layers, mixed);
  s->history->commitTransaction(gContext, history, 0, 0);
  std::printf("(setup of 9,900 strokes and 100 tags: %.1f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - setup).count());
  if (!measure("100 runs of 99 strokes + 100 transformed objects", mixed, 10000)) return 5;
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, formatBuilder);
  qeReleaseObject(engine, inkRef);
  qeReleaseObject(engine, layoutRef);
  docbench::closePage(&opened);
  return 0;
}
