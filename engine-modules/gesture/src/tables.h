// The class records and function tables that the module's descriptors publish.
#pragma once

#include "context.h"

namespace gesture {

extern const QeClassRecord kSettingsClass;
extern const QeGestureSettingsFunctions kSettingsFunctions;
extern const QeClassRecord kRecognizerClass;
extern const QeIGestureRecognizerPriv kRecognizerApi;
extern const QeGestureListenerInvokers kGestureListenerInvokers;
extern const QeSamplerListenerInvokers kSamplerListenerInvokers;
extern const QeClassRecord kResultsClass, kResultClass;
extern const QeGestureResultsFunctions kResultsFunctions;
extern const QeGestureResultFunctions kResultFunctions;
extern const QeIGestureResultsPriv kResultsApi;
extern const QeIGestureResultPriv kResultApi;
extern const QeClassRecord kSamplerClass;
extern const QeZOreSamplerPriv kSamplerApi;
extern const QeClassRecord kKnowledgeClass;
struct KnowledgeFunctions {
  int32_t (*currentVersion)(Context* context);
};
extern const KnowledgeFunctions kKnowledgeFunctions;
// What the knowledge-driven task reads of a knowledge object.
const QeGestureFeatureConfig* knowledgeFeatureConfig(const void* knowledge);
uint32_t knowledgeLabelCount(const void* knowledge);
const char* knowledgeLabelAt(const void* knowledge, uint32_t index);
void* knowledgeNetwork(const void* knowledge);  // not held; null when there is none
uint16_t knowledgeVersion(const void* knowledge);
extern const QeClassRecord kPendingStrokeClass;
struct EnumNames;  // names.h
extern const EnumNames kEnumNames;

// Types whose parts are not built yet: they register, but cannot be created.
extern const QeClassRecord kPendingClass;
struct PendingTable {
  const void* reserved[1];
};
extern const PendingTable kPendingFunctions;

// The 48 descriptors in ascending id order.
constexpr int kDescriptorCount = 48;
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];
enum DescriptorIndex : int {
  kSamplerIndex = 0,
  kRecognizerIndex = 1,
  kResultsIndex = 2,
  kResultIndex = 3,
  kSettingsIndex = 4,
  kKnowledgeIndex = 5,
  kEventLoggerIndex = 34,
  kPendingIndex = 35,
  kContextIndex = 38,
  kPagelessContextIndex = 39,
  kScorerIndex = 36,
  kNetworkInputIndex = 37,
  kTask3377Index = 43,
  kTask3378Index = 44,
  kContext3375Index = 41,
};
constexpr const QeTypeDescriptor* descriptorAt(int index) { return &kDescriptors[index]; }

}  // namespace gesture
