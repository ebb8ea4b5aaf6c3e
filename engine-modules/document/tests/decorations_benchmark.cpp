// The decoration rebuild of a page: 1,000 underlined typeset words, 1,000 strokes of 20 samples and 10 fill
// areas, each bounded by 10 pieces of one stroke of 100 samples. Times a full rebuild (invalidate, then a query) and the growth of a
// redraw region by the decorations. A program to run by hand, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_document.h"
#include "qe/document.h"
#include "qe/ids.h"
#include "qe/ink.h"
#include "qe/json.h"
#include "qe/module.h"

namespace {

QeModuleContext* gContext = nullptr;

_qeString text(const char* s) { return {s, static_cast<int32_t>(std::strlen(s))}; }

}  // namespace

int main() {
  docbench::Page opened;
  if (!docbench::openPage("qe-decoration-bench-", &opened)) return 1;
  _qeReference* engine = opened.engine;
  gContext = opened.context;
  const QeServiceDirectory* s = qeServices(gContext);
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* pageRef = opened.page;
  _qeReference* ink = pageRef ? pages->getInk2(engine, pageRef) : nullptr;
  if (!ink) return 1;
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    formats->addChannel(engine, formatBuilder, nullptr, &name);
  }
  _qeReference* format = formats->createStrokeFormat(engine, formatBuilder);
  const QeInkStrokeBuilderParameters builderBlock{format};
  uint32_t strokes = 0;
  auto addStroke = [&](float x, float y, int samples) {
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderBlock, sizeof builderBlock);
    for (int k = 0; k < samples; ++k) builders->addSampleXY(engine, builder, x + 0.5f * k, y + (k % 3));
    _qeReference* made = builders->createStroke(engine, builder);
    inks->addStroke(engine, ink, made);
    qeReleaseObject(engine, made);
    qeReleaseObject(engine, builder);
    return strokes++;
  };
  void* inkObject = s->references->resolveReference(gContext, ink);
  auto segmentOf = [&](uint32_t stroke, uint16_t first, uint16_t last) {
    const InkSegment part = {{QE_INK_START_INCLUSIVE, 0, first, stroke}, {QE_INK_END_INCLUSIVE, 0, last, stroke}};
    const QeInkSegmentParameters p = {inkObject, &part, 1, 0};
    return qeCreateObjectEx(engine, QE_InkSegment, &p, sizeof p);
  };
  for (int w = 0; w < 1000; ++w) addStroke(10.0f * (w % 40), 12.0f * (w / 40), 20);
  const _qeString segmentName = text("DECORATION_FILL_SEGMENT"), areaName = text("DECORATION_FILL_AREA");
  for (int a = 0; a < 10; ++a) {
    const uint32_t boundary = addStroke(50.0f * a, 400.0f, 100);
    std::string data = "{\"segments\":[";
    for (int p = 0; p < 10; ++p) {
      _qeReference* piece = segmentOf(boundary, static_cast<uint16_t>(10 * p), static_cast<uint16_t>(10 * p + 9));
      const int64_t id = inks->addTag(engine, ink, nullptr, &segmentName, piece, nullptr);
      qeReleaseObject(engine, piece);
      data += std::string(p ? "," : "") + "{\"reversed\":" + (p % 2 ? "true" : "false") + ",\"tag\":" +
              std::to_string(id) + "}";
    }
    data += "]}";
    void* value = s->holds->retainObject(gContext, s->json->parseValue(gContext, data.c_str(), -1));
    _qeReference* dataRef = s->references->newReference(gContext, value, 0);
    s->holds->releaseObject(gContext, value);
    _qeReference* whole = segmentOf(boundary, 0, 99);
    inks->addTag(engine, ink, nullptr, &areaName, whole, dataRef);
    qeReleaseObject(engine, whole);
    qeReleaseObject(engine, dataRef);
  }
  // 1,000 typeset words of four glyphs, a space glyph after each, 20 words a line; the words' glyphs are
  // underlined through the page's style sheet.
  std::vector<InkSegment> words;
  for (int w = 0; w < 1000; ++w)
    for (int k = 0; k < 5; ++k) {
      const char* label = k < 4 ? "w" : " ";
      const QeGlyphAlternate alternate{label, 1, 1.0f};
      QeGlyphStoredParameters block{};
      block.alternateCount = 1;
      block.alternates = &alternate;
      block.parallelogram = {50.0f * float(w % 20) + 10.0f * float(k), 500.0f + 15.0f * float(w / 20), 8, 0, 0, 10};
      _qeReference* glyph = qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block);
      inks->addStroke(engine, ink, glyph);
      qeReleaseObject(engine, glyph);
      if (k == 0) words.push_back({{QE_INK_START_INCLUSIVE, 0, 0, strokes}, {}});
      if (k == 3) words.back().to = {QE_INK_END_INCLUSIVE, 0, 3, strokes};
      ++strokes;
    }
  void* page = s->references->resolveReference(gContext, pageRef);
  // Word 40 of the page's table: its decoration geometry; word 38 its style manager.
  const void* const* pageWords = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(page)->methods);
  void* manager = reinterpret_cast<void* (*)(QeModuleContext*, void*)>(const_cast<void*>(pageWords[38]))(gContext, page);
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  const char sheet[] = ".U { -velinor-text-decoration-style: underlined; font-size: 10; line-height: 1 }";
  styles->loadStyleSheetFromBuffer(gContext, manager, sheet, sizeof sheet - 1, 1);
  const QeInkSegmentParameters wordsBlock = {inkObject, words.data(), static_cast<uint32_t>(words.size()), 0};
  _qeReference* underlined = qeCreateObjectEx(engine, QE_InkSegment, &wordsBlock, sizeof wordsBlock);
  styles->addStyleClasses(gContext, manager, "U", s->references->resolveReference(gContext, underlined));
  qeReleaseObject(engine, underlined);
  auto geometryOf = reinterpret_cast<void* (*)(QeModuleContext*, void*)>(const_cast<void*>(pageWords[40]));
  void* geometry = geometryOf(gContext, page);
  const auto* g = static_cast<const QeDecorationGeometryMethods*>(static_cast<const QeObjectHeader*>(geometry)->methods);

  using Clock = std::chrono::steady_clock;
  constexpr int kRuns = 50;
  const auto start = Clock::now();
  int32_t count = 0;
  for (int r = 0; r < kRuns; ++r) {
    g->invalidate(gContext, geometry);
    count = g->getCount(gContext, geometry);
  }
  const double rebuild = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRuns;
  const auto growStart = Clock::now();
  constexpr int kRegions = 10000;
  for (int r = 0; r < kRegions; ++r) {
    QeExtent region = {static_cast<float>(r % 500), 395, static_cast<float>(r % 500) + 5, 405};
    g->expandRegion(gContext, geometry, &region);
  }
  const double grow = std::chrono::duration<double, std::micro>(Clock::now() - growStart).count() / kRegions;
  std::printf("decoration rebuild, 1000 underlined typeset words + 1000 strokes + 10 fill areas (%d entries): %.1f us\n",
              count, rebuild);
  std::printf("redraw region growth: %.2f us per region\n", grow);
  qeReleaseObject(engine, format);
  qeReleaseObject(engine, formatBuilder);
  qeReleaseObject(engine, ink);
  docbench::closePage(&opened);
  return count == 1010 ? 0 : 2;
}
