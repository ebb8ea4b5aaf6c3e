// Input characters (QE_InputCharacter 111) and input strings (QE_InputString 114): candidate labels with
// scores, and their client interfaces 166 and 171.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "kernel/alloc_seam.h"
#include "input_part.h"
#include "kernel/entry.h"
#include "text/text_core.h"

namespace qecore {
namespace {

struct Alternate {
  std::string label;
  float score;
};

struct Alternates {
  QeObjectHeader header;
  std::vector<Alternate>* alternates;
};

int32_t construct(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<Alternates*>(object);
  self->alternates = new (qecore::seamed) std::vector<Alternate>;
  if (!self->alternates) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate the alternates");
    return 0;
  }
  return 1;
}

int32_t copy(QeModuleContext* context, void* object, const void* source) {
  if (!construct(context, object)) return 0;
  try {
    *static_cast<Alternates*>(object)->alternates = *static_cast<const Alternates*>(source)->alternates;
  } catch (...) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot copy the alternates");
    return 0;
  }
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<Alternates*>(object);
  delete self->alternates;
  self->alternates = nullptr;
  baseDestroy(context, object);
}

int32_t alternateCount(QeModuleContext* context, void* object) {
  if (!context || !object) return -1;
  return static_cast<int32_t>(static_cast<Alternates*>(object)->alternates->size());
}

int32_t alternateAt(QeModuleContext* context, void* object, int32_t index, const char** label, int32_t* byteCount,
                    float* score) {
  if (!context || !object) return 0;
  const auto& alternates = *static_cast<Alternates*>(object)->alternates;
  if (index < 0 || static_cast<size_t>(index) >= alternates.size()) {
    setError(Engine::fromContext(context), QE_INDEX_OUT_OF_BOUNDS, "no alternate %d of %zu", index, alternates.size());
    return 0;
  }
  const Alternate& alternate = alternates[static_cast<size_t>(index)];
  if (label) *label = alternate.label.c_str();
  if (byteCount) *byteCount = static_cast<int32_t>(alternate.label.size());
  if (score) *score = alternate.score;
  return 1;
}

const QeConstructorTable kConstructors = {construct, copy, nullptr, nullptr};
const QeInputAlternatesMethods kCharacterMethods = {{destroy, &kInputCharacterDescriptor}, alternateCount,
                                                    alternateAt};
const QeInputAlternatesMethods kStringMethods = {{destroy, &kInputStringDescriptor}, alternateCount, alternateAt};
uint32_t instanceSize() { return sizeof(Alternates); }

const void* characterInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IInputCharacterPriv ? QE_INTERFACE_API_TABLE : nullptr;
}
const void* stringInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IInputString ? QE_INTERFACE_API_TABLE : nullptr;
}

const QeClassRecord kCharacterClass = {instanceSize, &kCharacterMethods, &kConstructors, characterInterface, nullptr,
                                       nullptr};
const QeClassRecord kStringClass = {instanceSize, &kStringMethods, &kConstructors, stringInterface, nullptr, nullptr};

// ---- interfaces 166 and 171 as clients call them

Alternates* clientAlternates(_qeReference* engineHandle, _qeReference* reference, int32_t typeId, const char* what,
                             Engine*& engine) {
  engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, reference, typeId, what) : nullptr;
  return record ? static_cast<Alternates*>(record->instance()) : nullptr;
}

int32_t clearAlternates(_qeReference* engineHandle, _qeReference* reference, int32_t typeId, const char* what) {
  Engine* engine;
  Alternates* self = clientAlternates(engineHandle, reference, typeId, what, engine);
  if (!self) return 0;
  self->alternates->clear();
  return 1;
}

// merge: a label that is already there keeps the higher of its two scores instead of a second entry.
int32_t addAlternate(_qeReference* engineHandle, _qeReference* reference, int32_t typeId, const char* what,
                     _qeReference* charset, const _qeString* label, float score, bool merge) {
  Engine* engine;
  Alternates* self = clientAlternates(engineHandle, reference, typeId, what, engine);
  std::string text;
  if (!self || !text::importClientString(*engine, charset, label, text)) return 0;
  if (text.empty()) {
    setError(engine, QE_INVALID_ARGUMENT, "an alternate needs a label");
    return 0;
  }
  if (!(score >= 0.0f && score <= 1.0f)) {
    setError(engine, QE_INVALID_ARGUMENT, "a score lies between 0 and 1, not %g", static_cast<double>(score));
    return 0;
  }
  auto& alternates = *self->alternates;
  if (merge)
    for (Alternate& alternate : alternates)
      if (alternate.label == text) {
        alternate.score = std::max(alternate.score, score);
        return 1;
      }
  try {
    alternates.push_back({std::move(text), score});
  } catch (...) {
    setError(engine, QE_OUT_OF_MEMORY, "cannot add an alternate");
    return 0;
  }
  return 1;
}

int32_t characterClear(_qeReference* engine, _qeReference* character) {
  return clearAlternates(engine, character, QE_InputCharacter, "qeInputCharacter");
}
int32_t characterAdd(_qeReference* engine, _qeReference* character, _qeReference* charset, const _qeString* label,
                     float score) {
  return addAlternate(engine, character, QE_InputCharacter, "qeInputCharacter", charset, label, score, false);
}
int32_t characterMerge(_qeReference* engine, _qeReference* character, _qeReference* charset, const _qeString* label,
                       float score) {
  return addAlternate(engine, character, QE_InputCharacter, "qeInputCharacter", charset, label, score, true);
}
int32_t stringClear(_qeReference* engine, _qeReference* inputString) {
  return clearAlternates(engine, inputString, QE_InputString, "qeInputString");
}
int32_t stringAdd(_qeReference* engine, _qeReference* inputString, _qeReference* charset, const _qeString* label,
                  float score) {
  return addAlternate(engine, inputString, QE_InputString, "qeInputString", charset, label, score, false);
}

const QeIInputCharacterPriv kCharacterApi = {characterClear, characterAdd, characterMerge};
const QeIInputString kStringApi = {stringClear, stringAdd};

}  // namespace

const QeTypeDescriptor kInputCharacterDescriptor = {
    QE_KIND_TYPE, 0, QE_InputCharacter, QE_UserObjectBase, -1, &kCharacterClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kInputStringDescriptor = {
    QE_KIND_TYPE, 0, QE_InputString, QE_UserObjectBase, -1, &kStringClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
const QeTypeDescriptor kInputCharacterInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IInputCharacterPriv, -1, -1, nullptr, &kCharacterApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kInputStringInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IInputString, -1, -1, nullptr, &kStringApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore
