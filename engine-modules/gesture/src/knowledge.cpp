// Gesture knowledge (3305): the feature configuration, the network's labels and the network object,
// with its stored form.
#include "stored.h"
#include "tables.h"

namespace gesture {
namespace {

struct Label {
  char* text;
  int32_t length;
};

struct Knowledge {
  QeObjectHeader header;
  QeGestureFeatureConfig featureConfig;
  Label* labels;
  uint32_t labelCount, labelCapacity;
  void* network;  // held
  uint16_t version;
};

Knowledge* knowledgeOf(void* object) { return static_cast<Knowledge*>(object); }

void freeLabels(Context* context, Knowledge* k) {
  for (uint32_t i = 0; i < k->labelCount; ++i) services(context)->memory->freeMemory(context, k->labels[i].text);
  if (k->labels) services(context)->memory->freeMemory(context, k->labels);
  k->labels = nullptr;
  k->labelCount = k->labelCapacity = 0;
}

bool reserveLabels(Context* context, Knowledge* k, uint32_t more) {
  const uint64_t needed = uint64_t{k->labelCount} + more;
  if (needed <= k->labelCapacity) return true;
  uint64_t grown = uint64_t{k->labelCapacity} + k->labelCapacity / 2;
  if (grown < needed) grown = needed;
  if (grown > 0x7FFFFFFFu / sizeof(Label)) return false;
  void* block = services(context)->memory->reallocateArray(context, k->labels, sizeof(Label), static_cast<uint32_t>(grown));
  if (!block) return false;
  k->labels = static_cast<Label*>(block);
  k->labelCapacity = static_cast<uint32_t>(grown);
  return true;
}

// A new NUL-terminated copy of length bytes (the text may be null only for length 0).
char* copyLabel(Context* context, const char* text, uint32_t length) {
  auto* copy = static_cast<char*>(services(context)->memory->allocateArray(context, 1, length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void setDefaults(Knowledge* k) {
  const QeObjectHeader header = k->header;
  std::memset(k, 0, sizeof *k);
  k->header = header;
  k->featureConfig.perSegment = 1;
  k->featureConfig.reserved1 = -1;
  k->version = QE_GESTURE_KNOWLEDGE_VERSION;
}

uint32_t knowledgeSize() { return sizeof(Knowledge); }

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  setDefaults(knowledgeOf(object));
  return 1;
}

int32_t constructWithParams(Context* context, void* object, const void* block, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeGestureKnowledgeParameters)) || !block) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* p = static_cast<const QeGestureKnowledgeParameters*>(block);
  if (p->labelCount < 0 || (p->labelCount > 0 && !p->labels)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!construct(context, object)) return 0;
  Knowledge* k = knowledgeOf(object);
  k->featureConfig = p->featureConfig;
  std::memset(k->featureConfig.unused, 0, sizeof k->featureConfig.unused);
  bool ok = reserveLabels(context, k, static_cast<uint32_t>(p->labelCount));
  for (int32_t i = 0; ok && i < p->labelCount; ++i) {
    const QeGestureLabel& label = p->labels[i];
    if (label.length < 0 || (label.length > 0 && !label.text)) {
      report(context, QE_INVALID_ARGUMENT);
      ok = false;
      break;
    }
    char* copy = copyLabel(context, label.text, static_cast<uint32_t>(label.length));
    if (!copy) {
      ok = false;
      break;
    }
    k->labels[k->labelCount++] = {copy, label.length};
  }
  if (!ok) {
    freeLabels(context, k);
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  k->network = p->network ? services(context)->holds->retainObject(context, p->network) : nullptr;
  return 1;
}

void destroy(Context* context, void* object) {
  Knowledge* k = knowledgeOf(object);
  if (k->network) services(context)->holds->releaseObject(context, k->network);
  freeLabels(context, k);
  destroyBase(context, object, QE_UserObjectBase);
}

// ---- stored form

int32_t save(Context* context, void* object, const ElementStream* s) {
  Knowledge* k = knowledgeOf(object);
  auto w = [&](const void* data, uint32_t size, uint32_t count) { return s->write(context, s->stream, data, size, count) != 0; };
  if (!w(&k->featureConfig.perSegment, 1, 1) || !w(&k->featureConfig.reserved0, 4, 1) ||
      !w(&k->featureConfig.reserved1, 4, 1))
    return 0;
  for (uint8_t flag : k->featureConfig.flags)
    if (!w(&flag, 1, 1)) return 0;
  if (!s->writeObject(context, s->stream, k->network)) return 0;
  if (!w(&k->labelCount, 4, 1)) return 0;
  for (uint32_t i = 0; i < k->labelCount; ++i) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(k->labels[i].text));
    if (!w(&length, 4, 1) || (length && !w(k->labels[i].text, length, 1))) return 0;
  }
  return 1;
}

