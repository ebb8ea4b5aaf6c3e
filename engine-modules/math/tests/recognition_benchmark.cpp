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
  const Stroke x = join({line(0, 0, 10, 10), line(10, 10, 10, 0), line(10, 0, 0, 10)});
  const Stroke minus = line(0, 5, 10, 5);
  const Stroke radical = join({line(0, 12, 3, 20), line(3, 20, 8, 0), line(8, 0, 30, 0, 16)});
  const Stroke open = join({line(4, 0, 1, 5), line(1, 5, 1, 15), line(1, 15, 4, 20)});
  const Stroke close = join({line(0, 0, 3, 5), line(3, 5, 3, 15), line(3, 15, 0, 20)});
  const std::vector<std::pair<std::string, Stroke>> prototypes = {
      {"1", one},   {"2", two},        {"3", three}, {"+", join({bar, stem})}, {"x", x},
      {"-", minus}, {"\xE2\x88\x9A", radical}, {"(", open},  {")", close}};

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
    if (later) continue;
    float v = w <= 2 ? 1.0f : w <= 4 ? 0.5f : 0.0f;
    if (w == 10) v = 0.25f;                                    // fence band
    if (w == 15 || w == 17) v = 0.5f;                          // fence limits
    if (w == 16) v = 1.0f;
    if (w == 18) v = 2.0f;
    if (w >= 27 && w <= 29) v = 1.0f;                          // root limits
    if (w == 47 || w == 49 || (w >= 55 && w <= 57)) v = 0.5f;  // superscript
    if (w == 48 || (w >= 50 && w <= 54)) v = 1.0f;
    if (w == 102) v = 0.2f;                                    // fraction
    if (w >= 106 && w <= 108) v = 1.0f;
    body.f32(v);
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
  const _qeString dn = text("digit"), dl = text("1 2 3 x"), sn = text("sign"), sl = text("+"), en = text("expression");
  const _qeString on = text("open"), ol = text("("), cn = text("close"), cl = text(")");
  const int32_t digit = g->createTerminalSymbol(engine, grammar, nullptr, &dn, &dl);
  const int32_t sign = g->createTerminalSymbol(engine, grammar, nullptr, &sn, &sl);
  const int32_t openSymbol = g->createTerminalSymbol(engine, grammar, nullptr, &on, &ol);
  const int32_t closeSymbol = g->createTerminalSymbol(engine, grammar, nullptr, &cn, &cl);
  const int32_t e = g->createNonTerminalSymbol(engine, grammar, nullptr, &en);
  g->addIdentityRule(engine, grammar, e, digit);
  g->addIdentityRule(engine, grammar, e, sign);
  g->addHorizontalPairRule(engine, grammar, e, e, e);
  g->setStartSymbol(engine, grammar, e);
  // The two-dimensional grammar: the same, with scripts, fractions, roots and fences.
  _qeReference* grammar2 = qeCreateObject(engine, QE_MathGrammar);
  const int32_t digit2 = g->createTerminalSymbol(engine, grammar2, nullptr, &dn, &dl);
  const int32_t sign2 = g->createTerminalSymbol(engine, grammar2, nullptr, &sn, &sl);
  const int32_t open2 = g->createTerminalSymbol(engine, grammar2, nullptr, &on, &ol);
  const int32_t close2 = g->createTerminalSymbol(engine, grammar2, nullptr, &cn, &cl);
  const int32_t e2 = g->createNonTerminalSymbol(engine, grammar2, nullptr, &en);
  g->addIdentityRule(engine, grammar2, e2, digit2);
  g->addIdentityRule(engine, grammar2, e2, sign2);
  g->addHorizontalPairRule(engine, grammar2, e2, e2, e2);
  g->addSuperscriptRule(engine, grammar2, e2, e2, e2);
  g->addFractionRule(engine, grammar2, e2, e2, e2);
  g->addSqrtRule(engine, grammar2, e2, e2);
  g->addFenceRule(engine, grammar2, e2, e2, open2, close2);
  g->setStartSymbol(engine, grammar2, e2);
  (void)openSymbol;
  (void)closeSymbol;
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

  // 30 symbols in two dimensions: (1+2) + x^2 + 1/2 (with a bar) + sqrt 3 + 3^1, then +1+2+3+1+2+3.
  _qeReference* recognizer2 = qeCreateObject(engine, QE_MathRecognizer);
  if (!attach->attach(engine, recognizer2, knowledge) || !attach->attach(engine, recognizer2, grammar2)) return 1;
  struct Placed {
    Stroke stroke;
    float dx, dy, sx, sy;
  };
  std::vector<Placed> ink;
  float cursor = 0;
  auto put = [&](const Stroke& s, float dy = 10, float scale = 1.0f, float width = 14) {
    ink.push_back({s, cursor, dy, scale, scale});
    cursor += width * scale;
  };
  auto plus = [&]() {
    ink.push_back({bar, cursor, 10, 1, 1});
    ink.push_back({stem, cursor, 10, 1, 1});
    cursor += 14;
  };
  put(open, 5, 1.0f, 8);
  put(one);
  plus();
  put(two);
  put(close, 5, 1.0f, 8);
  plus();
  put(x);
  put(two, 3, 0.6f);
  plus();
  ink.push_back({one, cursor + 2, 0, 0.7f, 0.7f});
  ink.push_back({minus, cursor, 10, 1.2f, 1});
  ink.push_back({two, cursor + 2, 13, 0.7f, 0.7f});
  cursor += 16;
  plus();
  put(radical, 6, 1.0f, 4);
  ink.push_back({three, cursor + 4, 12, 0.6f, 0.6f});
  cursor += 30;
  plus();
  put(three);
  put(one, 3, 0.6f);
  for (int i = 0; i < 6; ++i) {
    plus();
    put(i % 3 == 0 ? one : i % 3 == 1 ? two : three);
  }
  std::vector<double> times2;
  for (int run = 0; run < kRuns; ++run) {
    _qeReference* document = qeCreateObject(engine, QE_MathDocument);
    for (const Placed& p : ink) {
      std::vector<float> xs, ys;
      for (const Point& q : p.stroke) xs.push_back(q.x * p.sx + p.dx), ys.push_back(q.y * p.sy + p.dy);
      documents->addStroke(engine, document, xs.data(), 4, ys.data(), 4, static_cast<int32_t>(p.stroke.size()));
    }
    const auto start = std::chrono::steady_clock::now();
    const int32_t ok = recognizers->process(engine, recognizer2, document, nullptr, nullptr);
    times2.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) {
      std::fprintf(stderr, "recognition failed: %s\n", qeGetErrorMessage(engine));
      return 1;
    }
    qeReleaseObject(engine, document);
  }
  std::sort(times2.begin(), times2.end());
  std::printf("expression of 30 symbols (two scripts, a fraction, a root, a fence; %zu strokes): median %.3f ms per "
              "recognition (%d runs, best %.3f ms)\n",
              ink.size(), times2[kRuns / 2] * 1000.0, kRuns, times2[0] * 1000.0);
  qeReleaseObject(engine, recognizer2);
  qeReleaseObject(engine, grammar2);
  qeReleaseObject(engine, recognizer);
  qeReleaseObject(engine, grammar);
  qeReleaseObject(engine, knowledge);
  qeDestroyEngine(engine);
  return 0;
}
