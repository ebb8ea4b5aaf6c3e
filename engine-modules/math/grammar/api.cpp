// C entries of the grammar interfaces (5102, 5097): the engine's context, the grammar behind the
// reference (INVALID_OPERATION for another object), then the method or private-table entry.
#include "grammar.h"

namespace math {
namespace {

struct Target {
  Context* context = nullptr;
  void* grammar = nullptr;
  explicit operator bool() const { return grammar != nullptr; }
};

Target enter(_qeReference* engine, _qeReference* reference) {
  Target t;
  t.context = contextOf(engine);
  if (!t.context) return t;
  void* object = services(t.context)->references->resolveReference(t.context, reference);
  if (!object) return t;
  if (!isA(t.context, object, QE_MathGrammar)) {
    report(t.context, QE_INVALID_OPERATION);
    return t;
  }
  t.grammar = object;
  return t;
}

const QeMathGrammarPrivateTable& privateTable() { return kGrammarPrivateTable; }
const MathGrammarMethods* methods(void* grammar) { return methodsOf<MathGrammarMethods>(grammar); }

// A client's string as UTF-8 text owned by the engine; false when it cannot be converted.
bool importText(Context* context, _qeReference* encoding, const _qeString* text, QeTextView* out) {
  *out = {};
  void* charset = nullptr;
  if (encoding && !(charset = services(context)->references->resolveReference(context, encoding))) return false;
  if (!text) return true;
  return services(context)->strings->importString(context, text, charset, out, nullptr, 1) != 0;
}

int32_t createTerminalSymbol(_qeReference* engine, _qeReference* grammar, _qeReference* encoding,
                             const _qeString* name, const _qeString* labels) {
  Target t = enter(engine, grammar);
  if (!t) return -1;
  QeTextView nameText{}, labelText{};
  int32_t result = -1;
  if (importText(t.context, encoding, name, &nameText) && importText(t.context, encoding, labels, &labelText)) {
    const QeNameDescriptor n = {nameText.text ? nameText.text : "", nameText.byteCount, nameText.byteCount};
    const QeNameDescriptor l = {labelText.text ? labelText.text : "", labelText.byteCount, labelText.byteCount};
    result = methods(t.grammar)->base.createTerminalSymbol(t.context, t.grammar, &n, &l);
  }
  services(t.context)->strings->releaseText(t.context, &nameText);
  services(t.context)->strings->releaseText(t.context, &labelText);
  return result;
}

int32_t createNonTerminalSymbol(_qeReference* engine, _qeReference* grammar, _qeReference* encoding,
                                const _qeString* name) {
  Target t = enter(engine, grammar);
  if (!t) return -1;
  QeTextView nameText{};
  int32_t result = -1;
  if (importText(t.context, encoding, name, &nameText)) {
    const QeNameDescriptor n = {nameText.text ? nameText.text : "", nameText.byteCount, nameText.byteCount};
    result = methods(t.grammar)->base.createNonTerminalSymbol(t.context, t.grammar, &n);
  }
  services(t.context)->strings->releaseText(t.context, &nameText);
  return result;
}

int32_t addIdentityRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t child) {
  Target t = enter(engine, grammar);
  return t ? methods(t.grammar)->base.addIdentityRule(t.context, t.grammar, result, child) : 0;
}

int32_t setStartSymbol(_qeReference* engine, _qeReference* grammar, int32_t symbol) {
  Target t = enter(engine, grammar);
  return t ? methods(t.grammar)->base.setStartSymbol(t.context, t.grammar, symbol) : 0;
}

template <QeMathAdd2Fn QeMathGrammarPrivateTable::*Entry>
int32_t entry2(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t a) {
  Target t = enter(engine, grammar);
  return t ? (privateTable().*Entry)(t.context, t.grammar, result, a) : 0;
}
template <QeMathAdd3Fn QeMathGrammarPrivateTable::*Entry>
int32_t entry3(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t a, int32_t b) {
  Target t = enter(engine, grammar);
  return t ? (privateTable().*Entry)(t.context, t.grammar, result, a, b) : 0;
}
template <QeMathAdd4Fn QeMathGrammarPrivateTable::*Entry>
int32_t entry4(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t a, int32_t b, int32_t c) {
  Target t = enter(engine, grammar);
  return t ? (privateTable().*Entry)(t.context, t.grammar, result, a, b, c) : 0;
}

int32_t addColumnarOperationRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t digit,
                                 int32_t carry, uint32_t separators, uint32_t cancelMarks, uint32_t operations) {
  Target t = enter(engine, grammar);
  if (!t) return 0;
  if (separators > 3 || cancelMarks > 7 || operations > 255) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return privateTable().columnarOperation(t.context, t.grammar, result, digit, carry, separators, cancelMarks,
                                          operations);
}

