// The module descriptor `VelinorPrediction`, its registration, and the predictor object: fields,
// properties, construction, forgetting and destruction.
#include <initializer_list>

#include "predictor.h"

namespace prediction {
namespace {

const QeEngineCoreTable* gCoreTable = nullptr;

uint32_t predictorSize() { return sizeof(QePredictor); }

QePredictor* self(void* object) { return static_cast<QePredictor*>(object); }

bool constructBase(Context* context, void* object) {
  const QeConstructorTable* base = services(context)->types->getConstructorTable(context, QE_UserObjectBase);
  return base && base->construct && base->construct(context, object);
}
void destroyBase(Context* context, void* object) {
  const auto* base =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, QE_UserObjectBase));
  if (base && base->destroy) base->destroy(context, object);
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object)) return 0;
  QePredictor* p = self(object);
  std::memset(reinterpret_cast<char*>(p) + sizeof(QeObjectHeader), 0, sizeof(QePredictor) - sizeof(QeObjectHeader));
  p->completionLimit = 2;
  p->predictionLimit = 2;
  for (uint16_t& label : p->specialLabels) label = QE_LABEL_NONE;
  p->position = -1;
  auto* entries = static_cast<QeWorkEntry*>(allocate(context, sizeof(QeWorkEntry), QE_PREDICTOR_WORK_ENTRIES));
  if (!entries) {
    destroyBase(context, object);
    return 0;
  }
  std::memset(entries, 0, sizeof(QeWorkEntry) * QE_PREDICTOR_WORK_ENTRIES);
  entries[0].cost = QE_PREDICTION_NO_COST;
  p->workEntries = entries;
  p->workEntryCapacity = QE_PREDICTOR_WORK_ENTRIES;
  return 1;
}

void destroy(Context* context, void* object) {
  QePredictor* p = self(object);
  forget(context, p);
  // The scratch block is one allocation held by entry 0, whoever enabled it.
  if (p->workEntries) {
    release(context, p->workEntries[0].scratch);
    release(context, p->workEntries);
    p->workEntries = nullptr;
  }
  destroyBase(context, object);
}

// ---- properties

int32_t limitSetter(Context* context, int32_t* field, const void* buffer) {
  if (!buffer) {
    *field = 2;
    return 1;
  }
  int32_t value;
  std::memcpy(&value, buffer, sizeof value);
  if (static_cast<uint32_t>(value) > QE_PREDICTOR_LIMIT_MAX) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "a limit of %d is outside 0 to 20", value);
    return 0;
  }
  *field = value;
  return 1;
}
int32_t getCompletion(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->completionLimit, sizeof(int32_t));
  return 1;
}
int32_t setCompletion(Context* context, void* holder, const void* buffer) {
  return limitSetter(context, &self(holder)->completionLimit, buffer);
}
int32_t getPrediction(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->predictionLimit, sizeof(int32_t));
  return 1;
}
int32_t setPrediction(Context* context, void* holder, const void* buffer) {
  return limitSetter(context, &self(holder)->predictionLimit, buffer);
}
int32_t getAfter(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->predictAfterCompletions, 1);
  return 1;
}
int32_t setAfter(Context*, void* holder, const void* buffer) {
  self(holder)->predictAfterCompletions = buffer ? *static_cast<const uint8_t*>(buffer) : 0;
  return 1;
}

const QePropertyDescriptor kProperties[] = {
    {QE_PREDICTOR_PROPERTY_COMPLETION_LIMIT, sizeof(int32_t), getCompletion, setCompletion, 1},
    {QE_PREDICTOR_PROPERTY_PREDICTION_LIMIT, sizeof(int32_t), getPrediction, setPrediction, 1},
    {QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS, 1, getAfter, setAfter, 1},
};

int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** row, void** holder) {
  *row = nullptr;
  for (const QePropertyDescriptor& p : kProperties)
    if (p.key == key) *row = &p;
  if (holder) *holder = object;
  return *row ? 1 : 0;
}

// ---- descriptors and registration

extern const QeTypeDescriptor kPredictorDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kPredictorDescriptor};
const QeClassRecord kClass = {predictorSize, &kMethods, &kConstructors, nullptr, getProperty, nullptr};
const QeTypeDescriptor kPredictorDescriptor = {QE_KIND_TYPE, 0, QE_Predictor, QE_UserObjectBase, -1, &kClass,
                                               &kPredictorFunctions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kInternalDescriptor = {QE_KIND_INTERNAL_INTERFACE, 0, QE_IPredictorInternal, -1, -1, nullptr,
                                              &kInternal, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t enumerate(Context* context, QeDescriptorCallback callback, void* user) {
  if (!callback(context, &kPredictorDescriptor, user)) return 0;
  return callback(context, &kInternalDescriptor, user);
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  gCoreTable = core;
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  int32_t result = 1;
  for (const QeTypeDescriptor* d : {&kPredictorDescriptor, &kInternalDescriptor}) {
    const QeTypeDescriptor* chosen = filter ? filter(context, d, 0, user) : d;
    if (!chosen) {
      result = 1;
      continue;
    }
    result = services(context)->types->registerType(context, chosen);
    if (!result) return 0;
  }
  return result;
}

const QeModuleDependency kTextDependency = {"Text", QE_MODULE_VERSION, nullptr};
const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, &kTextDependency};

}  // namespace

void forget(Context* context, QePredictor* p) {
  for (int i = 0; i < QE_PREDICTOR_LEXICONS; ++i) {
    if (p->cacheReleasers[i]) p->cacheReleasers[i](context, p->cacheValues[i]);
    p->cacheReleasers[i] = nullptr;
    p->cacheValues[i] = 0;
  }
  release(context, p->symbolFilter);
  p->symbolFilter = nullptr;
}

}  // namespace prediction

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorPrediction = {
    QE_MODULE_MAGIC, "Prediction", QE_MODULE_VERSION, QE_MODULE_VERSION, prediction::enumerate,
    &prediction::kEngineDependency, prediction::registerModule, {0, 0}};
