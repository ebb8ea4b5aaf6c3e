// The math recognizer (5003): attaches a knowledge and a grammar, checks them before a run, lets a stale
// document start its build afresh and hands the run to the "2D" recognizer base.
#include "qe/input.h"
#include "tables.h"

namespace math {
namespace {

QeMathRecognizer* self(void* object) { return static_cast<QeMathRecognizer*>(object); }
const Qe2DRecognizerMethods* base(Context* c) { return methodsOfType<Qe2DRecognizerMethods>(c, QE_2DRecognizer); }

// Attaching a type the math part keeps nowhere, passed to the base only.
constexpr int32_t kBaseOnlyAttachment = 5098;

const QeAttachTargetImpl* baseAttach(Context* context) {
  const QeClassRecord* record = nullptr;
  const QeTypeDescriptor* descriptor = services(context)->types->lookupType(context, QE_2DRecognizer);
  if (descriptor) record = descriptor->classRecord;
  return record && record->getInterface
             ? static_cast<const QeAttachTargetImpl*>(record->getInterface(context, QE_IAttachTarget))
             : nullptr;
}

void destroy(Context* context, void* object) {
  QeMathRecognizer* r = self(object);
  drop(context, r->fieldStateCache);
  r->fieldStateCache = nullptr;
  destroyBase(context, object, QE_2DRecognizer);
}

int32_t construct(Context* context, void* object) {
  QeMathRecognizer* r = self(object);
  r->knowledge = r->grammar = r->fieldStateCache = nullptr;
  if (!constructBase(context, object, QE_2DRecognizer)) {
    destroy(context, object);
    return 0;
  }
  r->base.settings[0] = 0.5f;
  r->base.settings[1] = 0.0f;
  return 1;
}

// The knowledge or grammar is taken once the base holds it: after a refusal nothing points at an object
// nobody holds.
int32_t attach(Context* context, void* object, void* attached) {
  void** slot = nullptr;
  QeMathRecognizer* r = self(object);
  if (isA(context, attached, QE_MathAlphabetKnowledge)) slot = &r->knowledge;
  else if (isA(context, attached, kBaseOnlyAttachment)) slot = nullptr;
  else if (isA(context, attached, QE_2DGrammar)) slot = &r->grammar;
  else {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  const QeAttachTargetImpl* b = baseAttach(context);
  if (!b || !b->attach(context, object, attached)) return 0;
  if (slot) *slot = attached;
  return 1;
}

int32_t detach(Context* context, void* object, void* attached) {
  QeMathRecognizer* r = self(object);
  if (attached && attached == r->knowledge) r->knowledge = nullptr;
  else if (attached && attached == r->grammar) r->grammar = nullptr;
  else {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  const QeAttachTargetImpl* b = baseAttach(context);
  return b ? b->detach(context, object, attached) : 0;
}

int32_t getAttachedCount(Context* context, void* object) {
  const QeAttachTargetImpl* b = baseAttach(context);
  return b ? b->getAttachedCount(context, object) : -1;
}

void* getAttachedAt(Context* context, void* object, int32_t index) {
  const QeAttachTargetImpl* b = baseAttach(context);
  return b ? b->getAttachedAt(context, object, index) : nullptr;
}

int32_t processDocument(Context* context, void* object, void* document, Qe2DProgressFn progress, void* user) {
  QeMathRecognizer* r = self(object);
  if (!r->knowledge) {
    report(context, QE_MISSING_MATH_ALPHABET_KNOWLEDGE);
    return 0;
  }
  if (!r->grammar) {
    report(context, QE_MISSING_MATH_GRAMMAR);
    return 0;
  }
  if (!static_cast<Qe2DDocument*>(document)->resultCurrent)
    methodsOf<Qe2DDocumentMethods>(document)->resetBuild(context, document);
  return base(context)->run(context, object, document, progress, user);
}

int32_t takeSettingsChanged(Context* c, void* o) { return base(c)->takeSettingsChanged(c, o); }
void* findAttached(Context* c, void* o, int32_t type) { return base(c)->findAttached(c, o, type); }

// ---- properties

int32_t getSetting0(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->base.settings[0], 4);
  return 1;
}
int32_t getSetting1(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->base.settings[1], 4);
  return 1;
}

// A null value resets without counting as a change; the value already held is no change either.
int32_t setSetting(Context* context, void* holder, const void* buffer, int index) {
  Qe2DRecognizer& b = self(holder)->base;
  if (!buffer) {
    b.settings[index] = index == 0 ? 0.5f : 0.0f;
    return 1;
  }
  float v;
  std::memcpy(&v, buffer, 4);
  if (index == 0 && !(v >= 0.0f && v <= 1.0f)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (std::memcmp(&v, &b.settings[index], 4) != 0) {
    b.settings[index] = v;
    b.settingsChanged = 1;
  }
  return 1;
}
int32_t setSetting0(Context* c, void* h, const void* b) { return setSetting(c, h, b, 0); }
int32_t setSetting1(Context* c, void* h, const void* b) { return setSetting(c, h, b, 1); }

const QePropertyDescriptor kSettings[2] = {{QE_MATH_RECOGNIZER_SETTING_0, 4, getSetting0, setSetting0, 1},
                                           {QE_MATH_RECOGNIZER_SETTING_1, 4, getSetting1, setSetting1, 1}};

int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  for (const QePropertyDescriptor& d : kSettings)
    if (d.key == key) {
      *descriptor = &d;
      *holder = object;
      return 1;
    }
  return 0;
}

uint32_t size() { return sizeof(QeMathRecognizer); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const Qe2DRecognizerMethods kMethods = {
    {destroy, &kDescriptors[kRecognizerIndex]}, takeSettingsChanged, findAttached, processDocument};
const QeAttachTargetImpl kAttach = {attach, detach, getAttachedCount, getAttachedAt};

const void* getInterface(Context*, int32_t id) {
  if (id == QE_IAttachTarget) return &kAttach;
  if (id == QE_IMathRecognizer) return QE_INTERFACE_API_TABLE;
  return nullptr;
}

// ---- C entry (5103)

int32_t process(_qeReference* engine, _qeReference* recognizer, _qeReference* document,
                bool (*progress)(uint32_t, uint32_t, void*), void* user) {
  Context* context = contextOf(engine);
  if (!context) return 0;
  void* r = services(context)->references->resolveReference(context, recognizer);
  if (!r) return 0;
  if (!isA(context, r, QE_MathRecognizer)) {
    report(context, QE_INVALID_OPERATION);
    return 0;
  }
  void* d = services(context)->references->resolveReference(context, document);
  if (!d) return 0;
  if (!isA(context, d, QE_MathDocument)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  return methodsOf<Qe2DRecognizerMethods>(r)->run(context, r, d, progress, user);
}

}  // namespace

const QeClassRecord kRecognizerClass = {size, &kMethods, &kConstructors, getInterface, getProperty, nullptr};
const QeIMathRecognizer kRecognizerApi = {process};

}  // namespace math
