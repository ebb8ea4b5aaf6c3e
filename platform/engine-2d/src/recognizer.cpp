// The recognizer base (8005): the list of attached objects (knowledge, grammar, whatever a subtype lets
// through), two settings with their changed flag, and the run, which parses the document's live
// components with the latest attached grammar and knowledge (parser.cpp).
#include "common.h"
#include "parser.h"
#include "qe/input.h"

namespace twod {
namespace {

Qe2DRecognizer* self(void* object) { return static_cast<Qe2DRecognizer*>(object); }

void destroy(Context* context, void* object) {
  Qe2DRecognizer* r = self(object);
  for (uint32_t i = 0; i < r->attachedCount; ++i) drop(context, r->attached[i]);
  release(context, r->attached);
  r->attached = nullptr;
  r->attachedCount = r->attachedCapacity = 0;
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t construct(Context* context, void* object) {
  Qe2DRecognizer* r = self(object);
  r->attached = nullptr;
  r->attachedCount = r->attachedCapacity = 0;
  r->settings[0] = r->settings[1] = 0;
  r->settingsChanged = 0;
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}

int32_t attach(Context* context, void* object, void* attached) {
  Qe2DRecognizer* r = self(object);
  if (!attached) return 0;
  for (uint32_t i = 0; i < r->attachedCount; ++i)
    if (r->attached[i] == attached) return 1;
  if (!grow(context, r->attached, r->attachedCapacity, uint64_t{r->attachedCount} + 1)) return 0;
  r->attached[r->attachedCount++] = hold(context, attached);
  return 1;
}

int32_t detach(Context* context, void* object, void* attached) {
  Qe2DRecognizer* r = self(object);
  for (uint32_t i = 0; i < r->attachedCount; ++i)
    if (r->attached[i] == attached) {
      std::memmove(r->attached + i, r->attached + i + 1, sizeof(void*) * (r->attachedCount - i - 1));
      --r->attachedCount;
      drop(context, attached);
      return 1;
    }
  report(context, QE_INVALID_OBJECT);
  return 0;
}

int32_t getAttachedCount(Context*, void* object) { return static_cast<int32_t>(self(object)->attachedCount); }

void* getAttachedAt(Context* context, void* object, int32_t index) {
  Qe2DRecognizer* r = self(object);
  if (index < 0 || static_cast<uint32_t>(index) >= r->attachedCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return r->attached[index];
}

int32_t takeSettingsChanged(Context*, void* object) {
  const int32_t was = self(object)->settingsChanged;
  self(object)->settingsChanged = 0;
  return was;
}

void* findAttached(Context* context, void* object, int32_t typeId) {
  Qe2DRecognizer* r = self(object);
  // The latest of a type counts: attaching another knowledge replaces the one before.
  for (uint32_t i = r->attachedCount; i-- > 0;)
    if (services(context)->objects->isInstanceOf(context, r->attached[i], typeId)) return r->attached[i];
  return nullptr;
}

int32_t run(Context* context, void* object, void* document, Qe2DProgressFn progress, void* user) {
  if (!services(context)->objects->isInstanceOf(context, document, QE_2DDocument)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  void* grammar = findAttached(context, object, QE_2DGrammar);
  void* knowledge = findAttached(context, object, QE_2DAlphabetKnowledge);
  if (!grammar || !knowledge) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  return runParse(context, grammar, knowledge, document, progress, user);
}

uint32_t size() { return sizeof(Qe2DRecognizer); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const Qe2DRecognizerMethods kMethods = {{destroy, &kDescriptors[kRecognizerIndex]}, takeSettingsChanged, findAttached, run};
const QeAttachTargetImpl kAttach = {attach, detach, getAttachedCount, getAttachedAt};
const void* getInterface(Context*, int32_t id) { return id == QE_IAttachTarget ? &kAttach : nullptr; }

}  // namespace

const QeClassRecord kRecognizerClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace twod
