// The grammar base (8008): the symbol table, non-terminals, identity rules and the start symbol; with it
// the single-character label list (5032) and the identity rule (5033). Subtypes add terminals and rules
// of their own through the function table.
#include "common.h"
#include "parser.h"

namespace twod {
namespace {

Qe2DGrammar* grammar(void* object) { return static_cast<Qe2DGrammar*>(object); }

constexpr QeNameDescriptor kIdentityName = {"identity", 8, -1};

uint32_t measured(const QeNameDescriptor* name) {
  if (!name || !name->characters) return 0;
  if (name->length < 0) return static_cast<uint32_t>(std::strlen(name->characters));
  return static_cast<uint32_t>(name->length);
}

void freeSymbol(Context* context, Qe2DGrammarSymbol& symbol) {
  for (uint32_t i = 0; i < symbol.ruleCount; ++i) drop(context, symbol.rules[i]);
  release(context, symbol.rules);
  freeText(context, symbol.name);
  symbol = {};
}

void destroyGrammar(Context* context, void* object) {
  Qe2DGrammar* g = grammar(object);
  for (uint32_t i = 0; i < g->symbolCount; ++i) freeSymbol(context, g->symbols[i]);
  release(context, g->symbols);
  g->symbols = nullptr;
  g->symbolCount = g->symbolCapacity = 0;
  destroyBase(context, object, QE_UserObjectBase);
}

void clearGrammar(Qe2DGrammar* g) {
  g->symbols = nullptr;
  g->symbolCount = g->symbolCapacity = 0;
  g->segmentation = nullptr;
  g->settings[0] = g->settings[1] = 0;
  g->startSymbol = -1;
  g->parse = nullptr;
}

int32_t constructGrammar(Context* context, void* object) {
  clearGrammar(grammar(object));
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}

// A copy owns copies of every rule object: rules keep recognition state that must not be shared.
int32_t copyGrammar(Context* context, void* object, const void* source) {
  Qe2DGrammar* g = grammar(object);
  const auto* s = static_cast<const Qe2DGrammar*>(source);
  clearGrammar(g);
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  g->settings[0] = s->settings[0];
  g->settings[1] = s->settings[1];
  g->startSymbol = s->startSymbol;
  g->segmentation = s->segmentation;
  bool ok = grow(context, g->symbols, g->symbolCapacity, s->symbolCount);
  for (uint32_t i = 0; ok && i < s->symbolCount; ++i) {
    const Qe2DGrammarSymbol& from = s->symbols[i];
    Qe2DGrammarSymbol& to = g->symbols[g->symbolCount++];
    to = {};
    to.kind = from.kind;
    to.auxiliary[0] = context;
    ok = copyText(context, to.name, from.name) && grow(context, to.rules, to.ruleCapacity, from.ruleCount);
    for (uint32_t r = 0; ok && r < from.ruleCount; ++r) {
      void* rule = cloneHeld(context, from.rules[r]);
      if (!rule) ok = false;
      else to.rules[to.ruleCount++] = rule;
    }
  }
  if (ok) return 1;
  destroyGrammar(context, object);
  return 0;
}

bool validSymbol(const Qe2DGrammar* g, int32_t id) { return id >= 0 && static_cast<uint32_t>(id) < g->symbolCount; }

int32_t appendSymbol(Context* context, void* object, int32_t kind, const QeNameDescriptor* name) {
  Qe2DGrammar* g = grammar(object);
  if (g->symbolCount >= 0x7FFFFFFFu) {
    report(context, QE_LIMIT_EXCEEDED);
    return -1;
  }
  if (!grow(context, g->symbols, g->symbolCapacity, uint64_t{g->symbolCount} + 1)) return -1;
  Qe2DGrammarSymbol& symbol = g->symbols[g->symbolCount];
  symbol = {};
  symbol.kind = kind;
  symbol.auxiliary[0] = context;
  // The entry counts once appended; a name that cannot be copied leaves it unnamed.
  const int32_t id = static_cast<int32_t>(g->symbolCount++);
  const uint32_t length = measured(name);
  if (!appendText(context, symbol.name, length ? name->characters : nullptr, length)) return -1;
  return id;
}

int32_t appendRule(Context* context, void* object, int32_t id, void* rule) {
  Qe2DGrammar* g = grammar(object);
  if (!rule) return 0;
  if (!validSymbol(g, id)) {
    drop(context, rule);
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Qe2DGrammarSymbol& symbol = g->symbols[id];
  if (!grow(context, symbol.rules, symbol.ruleCapacity, uint64_t{symbol.ruleCount} + 1)) {
    drop(context, rule);
    return 0;
  }
  symbol.rules[symbol.ruleCount++] = rule;
  return 1;
}

int32_t createNonTerminalSymbol(Context* context, void* object, const QeNameDescriptor* name) {
  return appendSymbol(context, object, 1, name);
}

int32_t addIdentityRule(Context* context, void* object, int32_t result, int32_t child) {
  Qe2DGrammar* g = grammar(object);
  if (!validSymbol(g, result) || g->symbols[result].kind != 1 || !validSymbol(g, child)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const Qe2DIdentityRuleParameters block = {&kIdentityName, child};
  void* rule = services(context)->types->createObjectWithParams(context, QE_2DIdentityRule, &block, sizeof block);
  if (!rule) return 0;
  rule = services(context)->holds->holdNewObject(context, rule);
  return rule ? appendRule(context, object, result, rule) : 0;
}

int32_t setStartSymbol(Context* context, void* object, int32_t symbol) {
  Qe2DGrammar* g = grammar(object);
  if (!validSymbol(g, symbol)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  g->startSymbol = symbol;
  return 1;
}

// Binds the label lists to the recognizer's alphabet and lets every other rule bind itself.
int32_t prepare(Context* context, void* object, void* const* recognitionContext, void*, const Qe2DRestrictionList*) {
  Qe2DGrammar* g = grammar(object);
  void* alphabet = recognitionContext ? recognitionContext[2] : nullptr;
  if (!alphabet) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  for (uint32_t s = 0; s < g->symbolCount; ++s)
    for (uint32_t r = 0; r < g->symbols[s].ruleCount; ++r) {
      void* rule = g->symbols[s].rules[r];
      if (services(context)->objects->isInstanceOf(context, rule, QE_2DTerminalLabels)) {
        auto* l = static_cast<Qe2DTerminalLabels*>(rule);
        if (!l->indices) {
          uint32_t capacity = 0;
          if (!grow(context, l->indices, capacity, l->count ? l->count : 1)) return 0;
        }
        for (uint32_t i = 0; i < l->count; ++i) {
          const int32_t index = letters->indexOfLabel(context, alphabet, textOf(l->labels[i]),
                                                      static_cast<int32_t>(l->labels[i].length));
          l->indices[i] = index >= 0 && index < 0xFFFF ? static_cast<uint16_t>(index) : 0xFFFF;
        }
      } else if (services(context)->objects->isInstanceOf(context, rule, QE_2DRule) &&
                 !services(context)->objects->isInstanceOf(context, rule, QE_2DIdentityRule)) {
        const auto* protocol = methodsOf<Qe2DRuleProtocol>(rule);
        if (protocol->bindAlphabet && !protocol->bindAlphabet(context, rule, alphabet)) return 0;
        // The alphabet's knowledge is the character model the rules ask for candidates.
        if (protocol->setCharacterModel && !protocol->setCharacterModel(context, rule, alphabet)) return 0;
      }
    }
  return 1;
}

// The stand-in keeps no per-input state of its own.
int32_t beginInput(Context*, void*, void*, void*) { return 1; }

int32_t getDerivationList(Context* context, void* object, int32_t symbol, int32_t span, int32_t listFloor, float scale) {
  auto* parse = static_cast<Parse*>(grammar(object)->parse);
  if (!parse) {
    report(context, QE_INVALID_STATE);
    return -1;
  }
  return parse->derivationList(symbol, span, listFloor, scale);
}

int32_t getCharacterList(Context* context, void*, void* object, QeParseChart*, float, int32_t span, int32_t listFloor,
                         int32_t) {
  auto* parse = object ? static_cast<Parse*>(grammar(object)->parse) : nullptr;
  if (!parse) {
    report(context, QE_INVALID_STATE);
    return -1;
  }
  return parse->characterList(span, listFloor);
}

uint32_t grammarSize() { return sizeof(Qe2DGrammar); }
const QeConstructorTable kGrammarConstructors = {constructGrammar, copyGrammar, nullptr, nullptr};
const Qe2DGrammarMethods kGrammarMethods = {{destroyGrammar, &kDescriptors[kGrammarIndex]},
                                            prepare,
                                            beginInput,
                                            getDerivationList,
                                            nullptr,
                                            nullptr,
                                            createNonTerminalSymbol,
                                            addIdentityRule,
                                            setStartSymbol};

// ---- terminal labels (5032)

Qe2DTerminalLabels* labels(void* object) { return static_cast<Qe2DTerminalLabels*>(object); }

void destroyLabels(Context* context, void* object) {
  Qe2DTerminalLabels* l = labels(object);
  for (uint32_t i = 0; i < l->count; ++i) freeText(context, l->labels[i]);
  release(context, l->labels);
  release(context, l->indices);
  l->labels = nullptr;
  l->indices = nullptr;
  l->count = l->capacity = 0;
  destroyBase(context, object, QE_UserObjectBase);
}

bool copyLabels(Context* context, Qe2DTerminalLabels* to, const QeTextBuffer* from, uint32_t count) {
  if (!grow(context, to->labels, to->capacity, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    to->labels[to->count] = {};
    if (!copyText(context, to->labels[to->count], from[i])) return false;
    ++to->count;
  }
  return true;
}

int32_t constructLabels(Context* context, void* object) {
  *labels(object) = Qe2DTerminalLabels{labels(object)->header, nullptr, 0, 0, nullptr};
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}

int32_t copyLabelsObject(Context* context, void* object, const void* source) {
  if (!constructLabels(context, object)) return 0;
  const auto* s = static_cast<const Qe2DTerminalLabels*>(source);
  if (copyLabels(context, labels(object), s->labels, s->count)) return 1;
  destroyLabels(context, object);
  return 0;
}

int32_t constructLabelsWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(Qe2DTerminalLabelsParameters)) || !parameters) return 0;
  const auto* block = static_cast<const Qe2DTerminalLabelsParameters*>(parameters);
  if (block->count && !block->labels) return 0;
  if (!constructLabels(context, object)) return 0;
  if (copyLabels(context, labels(object), block->labels, block->count)) return 1;
  destroyLabels(context, object);
  return 0;
}

uint32_t labelsSize() { return sizeof(Qe2DTerminalLabels); }
const QeConstructorTable kLabelsConstructors = {constructLabels, copyLabelsObject, constructLabelsWith, nullptr};
const QeMethodTableHeader kLabelsMethods = {destroyLabels, &kDescriptors[kTerminalLabelsIndex]};

// ---- identity rules (5033)

Qe2DIdentityRule* identity(void* object) { return static_cast<Qe2DIdentityRule*>(object); }

void destroyIdentity(Context* context, void* object) { destroyBase(context, object, QE_2DRule); }

int32_t constructIdentity(Context* context, void* object) {
  identity(object)->child = -1;
  return constructBase(context, object, QE_2DRule) ? 1 : 0;
}

int32_t copyIdentity(Context* context, void* object, const void* source) {
  identity(object)->child = static_cast<const Qe2DIdentityRule*>(source)->child;
  const QeConstructorTable* base = services(context)->types->getConstructorTable(context, QE_2DRule);
  return base && base->copyConstruct && base->copyConstruct(context, object, source) ? 1 : 0;
}

int32_t constructIdentityWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(Qe2DIdentityRuleParameters)) || !parameters) return 0;
  const auto* block = static_cast<const Qe2DIdentityRuleParameters*>(parameters);
  // The name may end at its zero byte (length -1); the rule base copies what it is given.
  QeNameDescriptor name = block->name ? *block->name : QeNameDescriptor{nullptr, 0, 0};
  name.length = static_cast<int32_t>(measured(block->name));
  const Qe2DRuleParameters base = {&name};
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, QE_2DRule);
  if (!constructors || !constructors->constructWithParams ||
      !constructors->constructWithParams(context, object, &base, sizeof base))
    return 0;
  identity(object)->child = block->child;
  return 1;
}

uint32_t identitySize() { return sizeof(Qe2DIdentityRule); }
const QeConstructorTable kIdentityConstructors = {constructIdentity, copyIdentity, constructIdentityWith, nullptr};
const Qe2DRuleProtocol kIdentityMethods = {{destroyIdentity, &kDescriptors[kIdentityRuleIndex]},
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

const Qe2DCharacterModelFunctions kCharacterModelFunctions = {getCharacterList};
const Qe2DGrammarFunctions kGrammarFunctions = {appendSymbol, nullptr, nullptr, nullptr, appendRule, parseFixture,
                                            entryDerivation};
const QeClassRecord kGrammarClass = {grammarSize, &kGrammarMethods, &kGrammarConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kTerminalLabelsClass = {labelsSize, &kLabelsMethods, &kLabelsConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kIdentityRuleClass = {identitySize, &kIdentityMethods, &kIdentityConstructors, nullptr, nullptr,
                                          nullptr};

}  // namespace twod
