// The module descriptor `Velinor2D`: the bases the math module derives from, their registration, and the
// helpers the stand-in's types share.
#include "common.h"

namespace twod {

bool appendText(Context* context, QeTextBuffer& buffer, const char* text, uint32_t length) {
  if (!grow(context, buffer.data, buffer.capacity, uint64_t{buffer.length} + length + 1)) return false;
  if (length) {
    if (text)
      std::memcpy(buffer.data + buffer.length, text, length);
    else
      std::memset(buffer.data + buffer.length, 0, length);
  }
  buffer.length += length;
  buffer.data[buffer.length] = 0;
  return true;
}

void freeText(Context* context, QeTextBuffer& buffer) {
  release(context, buffer.data);
  buffer = {};
}

bool copyText(Context* context, QeTextBuffer& to, const QeTextBuffer& from) {
  to = {};
  return appendText(context, to, from.data, from.length);
}

bool copyRanges(Context* context, QeInputRangeList& to, const QeInputRangeList* from) {
  to = {};
  if (!from || !from->count) return true;
  if (!grow(context, to.data, to.capacity, from->count)) return false;
  std::memcpy(to.data, from->data, sizeof(QeInputRange) * from->count);
  to.count = from->count;
  return true;
}

void freeRanges(Context* context, QeInputRangeList& list) {
  release(context, list.data);
  list = {};
}

int32_t rangeAt(const QeInputRangeList& list, int32_t index, QeInputRange* out) {
  if (index < 0 || static_cast<uint32_t>(index) >= list.count || !out) return 0;
  *out = list.data[index];
  return 1;
}

void* cloneHeld(Context* context, const void* object) {
  void* copy = services(context)->objects->cloneObject(context, object);
  return copy ? services(context)->holds->holdNewObject(context, copy) : nullptr;
}

bool constructBase(Context* context, void* object, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->construct && constructors->construct(context, object);
}

void destroyBase(Context* context, void* object, int32_t parentId) {
  const auto* methods =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  if (methods && methods->destroy) methods->destroy(context, object);
}

namespace {

// Bases whose behaviour the recognition issue builds: registered so that subtypes resolve, not creatable.
uint32_t pendingSize() { return sizeof(QeObjectHeader); }
void pendingDestroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
const QeMethodTableHeader kPendingMethods = {pendingDestroy, nullptr};

constexpr QeTypeDescriptor type(int32_t kind, int32_t id, int32_t parent, const QeClassRecord* record,
                                const void* functions = nullptr) {
  return {kind, 0, id, parent, -1, record, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr int32_t T = QE_KIND_TYPE, A = QE_KIND_ABSTRACT_TYPE;

}  // namespace

const QeTypeDescriptor kDescriptors[kDescriptorCount] = {
    type(T, QE_2DDocument, QE_UserObjectBase, &kDocumentClass, &kDocumentFunctions),
    type(T, QE_2DNonTerminalNode, QE_UserObjectBase, &kNonTerminalClass),
    type(T, QE_2DRuleNode, QE_UserObjectBase, &kRuleClass),
    type(T, QE_2DTerminalNode, QE_UserObjectBase, &kTerminalClass),
    type(T, QE_2DScratchOut, QE_UserObjectBase, &kScratchOutClass),
    type(T, QE_2DRecognizer, QE_UserObjectBase, &kRecognizerClass),
    {QE_KIND_PUBLIC_INTERFACE, 0, QE_I2DAlphabetKnowledge, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0},
    type(T, QE_2DAlphabetKnowledge, QE_UserObjectBase, &kKnowledgeClass, &kCharacterModelFunctions),
    type(T, QE_2DGrammar, QE_UserObjectBase, &kGrammarClass, &kGrammarFunctions),
    type(A, QE_2DRecognitionExtension, QE_UserObjectBase, nullptr),
    type(A, QE_2DInputStage, QE_UserObjectBase, nullptr),
    type(A, QE_2DRule, QE_UserObjectBase, &kRuleBaseClass),
    type(T, QE_2DTerminalLabels, QE_UserObjectBase, &kTerminalLabelsClass),
    type(T, QE_2DIdentityRule, QE_2DRule, &kIdentityRuleClass),
};

namespace {

int32_t enumerateDescriptors(Context* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor& descriptor : kDescriptors)
    if (!(result = callback(context, &descriptor, user))) return 0;
  return result;
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  int32_t result = 1;
  for (const QeTypeDescriptor& own : kDescriptors) {
    const QeTypeDescriptor* chosen = filter ? filter(context, &own, 0, user) : &own;
    if (!chosen) {
      result = 1;
      continue;
    }
    if (!(result = services(context)->types->registerType(context, chosen))) return 0;
  }
  return result;
}

const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, nullptr};

}  // namespace

const QeClassRecord kPendingClass = {pendingSize, &kPendingMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace twod

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor Velinor2D = {
    QE_MODULE_MAGIC,
    QE_2D_MODULE_NAME,
    QE_MODULE_VERSION,
    QE_MODULE_VERSION,
    twod::enumerateDescriptors,
    &twod::kEngineDependency,
    twod::registerModule,
    {0, 0},
};
