// The alphabet knowledge (5001): the "2D" knowledge base with an optional embedded object and the 226
// layout parameters the rules read; its stored form (versions 256 to 265, 265 written) and C entries.
#include "stream.h"
#include "tables.h"

namespace math {
namespace {

QeMathAlphabetKnowledge* self(void* object) { return static_cast<QeMathAlphabetKnowledge*>(object); }

const Qe2DKnowledgeMethods* base(Context* context) {
  return methodsOfType<Qe2DKnowledgeMethods>(context, QE_2DAlphabetKnowledge);
}

constexpr float kLargest = 3.4028235e38f;
constexpr int32_t kFirstVersion = 256, kVersion = QE_MATH_KNOWLEDGE_VERSION;

// Words of the stored form: from which version each is stored and what it takes when absent. Integer
// words keep their bits (5, 146, 149, 150).
struct Word {
  int16_t from;
  bool integer;
  float value;
  int32_t integerValue;
};

Word wordInfo(int w) {
  static const float k167[] = {0.4f, 0.5f, 0.75f, 0.75f, 1.0f, 3.0f, 0.25f, 0.25f, 2.5f, 3.5f, 0, 0.5f, 7.0f, 0.2f, 0,
                               2.0f, 2.0f, 2.0f, 4.0f, 1.0f, 2.0f, 0, 0.25f, 4.0f, 0.5f, 2.0f, 0, 0.25f, 4.0f, 0.5f,
                               2.0f, 0, 0.25f, 4.0f, 0.5f, 2.0f, 0, 0.25f, 4.0f, 0.5f, 3.0f, 1.0f, 1.0f, 0.3f, 0.5f,
                               0.25f, 0.05f, 2.5f, 1.0f, 1.0f, 1.5f, 1.5f, -2.5f, 0.5f, 0.25f, 1.0f, 0.1f, 1.0f, -2.0f};
  static_assert(sizeof k167 / sizeof k167[0] == 59, "words 167 to 225");
  static const float k156[] = {0.79f, 4.15f, 0.45f, 1.86f, 1.8f, 1.44f, 2.0f, 4.09f, -0.1f, 0.57f, 1.0f};
  static const float k119[] = {0.8f, 2.76f, 0.8f, 0.5f, 0, 1.3f};
  static const Word k140[] = {{263, false, 3.0f, 0}, {263, false, 0.2f, 0},  {263, false, 1.0f, 0},
                              {263, false, 0.8f, 0}, {263, false, 0.15f, 0}, {263, false, 3.4f, 0},
                              {263, true, 0, 2},     {263, false, 1.2f, 0},  {263, false, 0.7f, 0},
                              {263, true, 0, 25}};
  static const Word k150[] = {{265, true, 0, 10},    {265, false, 0.005f, 0}, {265, false, 5.0f, 0},
                              {265, false, 0.5f, 0}, {265, false, 0.5f, 0},   {265, false, 2.0f, 0}};
  switch (w) {
    case 2: case 11: case 25: case 40: case 54: case 91: return {259, false, 0, 0};
    case 4: return {259, false, 0.0f, 0};
    case 5: return {259, true, 0, 2147483647};
    case 14: case 17: return {261, false, 0, 0};
    case 18: return {265, false, 0.25f, 0};
    case 19: return {265, false, 0.4f, 0};
    case 24: return {257, false, 1.0f, 0};
    case 30: return {257, false, 1.5f, 0};
    case 44: case 62: case 64: case 66: return {259, false, kLargest, 0};
    case 59: case 60: return {258, false, 0.5f, 0};
    case 61: return {258, false, 2.0f, 0};
    case 94: return {259, false, 67108864.0f, 0};
    case 117: return {262, false, 1.0f, 0};
    case 118: return {263, false, -0.82f, 0};
    case 125: return {264, false, 3.53f, 0};
    case 126: return {264, false, 0.1f, 0};
    case 127: return {265, false, 0.1f, 0};
    case 128: return {265, false, 1.5f, 0};
    default: break;
  }
  if (w >= 119 && w <= 124) return {262, false, k119[w - 119], 0};
  if (w >= 140 && w <= 149) return k140[w - 140];
  if (w >= 150 && w <= 155) return k150[w - 150];
  if (w >= 156 && w <= 166) return {264, false, k156[w - 156], 0};
  if (w >= 167 && w <= 225) return {263, false, k167[w - 167], 0};
  return {0, false, 0, 0};
}

// The stored order of the words.
template <typename Fn>
bool forEachStoredWord(Fn fn) {
  for (int w = 0; w <= 116; ++w)
    if (!fn(w)) return false;
  if (!fn(118) || !fn(117)) return false;
  for (int w = 119; w <= 128; ++w)
    if (!fn(w)) return false;
  for (int w = 140; w <= 155; ++w)
    if (!fn(w)) return false;
  for (int w = 167; w <= 225; ++w)
    if (!fn(w)) return false;
  for (int w = 156; w <= 166; ++w)
    if (!fn(w)) return false;
  return true;
}

void setDefault(QeLayoutParameters& p, int w) {
  const Word info = wordInfo(w);
  if (info.integer) std::memcpy(&p.values[w], &info.integerValue, 4);
  else p.values[w] = info.value;
}

void destroy(Context* context, void* object) {
  QeMathAlphabetKnowledge* k = self(object);
  drop(context, k->embedded);
  drop(context, k->kept);
  k->embedded = k->kept = nullptr;
  destroyBase(context, object, QE_2DAlphabetKnowledge);
}

int32_t construct(Context* context, void* object) {
  QeMathAlphabetKnowledge* k = self(object);
  if (!constructBase(context, object, QE_2DAlphabetKnowledge)) return 0;
  k->embedded = k->kept = nullptr;
  std::memset(&k->parameters, 0, sizeof k->parameters);
  return 1;
}

// Blocks of 0 bytes (empty) or of the full form; the embedded object is held.
int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size == 0) return construct(context, object);
  if (size != static_cast<int32_t>(sizeof(QeMathKnowledgeBlock)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeMathKnowledgeBlock*>(parameters);
  if (!constructBaseWith(context, object, QE_2DAlphabetKnowledge, &block->base, sizeof block->base)) return 0;
  QeMathAlphabetKnowledge* k = self(object);
  k->embedded = hold(context, block->embedded);
  k->parameters = block->parameters;
  k->kept = nullptr;
  return 1;
}

int32_t copy(Context* context, void* object, const void* source) {
  QeMathAlphabetKnowledge* k = self(object);
  const auto* s = static_cast<const QeMathAlphabetKnowledge*>(source);
  k->embedded = k->kept = nullptr;
  if (!copyBase(context, object, source, QE_2DAlphabetKnowledge)) return 0;
  k->embedded = hold(context, s->embedded);
  k->kept = hold(context, s->kept);
  k->parameters = s->parameters;
  return 1;
}

bool hasColumnarLayout(Context* context, const Qe2DKnowledge& b) {
  for (uint32_t i = 0; i < b.componentCount; ++i)
    if (isA(context, b.components[i], QE_MathColumnarLayout)) return true;
  return false;
}

int32_t load(Context* context, void* object, void* s, int32_t version) {
  QeMathAlphabetKnowledge* k = self(object);
  if (version < kFirstVersion || version > kVersion) {
    report(context, QE_UNSUPPORTED_SERIALIZATION);
    return 0;
  }
  uint16_t baseVersion = static_cast<uint16_t>(version);
  if (version >= 260 && !stream::readU16(context, s, &baseVersion)) return 0;
  if (!base(context)->load(context, object, s, baseVersion)) return 0;
  uint8_t embedded = 0;
  if (!stream::bytes(context, s, &embedded, 1)) return 0;
  if (embedded) {
    int32_t ok = 0;
    void* object2 = qeObjectStreamMethods(s)->loadObject(context, s, &ok);
    if (!ok) return 0;
    drop(context, k->embedded);
    k->embedded = object2;
  }
  const bool ok = forEachStoredWord([&](int w) {
    if (version < wordInfo(w).from) {
      setDefault(k->parameters, w);
      return true;
    }
    uint32_t v;
    if (!stream::readU32(context, s, &v)) return false;
    std::memcpy(&k->parameters.values[w], &v, 4);
    return true;
  });
  if (!ok) return 0;
  if (!hasColumnarLayout(context, k->base)) {
    void* layout = services(context)->types->createObject(context, QE_MathColumnarLayout);
    layout = layout ? services(context)->holds->holdNewObject(context, layout) : nullptr;
    if (!layout || !base(context)->appendComponent(context, object, layout)) return 0;
  }
  return 1;
}

int32_t formatVersion(Context*) { return kVersion; }

int32_t store(Context* context, void* object, void* s) {
  QeMathAlphabetKnowledge* k = self(object);
  uint8_t embedded = k->embedded ? 1 : 0;
  // A base with a transition model is stored in the base form that carries it.
  const uint16_t baseVersion = static_cast<const Qe2DKnowledge*>(object)->hasTransitionModel
                                   ? QE_2D_KNOWLEDGE_VERSION_TRANSITIONS
                                   : QE_2D_KNOWLEDGE_VERSION;
  if (!stream::writeU16(context, s, baseVersion) || !base(context)->store(context, object, s) ||
      !stream::bytes(context, s, &embedded, 1))
    return 0;
  if (embedded && !qeObjectStreamMethods(s)->storeObject(context, s, k->embedded)) return 0;
  return forEachStoredWord([&](int w) {
           uint32_t v;
           std::memcpy(&v, &k->parameters.values[w], 4);
           return stream::writeU32(context, s, v);
         })
             ? 1
             : 0;
}

int32_t keepReference(Context* context, void* object, void* other) {
  QeMathAlphabetKnowledge* k = self(object);
  void* held = hold(context, other);
  drop(context, k->kept);
  k->kept = held;
  return held ? 1 : 0;
}

uint32_t size() { return sizeof(QeMathAlphabetKnowledge); }
// The default form is the empty block's: the core loads stored knowledge into a default-made object.
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const QeMathKnowledgeSerializable kSerializable = {{load, formatVersion, store}, keepReference};
const QeMathKnowledgeSerializable* serializable() { return &kSerializable; }

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ISerializable) return serializable();
  if (id == QE_IMathAlphabetKnowledge) return reinterpret_cast<const void*>(1);
  return nullptr;
}

