// The terminal symbol rule (5035): the multi-character labels of a terminal as a trie of characters. It
// owns the trie it is made with; copies and loads build their own.
#include "../grammar/grammar.h"

namespace math {

void freeLabelNodes(Context* context, QeMathLabelNode* nodes, uint32_t count) {
  if (!nodes) return;
  for (uint32_t i = 0; i < count; ++i) {
    freeLabelNodes(context, nodes[i].children, nodes[i].childCount);
    release(context, nodes[i].text);
  }
  release(context, nodes);
}

namespace {

QeMathTerminalSymbolRule* self(void* object) { return static_cast<QeMathTerminalSymbolRule*>(object); }

// Labels have at most 255 characters, so no trie is deeper; stored ones deeper are refused.
constexpr uint32_t kMaxDepth = 255;

void clearFields(QeMathTerminalSymbolRule* r) {
  r->maxLabelLength = 0;
  r->roots = nullptr;
  r->rootCount = r->rootCapacity = 0;
  r->characterModel = nullptr;
  r->transitionModel = nullptr;
  r->transitionFloor = 0;
  r->input = nullptr;
}

void freeTrie(Context* context, QeMathTerminalSymbolRule* r) {
  freeLabelNodes(context, r->roots, r->rootCount);
  r->roots = nullptr;
  r->rootCount = r->rootCapacity = 0;
}

void destroy(Context* context, void* object) {
  freeTrie(context, self(object));
  destroyBase(context, object, QE_2DRule);
}

int32_t construct(Context* context, void* object) {
  clearFields(self(object));
  if (constructBase(context, object, QE_2DRule)) return 1;
  destroy(context, object);
  return 0;
}

bool copyNodes(Context* context, QeMathLabelNode*& to, uint32_t& count, uint32_t& capacity,
               const QeMathLabelNode* from, uint32_t n, uint32_t depth) {
  if (depth > kMaxDepth) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  if (!n) return true;
  if (!grow(context, to, capacity, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    QeMathLabelNode& node = to[count];
    node = from[i];
    node.text = nullptr;
    node.textCapacity = 0;
    node.children = nullptr;
    node.childCount = node.childCapacity = 0;
    ++count;
    QeTextBuffer text{};
    if (!appendText(context, text, from[i].text, static_cast<uint32_t>(from[i].textLength))) return false;
    node.text = text.data;
    node.textCapacity = text.capacity;
    if (!copyNodes(context, node.children, node.childCount, node.childCapacity, from[i].children, from[i].childCount,
                   depth + 1))
      return false;
  }
  return true;
}

int32_t copy(Context* context, void* object, const void* source) {
  QeMathTerminalSymbolRule* r = self(object);
  const auto* s = static_cast<const QeMathTerminalSymbolRule*>(source);
  clearFields(r);
  if (!copyBase(context, object, source, QE_2DRule)) {
    destroy(context, object);
    return 0;
  }
  r->maxLabelLength = s->maxLabelLength;
  if (copyNodes(context, r->roots, r->rootCount, r->rootCapacity, s->roots, s->rootCount, 1)) return 1;
  destroy(context, object);
  return 0;
}

// The block passes its root list to the rule once the rule is built.
int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeMathTerminalSymbolRuleBlock)) || !parameters) return 0;
  if (!construct(context, object)) return 0;
  const auto* block = static_cast<const QeMathTerminalSymbolRuleBlock*>(parameters);
  QeMathTerminalSymbolRule* r = self(object);
  r->roots = block->roots;
  r->rootCount = block->rootCount;
  r->rootCapacity = block->rootCapacity;
  r->maxLabelLength = static_cast<uint8_t>(block->maxLabelLength & 0xFFu);
  return 1;
}

bool bindNodes(Context* context, QeMathLabelNode* nodes, uint32_t count, void* alphabet, uint32_t depth) {
  if (depth > kMaxDepth) return false;
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  for (uint32_t i = 0; i < count; ++i) {
    QeMathLabelNode& node = nodes[i];
    const int32_t index = letters->indexOfLabel(context, alphabet, node.text ? node.text : "", node.textLength);
    node.charIndex = index >= 0 && index < 0xFFFF ? static_cast<int16_t>(static_cast<uint16_t>(index)) : int16_t{-1};
    if (!bindNodes(context, node.children, node.childCount, alphabet, depth + 1)) return false;
  }
  return true;
}

// Every character of the trie learns its alphabet index (-1 when the alphabet lacks it).
int32_t bindAlphabet(Context* context, void* object, void* alphabet) {
  if (!alphabet) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  return bindNodes(context, r->roots, r->rootCount, alphabet, 1) ? 1 : 0;
}

