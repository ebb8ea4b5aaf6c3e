#include "worker_module.h"

#include <algorithm>
#include <new>
#include <vector>

#include "qe/input.h"

namespace worker {

namespace {

struct Worker {
  QeObjectHeader header;
  std::vector<void*>* attached;  // held
  void* source;                  // held
  int32_t compiled;
};

const QeServiceDirectory& services(QeModuleContext* context) { return *qeServices(context); }

void report(QeModuleContext* context, int32_t code, const char* message) {
  services(context).memory->reportError(context, code, "%s", message);
}

void hold(QeModuleContext* context, void* object) { services(context).holds->retainObject(context, object); }
void drop(QeModuleContext* context, void* object) {
  if (object) services(context).holds->releaseObject(context, object);
}

int32_t construct(QeModuleContext* context, void* object) {
  auto* self = static_cast<Worker*>(object);
  self->attached = new (std::nothrow) std::vector<void*>;
  if (!self->attached) report(context, QE_OUT_OF_MEMORY, "no memory for a worker");
  return self->attached ? 1 : 0;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<Worker*>(object);
  if (self->attached)
    for (void* attached : *self->attached) drop(context, attached);
  delete self->attached;
  drop(context, self->source);
}

// ---- 152

int32_t attach(QeModuleContext* context, void* target, void* object) {
  auto& attached = *static_cast<Worker*>(target)->attached;
  if (std::find(attached.begin(), attached.end(), object) != attached.end()) {
    report(context, QE_INVALID_STATE, "already attached");
    return 0;
  }
  attached.push_back(object);
  hold(context, object);
  return 1;
}

int32_t detach(QeModuleContext* context, void* target, void* object) {
  auto& attached = *static_cast<Worker*>(target)->attached;
  auto found = std::find(attached.begin(), attached.end(), object);
  if (found == attached.end()) {
    report(context, QE_INVALID_ARGUMENT, "not attached");
    return 0;
  }
  attached.erase(found);
  drop(context, object);
  return 1;
}

int32_t attachedCount(QeModuleContext*, void* target) {
  return static_cast<int32_t>(static_cast<Worker*>(target)->attached->size());
}

// A careless module: a bad index answers null without a report.
void* attachedAt(QeModuleContext*, void* target, int32_t index) {
  const auto& attached = *static_cast<Worker*>(target)->attached;
  return index >= 0 && static_cast<size_t>(index) < attached.size() ? attached[static_cast<size_t>(index)] : nullptr;
}

// ---- 153 and 164

bool progressed(QeModuleContext* context, QeNotifyProgressFn progress, void* parameter, uint32_t done,
                uint32_t total) {
  if (!progress || progress(done, total, parameter)) return true;
  report(context, QE_CANCELED, "stopped by the progress function");
  return false;
}

int32_t setCompiled(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter,
                    int32_t compiled) {
  for (uint32_t step = 1; step <= kSteps; ++step)
    if (!progressed(context, progress, parameter, step, kSteps)) return 0;
  static_cast<Worker*>(object)->compiled = compiled;
  return 1;
}

int32_t isCompiled(QeModuleContext*, void* object) { return static_cast<Worker*>(object)->compiled; }
int32_t compile(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter) {
  return setCompiled(context, object, progress, parameter, 1);
}
int32_t decompile(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter) {
  return setCompiled(context, object, progress, parameter, 0);
}

// Reports one step per item of the source input.
int32_t run(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter) {
  auto* self = static_cast<Worker*>(object);
  if (!self->compiled) {
    report(context, QE_NOT_COMPILED, "compile first");
    return 0;
  }
  if (!self->source) {
    report(context, QE_MISSING_SOURCE, "no input");
    return 0;
  }
  const auto* input = static_cast<const QeFloatStructuredInputMethods*>(
      services(context).types->getMethodTable(context, QE_FloatStructuredInput));
  const int32_t count = input ? input->getItemCount(context, self->source) : -1;
  if (count < 0) return 0;
  for (int32_t item = 1; item <= count; ++item)
    if (!progressed(context, progress, parameter, static_cast<uint32_t>(item), static_cast<uint32_t>(count)))
      return 0;
  return 1;
}

// ---- 163

int32_t clear(QeModuleContext* context, void* consumer, int32_t flag) {
  auto* self = static_cast<Worker*>(consumer);
  if (flag) {
    drop(context, self->source);
    self->source = nullptr;
  }
  return 1;
}

int32_t setSource(QeModuleContext* context, void* consumer, void* source) {
  if (source && !services(context).objects->isInstanceOf(context, source, QE_FloatStructuredInput)) {
    report(context, QE_INVALID_OBJECT, "a worker reads float structured inputs");
    return 0;
  }
  auto* self = static_cast<Worker*>(consumer);
  if (source) hold(context, source);
  drop(context, self->source);
  self->source = source;
  return 1;
}

void* getSource(QeModuleContext*, void* consumer) { return static_cast<Worker*>(consumer)->source; }

const QeAttachTargetImpl kAttachTarget = {attach, detach, attachedCount, attachedAt};
const QeCompilableImpl kCompilable = {isCompiled, compile, decompile};
const QeRunnableImpl kRunnable = {run};
const QeInputConsumerImpl kInputConsumer = {clear, setSource, getSource};

const void* workerInterface(QeModuleContext*, int32_t interfaceId) {
  switch (interfaceId) {
    case QE_IAttachTarget: return &kAttachTarget;
    case QE_ICompilable: return &kCompilable;
    case QE_IRunnable: return &kRunnable;
    case QE_IInputConsumer: return &kInputConsumer;
  }
  return nullptr;
}

extern const QeTypeDescriptor kWorkerDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kWorkerDescriptor};
uint32_t instanceSize() { return sizeof(Worker); }
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, workerInterface, nullptr, nullptr};
const QeTypeDescriptor kWorkerDescriptor = {
    QE_KIND_TYPE, 0, kWorkerType, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t enumerateDescriptors(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  return callback(context, &kWorkerDescriptor, user);
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  QeModuleContext* context = core->getContext(engine, 0);
  if (!context) return 0;
  const QeTypeDescriptor* registered = filter ? filter(context, &kWorkerDescriptor, 1, user) : &kWorkerDescriptor;
  return !registered || services(context).types->registerType(context, registered);
}

}  // namespace

const QeModuleDescriptor kWorkerModule = {
    QE_MODULE_MAGIC, "Worker", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerateDescriptors, nullptr, registerModule,
    {0, 0}};

_qeReference* createEngine() {
  static const QeModuleDescriptor* const modules[] = {&kWorkerModule};
  QeEngineParameters parameters{};
  parameters.linkedModules = modules;
  parameters.linkedModuleCount = 1;
  parameters.flags = QE_ENGINE_NO_MODULE_SEARCH;
  return qeCreateEngine(QE_API_VERSION, &parameters);
}

}  // namespace worker