// The base's alphabet slots serve the math knowledge too; only destroy is its own.
int32_t labelCount(Context* c, void* o) { return base(c)->getLabelCount(c, o); }
int32_t baseLoad(Context* c, void* o, void* s, int32_t v) { return base(c)->load(c, o, s, v); }
int32_t baseStore(Context* c, void* o, void* s) { return base(c)->store(c, o, s); }
int32_t indexOf(Context* c, void* o, const char* t, int32_t n) { return base(c)->indexOfLabel(c, o, t, n); }
int32_t append(Context* c, void* o, void* component) { return base(c)->appendComponent(c, o, component); }
const void* layout(Context*, void* o) { return &self(o)->parameters; }
const Qe2DKnowledgeMethods kMethods = {{destroy, &kDescriptors[kKnowledgeIndex]}, labelCount, baseLoad, baseStore,
                                       indexOf, append, layout};

// ---- C entries (5101)

const Qe2DAlphabetKnowledgeImpl* alphabetOf(Context* context, void* object) {
  const void* table = implementation(context, object, QE_I2DAlphabetKnowledge);
  if (!table) report(context, QE_INVALID_OPERATION);
  return static_cast<const Qe2DAlphabetKnowledgeImpl*>(table);
}

void* enter(_qeReference* engine, _qeReference* reference, Context** context) {
  *context = contextOf(engine);
  return *context ? services(*context)->references->resolveReference(*context, reference) : nullptr;
}

