// Time per recognition of a handwritten row of 30 symbols ("12+3" repeated) through the real core: a
// grammar of digits, signs and horizontal pairs, a knowledge with one prototype per label. A program to run
// by hand, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qe/input.h"
#include "qe/math.h"

namespace {

struct Point {
  float x, y;
};
using Stroke = std::vector<Point>;

Stroke line(float x0, float y0, float x1, float y1, int n = 8) {
  Stroke s;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    s.push_back({x0 + t * (x1 - x0), y0 + t * (y1 - y0)});
  }
  return s;
}
Stroke join(std::initializer_list<Stroke> parts) {
  Stroke s;
  for (const Stroke& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

struct Writer {
  std::vector<unsigned char> b;
  Writer& u8(unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Writer& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  Writer& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
};

_qeString text(const char* s) { return {s, static_cast<int32_t>(std::strlen(s))}; }

}  // namespace

int main() {
  const Stroke one = line(5, 0, 5, 10), two = join({line(0, 0, 10, 0), line(10, 0, 0, 10), line(0, 10, 10, 10)});
  const Stroke three = join({line(0, 0, 10, 0), line(10, 0, 0, 5), line(0, 5, 10, 10)});
  const Stroke bar = line(0, 5, 10, 5), stem = line(5, 0, 5, 10);
  const std::vector<std::pair<std::string, Stroke>> prototypes = {
      {"1", one}, {"2", two}, {"3", three}, {"+", join({bar, stem})}};

  Writer body;
  body.u32(static_cast<uint32_t>(prototypes.size()));
  for (const auto& p : prototypes) {
    body.u32(static_cast<uint32_t>(p.first.size()));
    for (char c : p.first) body.u8(static_cast<unsigned char>(c));
    body.u8(0).u8(0xFF).u32(0);
  }
  body.u32(1).f32(1.0f).u32(1).f32(0.0f).f32(1.0f).u32(0xFFFFFFFF).u8(2);
  body.u32(static_cast<uint32_t>(prototypes.size()));
  for (size_t i = 0; i < prototypes.size(); ++i) {
    body.u32(static_cast<uint32_t>(i)).u32(static_cast<uint32_t>(prototypes[i].second.size()));
    for (const Point& p : prototypes[i].second) body.f32(p.x).f32(p.y);
  }
  body.u32(0);  // no components
  body.u8(0);
  static const int kLater[] = {2, 4, 5, 11, 14, 17, 18, 19, 24, 25, 30, 40, 44, 54, 59, 60, 61, 62, 64, 66, 91, 94};
  for (int w = 0; w <= 116; ++w) {
    bool later = false;
    for (int l : kLater) later = later || l == w;
    if (!later) body.f32(w <= 2 ? 1.0f : w <= 4 ? 0.5f : 0.0f);
  }
  Writer file;
  file.u8('Q').u8('E').u8('S').u8('O').u32(1).u32(QE_MathAlphabetKnowledge).u32(256).u32(
      static_cast<uint32_t>(body.b.size()));
  file.b.insert(file.b.end(), body.b.begin(), body.b.end());
  const std::string path = "/tmp/math_recognition_benchmark.qeo";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(file.b.data(), 1, file.b.size(), f) != file.b.size()) return 1;
  std::fclose(f);

  QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) return 1;
  const _qeString filePath = text(path.c_str());
  _qeReference* knowledge = qeLoadObjectFromFile(engine, nullptr, &filePath, nullptr);
  std::remove(path.c_str());
  if (!knowledge) {
    std::fprintf(stderr, "knowledge: %s\n", qeGetErrorMessage(engine));
    return 1;
  }
  const auto* g = static_cast<const QeIMathGrammar*>(qeGetInterface(engine, QE_IMathGrammar));
  const auto* attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
  const auto* recognizers = static_cast<const QeIMathRecognizer*>(qeGetInterface(engine, QE_IMathRecognizer));
  const auto* documents = static_cast<const QeIMathDocument*>(qeGetInterface(engine, QE_IMathDocument));
  _qeReference* grammar = qeCreateObject(engine, QE_MathGrammar);
  const _qeString dn = text("digit"), dl = text("1 2 3"), sn = text("sign"), sl = text("+"), en = text("expression");
  const int32_t digit = g->createTerminalSymbol(engine, grammar, nullptr, &dn, &dl);
  const int32_t sign = g->createTerminalSymbol(engine, grammar, nullptr, &sn, &sl);
  const int32_t e = g->createNonTerminalSymbol(engine, grammar, nullptr, &en);
  g->addIdentityRule(engine, grammar, e, digit);
  g->addIdentityRule(engine, grammar, e, sign);
  g->addHorizontalPairRule(engine, grammar, e, e, e);
  g->setStartSymbol(engine, grammar, e);
  _qeReference* recognizer = qeCreateObject(engine, QE_MathRecognizer);
  if (!attach->attach(engine, recognizer, knowledge) || !attach->attach(engine, recognizer, grammar)) return 1;

  const int kSymbols = 30, kRuns = 5;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    _qeReference* document = qeCreateObject(engine, QE_MathDocument);
    for (int i = 0; i < kSymbols; ++i) {
      const float dx = 14.0f * static_cast<float>(i);
      std::vector<Stroke> strokes;
      switch (i % 4) {
        case 0: strokes = {one}; break;
        case 1: strokes = {two}; break;
        case 2: strokes = {bar, stem}; break;
        default: strokes = {three}; break;
      }
      for (const Stroke& s : strokes) {
        std::vector<float> x, y;
        for (const Point& p : s) x.push_back(p.x + dx), y.push_back(p.y);
        documents->addStroke(engine, document, x.data(), 4, y.data(), 4, static_cast<int32_t>(s.size()));
      }
    }
    const auto start = std::chrono::steady_clock::now();
    const int32_t ok = recognizers->process(engine, recognizer, document, nullptr, nullptr);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) {
      std::fprintf(stderr, "recognition failed: %s\n", qeGetErrorMessage(engine));
      return 1;
    }
    qeReleaseObject(engine, document);
  }
  std::sort(times.begin(), times.end());
  std::printf("row of %d symbols: median %.3f ms per recognition (%d runs, best %.3f ms)\n", kSymbols,
              times[kRuns / 2] * 1000.0, kRuns, times[0] * 1000.0);
  qeReleaseObject(engine, recognizer);
  qeReleaseObject(engine, grammar);
  qeReleaseObject(engine, knowledge);
  qeDestroyEngine(engine);
  return 0;
}
