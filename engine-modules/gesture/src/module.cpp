// The module descriptor `VelinorGesture`: its 48 type and interface descriptors, their enumeration and
// their registration with an engine.
#include "analyzers.h"
#include "content_queries.h"
#include "event_logger.h"
#include "names.h"
#include "network_input.h"
#include "scorer.h"
#include "sampler.h"
#include "tables.h"
#include "analysis_context.h"
#include "stroke_features.h"
#include "task.h"

namespace gesture {
namespace {

const QeEngineCoreTable* gCoreTable = nullptr;

// The stroke-analysis type names the ink item type in its secondary word.
constexpr int32_t kInkItemType = 3103;

constexpr QeTypeDescriptor type(int32_t id, int32_t parent, const QeClassRecord* record,
                                const void* functions = nullptr, int32_t secondary = -1) {
  return {QE_KIND_TYPE, 0, id, parent, secondary, record, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor publicInterface(int32_t id, const void* api = nullptr, const void* invokers = nullptr) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, api, invokers, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor internalInterface(int32_t id, const void* functions) {
  return {QE_KIND_INTERNAL_INTERFACE, 0, id, -1, -1, nullptr, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}

constexpr int32_t kValueBase = QE_ValueObjectBase, kUserBase = QE_UserObjectBase;
const QeClassRecord* const P = &kPendingClass;

}  // namespace

// Public interfaces whose tables are not built yet carry none, so that the core refuses them instead
// of handing out a table of empty slots.
const QeTypeDescriptor kDescriptors[kDescriptorCount] = {
    type(QE_InkSampler, kUserBase, &kSamplerClass, &kSamplerFunctions),
    type(QE_GestureRecognizer, kUserBase, &kRecognizerClass),
    type(QE_GestureResults, kUserBase, &kResultsClass, &kResultsFunctions),
    type(QE_GestureResult, kUserBase, &kResultClass, &kResultFunctions),
    type(QE_GestureType3304, kUserBase, &kSettingsClass, &kSettingsFunctions),
    type(QE_GestureType3305, kUserBase, &kKnowledgeClass, &kKnowledgeFunctions),
    publicInterface(QE_ZOreSamplerPriv, &kSamplerApi),
    publicInterface(QE_ZOreSamplerListener, nullptr, &kSamplerListenerInvokers),
    publicInterface(QE_IGestureRecognizerPriv, &kRecognizerApi),
    publicInterface(QE_IGestureResultsPriv, &kResultsApi),
    publicInterface(QE_IGestureResultPriv, &kResultApi),
    publicInterface(QE_IGestureListener, nullptr, &kGestureListenerInvokers),
    type(QE_GestureAnalyzer, kValueBase, &kAnalyzerBaseClass, &kAnalyzerBaseApi),
    type(QE_GestureAnalyzer3341, QE_GestureAnalyzer, &kAnalyzerClasses[1]),
    type(QE_GestureAnalyzer3342, QE_GestureAnalyzer, &kAnalyzerClasses[2]),
    type(QE_GestureAnalyzer3343, QE_GestureAnalyzer, &kAnalyzerClasses[3]),
    internalInterface(QE_IGestureAnalyzer, &kDirectionMatcher),
    type(QE_GestureAnalyzer3345, QE_GestureAnalyzer, &kAnalyzerClasses[5]),
    type(QE_GestureAnalyzer3346, QE_GestureAnalyzer, &kAnalyzerClasses[6]),
    type(QE_GestureAnalyzer3347, QE_GestureAnalyzer, &kAnalyzerClasses[7]),
    type(QE_GestureAnalyzer3348, QE_GestureAnalyzer, &kAnalyzerClasses[8], &kLoopScoreApi),
    type(QE_GestureAnalyzer3349, QE_GestureAnalyzer, &kAnalyzerClasses[9], &kTurnsApi),
    type(QE_GestureAnalyzer3350, QE_GestureAnalyzer, &kAnalyzerClasses[10]),
    type(QE_GestureAnalyzer3351, QE_GestureAnalyzer, &kAnalyzerClasses[11]),
    type(QE_GestureAnalyzer3352, QE_GestureAnalyzer, &kAnalyzerClasses[12], &kAxisAnalyzerApi),
    type(QE_GestureAnalyzer3353, QE_GestureAnalyzer, &kAnalyzerClasses[13]),
    type(QE_GestureAnalyzer3354, QE_GestureAnalyzer, &kAnalyzerClasses[14]),
    type(QE_GestureAnalyzer3355, QE_GestureAnalyzer, &kAnalyzerClasses[15], &kDirectionApi),
    type(QE_GestureAnalyzer3356, QE_GestureAnalyzer, &kAnalyzerClasses[16], &kDirectionApi),
    type(QE_GestureAnalyzer3357, QE_GestureAnalyzer, &kAnalyzerClasses[17]),
    type(QE_GestureAnalyzer3358, QE_GestureAnalyzer, &kAnalyzerClasses[18]),
    type(QE_GestureAnalyzer3359, QE_GestureAnalyzer, &kAnalyzerClasses[19]),
    publicInterface(QE_IGestureRecognizerInternal),
    publicInterface(QE_IGestureTarget),
    type(QE_GestureEventLogger, kUserBase, &kEventLoggerClass, &kEventLoggerFunctions),
    type(QE_StrokeAnalysis, kUserBase, &kPendingStrokeClass, nullptr, kInkItemType),
    type(QE_GestureSettings, kUserBase, &kScorerClass, &kScorerApi),
    type(QE_GestureType3371, kUserBase, &kNetworkInputClass, &kNetworkInputApi),
    type(QE_StrokeAnalysisContext, kValueBase, &kContextBaseClass, &kContextApi),
    type(QE_StrokeAnalysisContext3373, QE_StrokeAnalysisContext, &kPagelessContextClass),
    type(QE_StrokeAnalysisContext3374, QE_StrokeAnalysisContext, P),
    type(QE_StrokeAnalysisContext3375, QE_StrokeAnalysisContext, &kNetworkPathContextClass),
    type(QE_GestureTask, kValueBase, P),
    type(QE_GestureTask3377, QE_GestureTask, &kTaskClass, &kTaskOperations),
    type(QE_GestureTask3378, QE_GestureTask, &kKnowledgeTaskClass, &kTaskOperations),
    internalInterface(QE_IGestureEnumNames, &kEnumNames),
    internalInterface(QE_IGestureResultBuilder, &kResultBuilder),
    internalInterface(QE_IGestureClassifier, &features::kClassifier),
};

namespace {

int32_t enumerateDescriptors(Context* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor& descriptor : kDescriptors)
    if (!(result = callback(context, &descriptor, user))) return 0;
  return result;
}

// A refused registration stops the run; the types registered before it stay.
int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter,
                       void* user) {
  gCoreTable = core;
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  int32_t result = 1;
  for (const QeTypeDescriptor& own : kDescriptors) {
    const QeTypeDescriptor* chosen = filter ? filter(context, &own, 0, user) : &own;
    if (!chosen) {
      result = 1;
      continue;
    }
    result = services(context)->types->registerType(context, chosen);
    if (!result) return 0;
  }
  return result;
}

const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, nullptr};

}  // namespace

const QeEngineCoreTable* coreTable() { return gCoreTable; }

}  // namespace gesture

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorGesture = {
    QE_MODULE_MAGIC,
    "Gesture",
    QE_MODULE_VERSION,
    QE_MODULE_VERSION,
    gesture::enumerateDescriptors,
    &gesture::kEngineDependency,
    gesture::registerModule,
    {0, 0},
};