int32_t getCharacterCount(_qeReference* engine, _qeReference* knowledge) {
  Context* context;
  void* object = enter(engine, knowledge, &context);
  if (!object) return -1;
  const Qe2DAlphabetKnowledgeImpl* alphabet = alphabetOf(context, object);
  return alphabet ? alphabet->getCharacterCount(context, object) : -1;
}

int32_t getCharacterAt(_qeReference* engine, _qeReference* knowledge, int32_t index, _qeReference* charset,
                       _qeString* out) {
  Context* context;
  void* object = enter(engine, knowledge, &context);
  if (!object) return 0;
  const Qe2DAlphabetKnowledgeImpl* alphabet = alphabetOf(context, object);
  if (!alphabet) return 0;
  if (index < 0) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  QeTextBuffer text{};
  int32_t result = 0;
  if (alphabet->getCharacterAt(context, object, index, &text)) {
    void* to = nullptr;
    if (!charset || (to = services(context)->references->resolveReference(context, charset))) {
      void* from = services(context)->engine->getEngineProperty(context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
      const QeTextView view{text.data ? text.data : "", static_cast<int32_t>(text.length), 0};
      result = services(context)->strings->exportString(context, &view, from, out, to);
    }
  }
  freeText(context, text);
  return result;
}

}  // namespace

const QeClassRecord kKnowledgeClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};
const QeIMathAlphabetKnowledge kKnowledgeApi = {getCharacterCount, getCharacterAt};

}  // namespace math
