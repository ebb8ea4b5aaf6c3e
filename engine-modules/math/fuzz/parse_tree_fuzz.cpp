// Hostile builds: the input drives the builder hooks of a math document (any order, any names, ranges and
// placements); the tree is then rewritten, analysed and laid out in columns without crashing or leaking.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qe/math.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "MathFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,        registerProbe,     {0, 0}};

_qeReference* engine() {
  static _qeReference* e = [] {
    QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &kProbe, nullptr, nullptr)) std::abort();
    return created;
  }();
  return e;
}

const char* const kRules[] = {"identity", "horizontal pair", "vertical pair", "fraction", "table", "cell",
                              "carry up", "carry down", "partial fraction numerator", "partial fraction denominator",
                              "identity list", "identity vertical pair", "vertical list", "fence", "left fence",
                              "sqrt", "subscript", "superscript", "subsuperscript", "underscript", "overscript",
                              "underoverscript", "presuperscript", "presubscript", "overlap", "columnar addition",
                              "columnar", "operation vertical pair", "horizontal pair french division",
                              "horizontal pair english division", "slanted fraction", "widget"};
const char* const kTerminals[] = {"symbol", "horizontal line", "vertical line", "right parenthesis", "fraction bar"};
const char* const kLabels[] = {"1", "2", ".", ",", "-", "+", "(", ")", "|", "x", "", "\xE2\x88\x9A"};

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  bool more() const { return at < size; }
  int32_t small() { return static_cast<int32_t>(next() % 6) - 1; }
};

QeNameDescriptor nameOf(const char* text) { return {text, static_cast<int32_t>(std::strlen(text)), 0}; }