int32_t addColumnarCarryPairRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t left,
                                 int32_t right, int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  Target t = enter(engine, grammar);
  return t ? privateTable().columnarCarryPair(t.context, t.grammar, result, left, right, static_cast<uint8_t>(b0),
                                              static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                                              static_cast<uint8_t>(b3))
           : 0;
}

int32_t addColumnarDivisionPairRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t left,
                                    int32_t right, int32_t kind, int32_t flag) {
  Target t = enter(engine, grammar);
  return t ? privateTable().columnarDivisionPair(t.context, t.grammar, result, left, right, kind,
                                                 static_cast<uint8_t>(flag))
           : 0;
}

int32_t addCellRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t content, int32_t rowStart,
                    int32_t rowStop, int32_t columnStart, int32_t columnStop) {
  Target t = enter(engine, grammar);
  return t ? privateTable().cell(t.context, t.grammar, result, content, rowStart, rowStop, columnStart, columnStop)
           : 0;
}

int32_t addNamedIdentityRule(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t child,
                             const char* name) {
  Target t = enter(engine, grammar);
  return t ? privateTable().namedIdentity(t.context, t.grammar, result, child, name) : 0;
}

using P = QeMathGrammarPrivateTable;

}  // namespace

const QeIMathGrammar kGrammarApi = {
    createTerminalSymbol,
    createNonTerminalSymbol,
    addIdentityRule,
    entry3<&P::horizontalPair>,
    entry4<&P::fence>,
    entry3<&P::fraction>,
    entry2<&P::squareRoot>,
    entry3<&P::subscript>,
    entry3<&P::superscript>,
    entry4<&P::subsuperscript>,
    entry3<&P::underscript>,
    entry3<&P::overscript>,
    entry4<&P::underoverscript>,
    setStartSymbol,
    entry3<&P::presuperscript>,
    entry3<&P::verticalPair>,
    entry3<&P::leftFence>,
    entry3<&P::presubscript>,
    addColumnarOperationRule,
    entry2<&P::verticalList>,
    entry2<&P::table>,
    entry2<&P::partialFractionNumerator>,
    entry2<&P::partialFractionDenominator>,
    entry3<&P::slantedFraction>,
};

const QeIMathColumnarGrammar kColumnarGrammarApi = {
    entry3<&P::columnarHorizontalPair>,
    addColumnarCarryPairRule,
    addColumnarDivisionPairRule,
    entry3<&P::columnarVerticalPair>,
    entry3<&P::columnarStackedPair>,
    entry3<&P::columnarSubscript>,
    entry3<&P::columnarSuperscript>,
    entry3<&P::columnarPresubscript>,
    entry3<&P::columnarPresuperscript>,
    entry3<&P::columnarUnderscript>,
    entry3<&P::columnarOverscript>,
    entry3<&P::overlap>,
    entry2<&P::carryDown>,
    entry2<&P::carryUp>,
    addCellRule,
    addNamedIdentityRule,
};

}  // namespace math
