// Hostile stored results: a page read from the input answers the result-tree entries, the field operations
// and the symbol index without crashing, leaking or reading out of bounds.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "qe/dom.h"
#include "qe/ink.h"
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

struct Engine {
  _qeReference* engine = nullptr;
  _qeReference* ink = nullptr;
  Engine() {
    QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) std::abort();
    ink = qeCreateObject(engine, QE_Ink);
    if (!ink) std::abort();
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

template <typename Api>
const Api* api(int32_t id) {
  return static_cast<const Api*>(qeGetInterface(engine().engine, id));
}

void release(_qeReference* r) {
  if (r) qeReleaseObject(engine().engine, r);
}

// Every entry of every result-tree interface, on one node, with a few indexes.
void probe(_qeReference* node) {
  _qeReference* e = engine().engine;
  char buffer[32];
  _qeString text{buffer, sizeof buffer};
  QeInputRange range{};
  const auto* terminals = api<QeIMathTerminalNode>(QE_IMathTerminalNode);
  const auto* nonTerminals = api<QeIMathNonTerminalNode>(QE_IMathNonTerminalNode);
  const auto* rules = api<QeIMathRuleNode>(QE_IMathRuleNode);
  const auto* characters = api<QeIMathCandidateCharacter>(QE_IMathCandidateCharacter);
  for (int32_t i = -1; i < 3; ++i) {
    text.byteCount = sizeof buffer;
    terminals->getName(e, node, nullptr, &text);
    terminals->getInputRangeAt(e, node, i, &range);
    text.byteCount = sizeof buffer;
    terminals->getCandidateLabelAt(e, node, i, nullptr, &text);
    terminals->getCandidateNormalizedRecognitionScoreAt(e, node, i);
    terminals->getCandidateCharacterCount(e, node, i);
    release(terminals->getCandidateCharacterAt(e, node, i, 0));
    release(nonTerminals->getCandidateAt(e, node, i));
    release(rules->getChildAt(e, node, i));
    characters->getInputRangeAt(e, node, i, &range);
  }
  terminals->getSelectedCandidateIndex(e, node);
  nonTerminals->getSelectedCandidateIndex(e, node);
  text.byteCount = sizeof buffer;
  characters->getLabel(e, node, nullptr, &text);
  QeMathCellData cell{};
  QeMathBorderData border{};
  QeMathTableData table{};
  api<QeIMathCellNode>(QE_IMathCellNode)->getData(e, node, &cell);
  api<QeIMathBorderNode>(QE_IMathBorderNode)->getData(e, node, &border);
  api<QeIMathTableNode>(QE_IMathTableNode)->getData(e, node, &table);
}

void walk(_qeReference* node, _qeReference* tree, int depth) {
  if (depth > 600) return;
  const auto* nodes = api<QeIDomNode>(QE_IDomNode);
  probe(node);
  QeModuleContext* c = gContext;
  void* handle = qeServices(c)->references->resolveReference(c, node);
  const auto* field = handle ? static_cast<const QeContentFieldImpl*>(
                                   qeServices(c)->objects->queryInterface(c, handle, QE_IContentFieldPriv))
                             : nullptr;
  qeSetError(engine().engine, 0);
  if (field && field != QE_INTERFACE_API_TABLE) {
    QeTextBuffer id{};
    field->getId(c, handle, &id);
    qeServices(c)->memory->freeMemory(c, id.data);
    QeContentFieldConfiguration configuration{};
    field->getConfiguration(c, handle, &configuration);
    if (void* root = field->getResult(c, handle)) qeServices(c)->holds->releaseObject(c, root);
    const QeMathFieldResultParameters block{qeServices(c)->references->resolveReference(c, tree),
                                            qeServices(c)->references->resolveReference(c, engine().ink), handle};
    if (void* result = qeServices(c)->types->createObjectWithParams(c, QE_MathFieldResult, &block, sizeof block)) {
      result = qeServices(c)->holds->holdNewObject(c, result);
      const auto* methods = static_cast<const QeMathFieldResultMethods*>(static_cast<QeObjectHeader*>(result)->methods);
      methods->buildIndex(c, result);
      methods->hitTest(c, result, 1, 1);
      qeServices(c)->holds->releaseObject(c, result);
    }
  }
  for (_qeReference* child = nodes->getFirstChild(engine().engine, node); child;) {
    walk(child, tree, depth + 1);
    _qeReference* next = nodes->getNextSibling(engine().engine, child);
    release(child);
    child = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _qeReference* e = engine().engine;
  _qeReference* tree = qeCreateObject(e, QE_DomTree);
  if (!tree) std::abort();
  const _qeString xml{reinterpret_cast<const char*>(data), static_cast<int32_t>(size)};
  if (_qeReference* root = api<QeIDomTree>(QE_IDomTree)->parse(e, tree, nullptr, &xml)) {
    walk(root, tree, 0);
    release(root);
  }
  release(tree);
  return 0;
}