// Reads a tree through the C entries as a client would, every node and candidate.
void read(_qeReference* e, _qeReference* node, int depth) {
  if (!node || depth > 64) return;
  static const auto* terminals = static_cast<const QeIMathTerminalNode*>(qeGetInterface(e, QE_IMathTerminalNode));
  static const auto* nonTerminals =
      static_cast<const QeIMathNonTerminalNode*>(qeGetInterface(e, QE_IMathNonTerminalNode));
  static const auto* rules = static_cast<const QeIMathRuleNode*>(qeGetInterface(e, QE_IMathRuleNode));
  static const auto* characters =
      static_cast<const QeIMathCandidateCharacter*>(qeGetInterface(e, QE_IMathCandidateCharacter));
  char buffer[16];
  _qeString text{buffer, sizeof buffer};
  QeInputRange range{};
  nonTerminals->getName(e, node, nullptr, &text);
  for (int32_t i = 0; i < nonTerminals->getInputRangeCount(e, node) && i < 4; ++i)
    nonTerminals->getInputRangeAt(e, node, i, &range);
  for (int32_t i = 0; i < nonTerminals->getCandidateCount(e, node) && i < 4; ++i) {
    _qeReference* candidate = nonTerminals->getCandidateAt(e, node, i);
    read(e, candidate, depth + 1);
    if (candidate) qeReleaseObject(e, candidate);
  }
  for (int32_t i = 0; i < rules->getChildCount(e, node) && i < 4; ++i) {
    _qeReference* child = rules->getChildAt(e, node, i);
    read(e, child, depth + 1);
    if (child) qeReleaseObject(e, child);
  }
  for (int32_t i = 0; i < terminals->getCandidateCount(e, node) && i < 4; ++i) {
    text.byteCount = sizeof buffer;
    terminals->getCandidateLabelAt(e, node, i, nullptr, &text);
    for (int32_t k = 0; k < terminals->getCandidateCharacterCount(e, node, i) && k < 4; ++k) {
      _qeReference* character = terminals->getCandidateCharacterAt(e, node, i, k);
      text.byteCount = sizeof buffer;
      characters->getLabel(e, character, nullptr, &text);
      for (int32_t r = 0; r < characters->getInputRangeCount(e, character) && r < 4; ++r)
        characters->getInputRangeAt(e, character, r, &range);
      if (character) qeReleaseObject(e, character);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _qeReference* e = engine();
  QeModuleContext* c = gContext;
  const QeServiceDirectory* s = qeServices(c);
  void* object = s->types->createObject(c, QE_MathDocument);
  if (!object) std::abort();
  void* document = s->holds->holdNewObject(c, object);
  auto* d = static_cast<QeMathDocument*>(document);
  const auto* hooks = static_cast<const Qe2DDocumentMethods*>(static_cast<QeObjectHeader*>(document)->methods);
  Reader in{data, size};

  const int strokes = in.next() % 6;
  for (int k = 0; k < strokes; ++k) {
    const int points = 1 + in.next() % 4;
    float xs[4], ys[4];
    for (int p = 0; p < points; ++p) {
      xs[p] = static_cast<float>(in.next()) - 100.0f;
      ys[p] = static_cast<float>(in.next() % 64);
    }
    hooks->addStroke(c, document, xs, 4, ys, 4, points);
  }
  if (in.next() & 1) hooks->addCharacter(c, document, "x", 1, 1, 2, 3, 4);

  for (int steps = 0; in.more() && steps < 400; ++steps) {
    const uint8_t op = in.next();
    QeNameDescriptor name{};
    switch (op % 15) {
      case 0: name = nameOf(in.next() % 3 ? "e" : (in.next() & 1 ? "cell" : "border")); hooks->beginNonTerminal(c, document, &name); break;
      case 1: hooks->endNonTerminal(c, document); break;
      case 2: name = nameOf(kRules[in.next() % 32]); hooks->beginRule(c, document, &name); break;
      case 3: hooks->endRule(c, document); break;
      case 4: name = nameOf(in.next() & 1 ? "table" : "columnar addition"); hooks->beginTableRule(c, document, &name, in.small() + 1, in.small() + 1); break;
      case 5: hooks->endTableRule(c, document); break;
      case 6: name = nameOf("cell"); hooks->beginCell(c, document, &name, in.small(), in.small(), in.small(), in.small()); break;
      case 7: hooks->endCell(c, document); break;
      case 8: name = nameOf("border"); hooks->beginBorder(c, document, &name, in.small(), in.small(), in.small(), in.small()); break;
      case 9: hooks->endBorder(c, document); break;
      case 10: name = nameOf(kTerminals[in.next() % 5]); hooks->beginTerminal(c, document, &name, in.small()); break;
      case 11: hooks->endTerminal(c, document); break;
      case 12: {
        const char* label = kLabels[in.next() % 12];
        const QeLabelText text{label, static_cast<int32_t>(std::strlen(label))};
        hooks->addCandidate(c, document, &text, 0.5f, 0.25f);
        break;
      }
      case 13: {
        const char* label = kLabels[in.next() % 12];
        const QeLabelText text{label, static_cast<int32_t>(std::strlen(label))};
        QeInputRange ranges[2];
        const int32_t count = in.next() % 3;
        for (int32_t r = 0; r < count; ++r)
          ranges[r] = {static_cast<int32_t>(in.next() % 8) - 1, static_cast<float>(in.next() % 4),
                       in.next() & 1 ? 3.4028235e38f : static_cast<float>(in.next() % 4)};
        const QeInputRangeSpan span{ranges, count};
        hooks->addCandidateCharacter(c, document, &text, &span, in.next() % 3, in.next() % 3);
        break;
      }
      case 14:
        if (d->stackCount) {
          QeCellRange* cells = nullptr;
          void* top = d->stack[d->stackCount - 1];
          if (s->objects->isInstanceOf(c, top, QE_MathTerminalNode)) cells = &static_cast<QeMathTerminalNode*>(top)->cells;
          else if (s->objects->isInstanceOf(c, top, QE_MathNonTerminalNode)) cells = &static_cast<QeMathNonTerminalNode*>(top)->cells;
          else if (s->objects->isInstanceOf(c, top, QE_MathRuleNode)) cells = &static_cast<QeMathRuleNode*>(top)->cells;
          if (cells) *cells = {in.small(), in.small(), in.small(), in.small()};
        }
        break;
    }
  }
  while (d->stackCount) hooks->endNonTerminal(c, document);

  // The built tree: analysed as built, then as the document's own tree, rewritten and laid out.
  hooks->analyseResult(c, document, nullptr);
  const auto* functions = static_cast<const Qe2DDocumentFunctions*>(s->types->getFunctionTable(c, QE_2DDocument));
  functions->adoptBuiltTree(c, document);
  hooks->getParseTree(c, document);
  if (void* tree = hooks->getParseTree(c, document)) {
    _qeReference* reference = s->references->newReference(c, tree, 0);
    read(e, reference, 0);
    if (reference) qeReleaseObject(e, reference);
  }
  hooks->analyseResult(c, document, nullptr);
  if (void* layout = s->types->createObject(c, QE_MathColumnarLayout)) {
    layout = s->holds->holdNewObject(c, layout);
    std::vector<int32_t> componentStrokes;
    std::vector<QeBoundingBox> boxes;
    for (uint32_t k = 0; k < d->base.componentCount; ++k) {
      componentStrokes.push_back(d->base.components[k].strokeIndex);
      boxes.push_back({0, 0, 1, 1});
    }
    const QeMathRecognitionContext recognition{&d->base.strokes, componentStrokes.data(), boxes.data(),
                                               d->base.componentCount, static_cast<float>(in.next()) - 10.0f};
    const auto* methods = static_cast<const QeMathExtensionMethods*>(static_cast<QeObjectHeader*>(layout)->methods);
    methods->run(c, layout, nullptr, nullptr, document, &recognition);
    s->holds->releaseObject(c, layout);
  }
  qeSetError(e, 0);
  s->holds->releaseObject(c, document);
  return 0;
}
