// C entries of the math document and parse-tree interfaces (5100, 5104-5111). Each entry resolves its
// target, fetches the target's implementation of the interface, checks its arguments in a fixed order
// and calls the implementation; failures answer -1 for counts and indexes, -1.0 for scores, else 0.
#include "qe/input.h"
#include "tables.h"

namespace math {
namespace {

constexpr int32_t kMaxStrokePoints = 32767;

template <typename Impl>
struct Target {
  Context* context = nullptr;
  void* object = nullptr;
  const Impl* impl = nullptr;
  explicit operator bool() const { return impl != nullptr; }
};

// The context from the engine (no error when there is none), the object behind the reference (the core
// reports a stale one) and its table of the interface (INVALID_OPERATION when it has none).
template <typename Impl>
Target<Impl> enter(_qeReference* engine, _qeReference* reference, int32_t interfaceId) {
  Target<Impl> t;
  t.context = contextOf(engine);
  if (!t.context) return t;
  t.object = services(t.context)->references->resolveReference(t.context, reference);
  if (!t.object) return t;
  t.impl = static_cast<const Impl*>(implementation(t.context, t.object, interfaceId));
  if (!t.impl) report(t.context, QE_INVALID_OPERATION);
  return t;
}

bool indexIn(Context* context, int32_t index, int32_t count) {
  if (index >= 0 && index < count) return true;
  report(context, QE_INDEX_OUT_OF_BOUNDS);
  return false;
}

bool writable(Context* context, void* out, uint32_t size) {
  if (out && services(context)->memory->checkWritableBuffer(context, out, size)) return true;
  report(context, QE_INVALID_USER_BUFFER);
  return false;
}

bool outputGiven(Context* context, const void* out) {
  if (out) return true;
  report(context, QE_INVALID_USER_BUFFER);
  return false;
}

// Hands a module text to the caller's string record in the caller's charset.
int32_t returnText(Context* context, const char* text, uint32_t length, _qeReference* charset, _qeString* out) {
  if (!text) return 0;
  void* to = nullptr;
  if (charset && !(to = services(context)->references->resolveReference(context, charset))) return 0;
  void* from = services(context)->engine->getEngineProperty(context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{text, static_cast<int32_t>(length), 0};
  return services(context)->strings->exportString(context, &view, from, out, to);
}
int32_t returnText(Context* context, const char* text, _qeReference* charset, _qeString* out) {
  return returnText(context, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, charset, out);
}

// Nodes of a tree in memory belong to the tree; a stored node comes as a DOM node handle held for the
// caller, whose hold the reference takes over.
_qeReference* handOut(Context* context, void* object) {
  if (!object) return nullptr;
  if (isA(context, object, QE_DomNodeHandle)) {
    _qeReference* reference = services(context)->references->newReference(context, object, QE_REFERENCE_ADOPT);
    if (!reference) drop(context, object);
    return reference;
  }
  return services(context)->references->newReference(context, object, 0);
}
// A new object made for the caller: the reference takes it over, or it is discarded.
_qeReference* handOutNew(Context* context, void* object) {
  if (!object) return nullptr;
  if (isA(context, object, QE_DomNodeHandle)) return handOut(context, object);
  _qeReference* reference = services(context)->references->newReference(context, object, 0);
  if (!reference) services(context)->types->discardObject(context, object);
  return reference;
}

// ---- QE_IMathDocument (5100)

using DocT = Target<QeMathDocumentImpl>;
DocT document(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathDocumentImpl>(engine, reference, QE_IMathDocument);
}

bool docClear(_qeReference* engine, _qeReference* reference) {
  DocT t = document(engine, reference);
  return t && t.impl->clear(t.context, t.object);
}

bool docAddStroke(_qeReference* engine, _qeReference* reference, const float* x, int32_t xStride, const float* y,
                  int32_t yStride, int32_t count) {
  DocT t = document(engine, reference);
  if (!t) return false;
  // Strides must be positive: a negative one would read before the arrays.
  if (xStride <= 0 || yStride <= 0 || count < 1) {
    report(t.context, QE_INVALID_ARGUMENT);
    return false;
  }
  if (count > kMaxStrokePoints) {
    report(t.context, QE_LIMIT_EXCEEDED);
    return false;
  }
  const QeMemoryServices* memory = services(t.context)->memory;
  const uint64_t xBytes = uint64_t(xStride) * uint64_t(count - 1) + 4, yBytes = uint64_t(yStride) * uint64_t(count - 1) + 4;
  if (xBytes > 0xFFFFFFFFu || yBytes > 0xFFFFFFFFu || !x || !y ||
      !memory->checkReadableBuffer(t.context, x, static_cast<uint32_t>(xBytes)) ||
      !memory->checkReadableBuffer(t.context, y, static_cast<uint32_t>(yBytes))) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return false;
  }
  return t.impl->addStroke(t.context, t.object, x, xStride, y, yStride, count);
}

bool docAddCharacter(_qeReference* engine, _qeReference* reference, _qeReference* character, float x, float y,
                     float width, float height) {
  DocT t = document(engine, reference);
  if (!t) return false;
  void* object = character ? services(t.context)->references->resolveReference(t.context, character) : nullptr;
  if (!isA(t.context, object, QE_InputCharacter)) {
    report(t.context, QE_INVALID_OBJECT);
    return false;
  }
  const auto* methods = methodsOf<QeInputAlternatesMethods>(object);
  const char* label = nullptr;
  int32_t length = 0;
  float score = 0;
  if (methods->getAlternateCount(t.context, object) > 0)
    methods->getAlternate(t.context, object, 0, &label, &length, &score);
  if (!label || length <= 0 || !(width > 0) || !(height > 0)) {
    report(t.context, QE_INVALID_ARGUMENT);
    return false;
  }
  return t.impl->addCharacter(t.context, t.object, label, length, x, y, width, height);
}

bool docDelete(_qeReference* engine, _qeReference* reference, int32_t index) {
  DocT t = document(engine, reference);
  if (!t) return false;
  if (index < 0) {
    report(t.context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  return t.impl->deleteComponentAt(t.context, t.object, index);
}
bool docUndelete(_qeReference* engine, _qeReference* reference, int32_t index) {
  DocT t = document(engine, reference);
  if (!t) return false;
  if (index < 0) {
    report(t.context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  return t.impl->undeleteComponentAt(t.context, t.object, index);
}
bool docHasParseTree(_qeReference* engine, _qeReference* reference) {
  DocT t = document(engine, reference);
  return t && t.impl->hasParseTree(t.context, t.object);
}
_qeReference* docGetParseTree(_qeReference* engine, _qeReference* reference) {
  DocT t = document(engine, reference);
  if (!t) return nullptr;
  void* tree = t.impl->getParseTree(t.context, t.object);
  if (!tree) {
    report(t.context, QE_INVALID_STATE);
    return nullptr;
  }
  return handOut(t.context, tree);
}
int32_t docScratchOutCount(_qeReference* engine, _qeReference* reference) {
  DocT t = document(engine, reference);
  return t ? t.impl->getScratchOutCount(t.context, t.object) : -1;
}
_qeReference* docScratchOutAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  DocT t = document(engine, reference);
  if (!t || !indexIn(t.context, index, t.impl->getScratchOutCount(t.context, t.object))) return nullptr;
  void* scratchOut = t.impl->getScratchOutAt(t.context, t.object, index);
  if (!scratchOut) {
    report(t.context, QE_INVALID_STATE);
    return nullptr;
  }
  return handOut(t.context, scratchOut);
}

// ---- QE_IMathTerminalNode (5104)

using TermT = Target<QeMathTerminalNodeImpl>;
TermT terminal(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathTerminalNodeImpl>(engine, reference, QE_IMathTerminalNode);
}

int32_t termName(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  TermT t = terminal(engine, reference);
  if (!t || !writable(t.context, out, sizeof *out)) return 0;
  return returnText(t.context, t.impl->getName(t.context, t.object), charset, out);
}
int32_t termRangeCount(_qeReference* engine, _qeReference* reference) {
  TermT t = terminal(engine, reference);
  return t ? t.impl->getInputRangeCount(t.context, t.object) : -1;
}
bool termRangeAt(_qeReference* engine, _qeReference* reference, int32_t index, QeInputRange* out) {
  TermT t = terminal(engine, reference);
  if (!t || !outputGiven(t.context, out) ||
      !indexIn(t.context, index, t.impl->getInputRangeCount(t.context, t.object)))
    return false;
  return t.impl->getInputRangeAt(t.context, t.object, index, out);
}
int32_t termCandidateCount(_qeReference* engine, _qeReference* reference) {
  TermT t = terminal(engine, reference);
  return t ? t.impl->getCandidateCount(t.context, t.object) : -1;
}
int32_t termLabelAt(_qeReference* engine, _qeReference* reference, int32_t index, _qeReference* charset,
                    _qeString* out) {
  TermT t = terminal(engine, reference);
  if (!t || !indexIn(t.context, index, t.impl->getCandidateCount(t.context, t.object)) ||
      !writable(t.context, out, sizeof *out))
    return 0;
  if (t.impl->getCandidateLabelAt)
    return returnText(t.context, t.impl->getCandidateLabelAt(t.context, t.object, index), charset, out);
  QeTextBuffer buffer{};
  int32_t result = 0;
  if (t.impl->appendCandidateLabel(t.context, t.object, index, &buffer))
    result = returnText(t.context, buffer.data ? buffer.data : "", buffer.length, charset, out);
  freeText(t.context, buffer);
  return result;
}
float termScoreAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  TermT t = terminal(engine, reference);
  if (!t || !indexIn(t.context, index, t.impl->getCandidateCount(t.context, t.object))) return -1.0f;
  return t.impl->getCandidateScoreAt(t.context, t.object, index);
}
int32_t termSelected(_qeReference* engine, _qeReference* reference) {
  TermT t = terminal(engine, reference);
  return t ? t.impl->getSelectedCandidateIndex(t.context, t.object) : -1;
}
int32_t termCharacterCount(_qeReference* engine, _qeReference* reference, int32_t candidate) {
  TermT t = terminal(engine, reference);
  if (!t || !indexIn(t.context, candidate, t.impl->getCandidateCount(t.context, t.object))) return -1;
  return t.impl->countCandidateCharacters(t.context, t.object, candidate);
}
_qeReference* termCharacterAt(_qeReference* engine, _qeReference* reference, int32_t candidate, int32_t character) {
  TermT t = terminal(engine, reference);
  if (!t || !indexIn(t.context, candidate, t.impl->getCandidateCount(t.context, t.object)) ||
      !indexIn(t.context, character, t.impl->countCandidateCharacters(t.context, t.object, candidate)))
    return nullptr;
  void* object = t.impl->createCandidateCharacter(t.context, t.object, candidate, character);
  if (!object) {
    if (!errorCode(t.context)) report(t.context, QE_INVALID_STATE);
    return nullptr;
  }
  return handOutNew(t.context, object);
}

// ---- QE_IMathNonTerminalNode (5105)

using NtT = Target<QeMathNonTerminalNodeImpl>;
NtT nonTerminal(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathNonTerminalNodeImpl>(engine, reference, QE_IMathNonTerminalNode);
}
int32_t ntName(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  NtT t = nonTerminal(engine, reference);
  if (!t || !writable(t.context, out, sizeof *out)) return 0;
  return returnText(t.context, t.impl->getName(t.context, t.object), charset, out);
}
int32_t ntRangeCount(_qeReference* engine, _qeReference* reference) {
  NtT t = nonTerminal(engine, reference);
  return t ? t.impl->getInputRangeCount(t.context, t.object) : -1;
}
bool ntRangeAt(_qeReference* engine, _qeReference* reference, int32_t index, QeInputRange* out) {
  NtT t = nonTerminal(engine, reference);
  if (!t || !outputGiven(t.context, out) ||
      !indexIn(t.context, index, t.impl->getInputRangeCount(t.context, t.object)))
    return false;
  return t.impl->getInputRangeAt(t.context, t.object, index, out);
}
int32_t ntCandidateCount(_qeReference* engine, _qeReference* reference) {
  NtT t = nonTerminal(engine, reference);
  return t ? t.impl->getCandidateCount(t.context, t.object) : -1;
}
_qeReference* ntCandidateAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  NtT t = nonTerminal(engine, reference);
  if (!t || !indexIn(t.context, index, t.impl->getCandidateCount(t.context, t.object))) return nullptr;
  return handOut(t.context, t.impl->getCandidateAt(t.context, t.object, index));
}
int32_t ntSelected(_qeReference* engine, _qeReference* reference) {
  NtT t = nonTerminal(engine, reference);
  return t ? t.impl->getSelectedCandidateIndex(t.context, t.object) : -1;
}

// ---- QE_IMathRuleNode (5106)

using RuleT = Target<QeMathRuleNodeImpl>;
RuleT ruleNode(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathRuleNodeImpl>(engine, reference, QE_IMathRuleNode);
}
int32_t ruleName(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  RuleT t = ruleNode(engine, reference);
  if (!t || !writable(t.context, out, sizeof *out)) return 0;
  return returnText(t.context, t.impl->getName(t.context, t.object), charset, out);
}
int32_t ruleChildCount(_qeReference* engine, _qeReference* reference) {
  RuleT t = ruleNode(engine, reference);
  return t ? t.impl->getChildCount(t.context, t.object) : -1;
}
_qeReference* ruleChildAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  RuleT t = ruleNode(engine, reference);
  if (!t || !indexIn(t.context, index, t.impl->getChildCount(t.context, t.object))) return nullptr;
  return handOut(t.context, t.impl->getChildAt(t.context, t.object, index));
}

// ---- QE_IMathScratchOut (5107)

using SoT = Target<QeMathScratchOutImpl>;
SoT scratchOut(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathScratchOutImpl>(engine, reference, QE_IMathScratchOut);
}
int32_t soCount(_qeReference* engine, _qeReference* reference) {
  SoT t = scratchOut(engine, reference);
  return t ? t.impl->getInputRangeCount(t.context, t.object) : -1;
}
bool soAt(_qeReference* engine, _qeReference* reference, int32_t index, QeInputRange* out) {
  SoT t = scratchOut(engine, reference);
  if (!t || !outputGiven(t.context, out) ||
      !indexIn(t.context, index, t.impl->getInputRangeCount(t.context, t.object)))
    return false;
  return t.impl->getInputRangeAt(t.context, t.object, index, out);
}
int32_t soErasedCount(_qeReference* engine, _qeReference* reference) {
  SoT t = scratchOut(engine, reference);
  return t ? t.impl->getErasedInputRangeCount(t.context, t.object) : -1;
}
bool soErasedAt(_qeReference* engine, _qeReference* reference, int32_t index, QeInputRange* out) {
  SoT t = scratchOut(engine, reference);
  if (!t || !outputGiven(t.context, out) ||
      !indexIn(t.context, index, t.impl->getErasedInputRangeCount(t.context, t.object)))
    return false;
  return t.impl->getErasedInputRangeAt(t.context, t.object, index, out);
}

// ---- QE_IMathCellNode, QE_IMathBorderNode, QE_IMathTableNode (5108-5110)

template <int32_t Interface, typename Data>
bool getData(_qeReference* engine, _qeReference* reference, Data* out) {
  Target<QeMathDataImpl> t = enter<QeMathDataImpl>(engine, reference, Interface);
  if (!t || !outputGiven(t.context, out)) return false;
  return t.impl->getData(t.context, t.object, out);
}

// ---- QE_IMathCandidateCharacter (5111)

using CcT = Target<QeMathCandidateCharacterImpl>;
CcT character(_qeReference* engine, _qeReference* reference) {
  return enter<QeMathCandidateCharacterImpl>(engine, reference, QE_IMathCandidateCharacter);
}
int32_t ccLabel(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  CcT t = character(engine, reference);
  if (!t || !writable(t.context, out, sizeof *out)) return 0;
  QeTextBuffer buffer{};
  int32_t result = 0;
  if (t.impl->appendLabel(t.context, t.object, &buffer))
    result = returnText(t.context, buffer.data ? buffer.data : "", buffer.length, charset, out);
  freeText(t.context, buffer);
  return result;
}
int32_t ccRangeCount(_qeReference* engine, _qeReference* reference) {
  CcT t = character(engine, reference);
  return t ? t.impl->getInputRangeCount(t.context, t.object) : -1;
}
bool ccRangeAt(_qeReference* engine, _qeReference* reference, int32_t index, QeInputRange* out) {
  CcT t = character(engine, reference);
  if (!t || !outputGiven(t.context, out) ||
      !indexIn(t.context, index, t.impl->getInputRangeCount(t.context, t.object)))
    return false;
  return t.impl->getInputRangeAt(t.context, t.object, index, out);
}

}  // namespace

const QeIMathDocument kDocumentApi = {docClear,        docAddStroke,   docAddCharacter,    docDelete,      docUndelete,
                                      docHasParseTree, docGetParseTree, docScratchOutCount, docScratchOutAt};
const QeIMathTerminalNode kTerminalApi = {termName,    termRangeCount, termRangeAt,        termCandidateCount, termLabelAt,
                                          termScoreAt, termSelected,   termCharacterCount, termCharacterAt};
const QeIMathNonTerminalNode kNonTerminalApi = {ntName,           ntRangeCount, ntRangeAt,
                                                ntCandidateCount, ntCandidateAt, ntSelected};
const QeIMathRuleNode kRuleApi = {ruleName, ruleChildCount, ruleChildAt};
const QeIMathScratchOut kScratchOutApi = {soCount, soAt, soErasedCount, soErasedAt};
const QeIMathCellNode kCellApi = {getData<QE_IMathCellNode, QeMathCellData>};
const QeIMathBorderNode kBorderApi = {getData<QE_IMathBorderNode, QeMathBorderData>};
const QeIMathTableNode kTableApi = {getData<QE_IMathTableNode, QeMathTableData>};
const QeIMathCandidateCharacter kCandidateCharacterApi = {ccLabel, ccRangeCount, ccRangeAt};

}  // namespace math