int32_t setCharacterModel(Context*, void* object, void* model) {
  self(object)->characterModel = model;
  return 1;
}
int32_t setTransitionModel(Context*, void* object, const QeTransitionModel* model) {
  self(object)->transitionModel = model;
  self(object)->transitionFloor = model ? model->offset : 0.0f;
  return 1;
}
int32_t setInput(Context*, void* object, const QeRecognitionInput* input) {
  self(object)->input = input;
  return 1;
}
uint32_t relationFlags(Context*, void*) { return 0x80000; }

// The search over character candidates comes with the rule family's builds.
int32_t build(Context*, void*, void*, QeParseChart*, const QeParseRequest*) { return 1; }

// ---- stored form: the longest label length, then the root list; a list is its count and its nodes, a node
// its text length, text, end flag, remaining length and children.

bool transfer(Context* context, void* stream, void* bytes, uint32_t count) {
  return !count || methodsOf<QeMathStreamMethods>(stream)->transfer(context, stream, bytes, 1, count) != 0;
}

bool writeWord(Context* context, void* stream, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return transfer(context, stream, b, 4);
}
bool readWord(Context* context, void* stream, uint32_t* v) {
  uint8_t b[4];
  if (!transfer(context, stream, b, 4)) return false;
  *v = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool storeNodes(Context* context, void* stream, const QeMathLabelNode* nodes, uint32_t count, uint32_t depth) {
  if (depth > kMaxDepth) return false;
  if (!writeWord(context, stream, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const QeMathLabelNode& n = nodes[i];
    uint8_t flags[2] = {n.mayEnd, n.maxRemaining};
    if (!writeWord(context, stream, static_cast<uint32_t>(n.textLength)) ||
        !transfer(context, stream, n.text, static_cast<uint32_t>(n.textLength)) || !transfer(context, stream, flags, 2) ||
        !storeNodes(context, stream, n.children, n.childCount, depth + 1))
      return false;
  }
  return true;
}

// Counts and lengths are read before anything is allocated for them, and grown only as bytes arrive, so
// that a short stream cannot ask for a large block.
bool loadNodes(Context* context, void* stream, QeMathLabelNode*& nodes, uint32_t& count, uint32_t& capacity,
               uint32_t depth) {
  if (depth > kMaxDepth) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  uint32_t n = 0;
  if (!readWord(context, stream, &n) || n > 0x7FFFFFFFu) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!grow(context, nodes, capacity, uint64_t{count} + 1)) return false;
    QeMathLabelNode& node = nodes[count++];
    node = {};
    node.charIndex = -1;
    uint32_t length = 0;
    if (!readWord(context, stream, &length) || length > 0x7FFFFFFEu) return false;
    QeTextBuffer text{};
    uint32_t left = length;
    bool ok = appendText(context, text, nullptr, 0);
    while (ok && left) {
      const uint32_t chunk = left < 256 ? left : 256;
      const uint32_t at = text.length;
      ok = appendText(context, text, nullptr, chunk) && transfer(context, stream, text.data + at, chunk);
      left -= chunk;
    }
    node.text = text.data;
    node.textLength = static_cast<int32_t>(text.length);
    node.textCapacity = text.capacity;
    if (!ok) return false;
    uint8_t flags[2];
    if (!transfer(context, stream, flags, 2)) return false;
    node.mayEnd = flags[0];
    node.maxRemaining = flags[1];
    if (!loadNodes(context, stream, node.children, node.childCount, node.childCapacity, depth + 1)) return false;
  }
  return true;
}

int32_t store(Context* context, void* object, void* stream) {
  if (!stream) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  uint8_t longest = r->maxLabelLength;
  return transfer(context, stream, &longest, 1) && storeNodes(context, stream, r->roots, r->rootCount, 1) ? 1 : 0;
}

// A failed read keeps what was read so far.
int32_t load(Context* context, void* object, void* stream, int32_t) {
  if (!stream) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  freeTrie(context, r);
  uint8_t longest = 0;
  if (!transfer(context, stream, &longest, 1)) return 0;
  r->maxLabelLength = longest;
  return loadNodes(context, stream, r->roots, r->rootCount, r->rootCapacity, 1) ? 1 : 0;
}

int32_t storageVersion() { return 256; }

uint32_t size() { return sizeof(QeMathTerminalSymbolRule); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const QeMathRuleMethods kMethods = {{destroy, descriptorAt(kTerminalSymbolRuleIndex)},
                                    bindAlphabet,
                                    setCharacterModel,
                                    setTransitionModel,
                                    setInput,
                                    relationFlags,
                                    build,
                                    load,
                                    storageVersion,
                                    store};

}  // namespace

const QeClassRecord kTerminalSymbolRuleClass = {size, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace math