// Counts and lengths are checked against the bytes the stream still holds before anything is allocated;
// a failed load keeps no partial label and records version 0.
int32_t load(Context* context, void* object, const ElementStream* s, int32_t version) {
  Knowledge* k = knowledgeOf(object);
  auto r = [&](void* data, uint32_t size, uint32_t count) { return s->read(context, s->stream, data, size, count) != 0; };
  const uint32_t labelsBefore = k->labelCount;
  auto fail = [&](int32_t code) {
    for (uint32_t i = labelsBefore; i < k->labelCount; ++i) services(context)->memory->freeMemory(context, k->labels[i].text);
    k->labelCount = labelsBefore;
    k->version = 0;
    if (code) report(context, code);
    return 0;
  };
  QeGestureFeatureConfig config = k->featureConfig;
  if (!r(&config.perSegment, 1, 1) || !r(&config.reserved0, 4, 1) || !r(&config.reserved1, 4, 1)) return fail(0);
  for (uint8_t& flag : config.flags)
    if (!r(&flag, 1, 1)) return fail(0);
  int32_t ok = 0;
  void* network = s->readObject(context, s->stream, &ok);
  if (!ok) return fail(0);
  uint32_t count = 0;
  if (!r(&count, 4, 1)) {
    if (network) services(context)->holds->releaseObject(context, network);
    return fail(0);
  }
  // Every label takes at least its 4-byte length.
  const auto release = [&] {
    if (network) services(context)->holds->releaseObject(context, network);
  };
  if (uint64_t{count} * 4 > s->remaining(context, s->stream)) {
    release();
    return fail(QE_PREMATURE_END_OF_DATA);
  }
  if (!reserveLabels(context, k, count)) {
    release();
    return fail(0);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!r(&length, 4, 1)) {
      release();
      return fail(0);
    }
    if (length > 0x7FFFFFFEu || length > s->remaining(context, s->stream)) {
      release();
      return fail(QE_PREMATURE_END_OF_DATA);
    }
    char* text = static_cast<char*>(services(context)->memory->allocateArray(context, 1, length + 1));
    if (!text || (length && !r(text, length, 1))) {
      if (text) services(context)->memory->freeMemory(context, text);
      release();
      return fail(0);
    }
    text[length] = 0;
    k->labels[k->labelCount++] = {text, static_cast<int32_t>(length)};
  }
  k->featureConfig = config;
  if (k->network) services(context)->holds->releaseObject(context, k->network);
  k->network = network;
  k->version = static_cast<uint16_t>(version);
  return 1;
}

int32_t storedVersion(Context*) { return QE_GESTURE_KNOWLEDGE_VERSION; }
const StoredObject kStored = {load, storedVersion, save};
int32_t currentVersion(Context*) { return QE_GESTURE_KNOWLEDGE_VERSION; }

const void* knowledgeInterface(Context*, int32_t id) { return id == QE_IStoredObject ? &kKnowledgeStoredObject : nullptr; }

const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, descriptorAt(kKnowledgeIndex)};

}  // namespace

const QeGestureFeatureConfig* knowledgeFeatureConfig(const void* knowledge) {
  return &static_cast<const Knowledge*>(knowledge)->featureConfig;
}
uint32_t knowledgeLabelCount(const void* knowledge) { return static_cast<const Knowledge*>(knowledge)->labelCount; }
const char* knowledgeLabelAt(const void* knowledge, uint32_t index) {
  const auto* k = static_cast<const Knowledge*>(knowledge);
  return index < k->labelCount ? k->labels[index].text : nullptr;
}
void* knowledgeNetwork(const void* knowledge) { return static_cast<const Knowledge*>(knowledge)->network; }
uint16_t knowledgeVersion(const void* knowledge) { return static_cast<const Knowledge*>(knowledge)->version; }

const StoredObject kKnowledgeStored = kStored;
const KnowledgeFunctions kKnowledgeFunctions = {currentVersion};
const QeClassRecord kKnowledgeClass = {knowledgeSize, &kMethods, &kConstructors, knowledgeInterface, nullptr, nullptr};

}  // namespace gesture
