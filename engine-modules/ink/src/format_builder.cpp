// Stroke format builder: collects channels and a sample rate, then makes a stroke format of them.
#include "tables.h"

namespace ink {
namespace {

StrokeFormatBuilder* builderOf(void* object) { return static_cast<StrokeFormatBuilder*>(object); }
const StrokeFormatBuilder* builderOf(const void* object) { return static_cast<const StrokeFormatBuilder*>(object); }

void removeAllChannels(Context* context, void* object) {
  StrokeFormatBuilder* b = builderOf(object);
  for (uint32_t c = 0; c < b->channelCount; ++c) drop(context, b->channels[c]);
  b->channelCount = 0;
}

void clear(Context* context, void* object) {
  removeAllChannels(context, object);
  builderOf(object)->samplingMode = 0;
  builderOf(object)->sampleRate = 1000.0f;
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  StrokeFormatBuilder* b = builderOf(object);
  b->channels = nullptr;
  b->channelCount = b->channelCapacity = 0;
  b->sampleRate = 1000.0f;
  b->samplingMode = 0;
  return 1;
}

void destroy(Context* context, void* object) {
  removeAllChannels(context, object);
  release(context, builderOf(object)->channels);
  builderOf(object)->channels = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

// The array grows by exactly one element: builders hold few channels.
int32_t append(Context* context, StrokeFormatBuilder* b, Chunk* channel) {
  if (b->channelCapacity < b->channelCount + 1) {
    void* grown =
        services(context)->memory->reallocateArray(context, b->channels, sizeof(Chunk*), b->channelCount + 1);
    if (!grown) {
      drop(context, channel);
      return 0;
    }
    b->channels = static_cast<Chunk**>(grown);
    b->channelCapacity = b->channelCount + 1;
  }
  b->channels[b->channelCount++] = channel;
  return 1;
}

int32_t addChannel(Context* context, void* object, const char* name) {
  const QeInkChunkParameters parameters = {name};
  void* chunk = services(context)->types->createObjectWithParams(context, QE_InkChunk, &parameters, sizeof parameters);
  if (!hold(context, chunk)) return 0;
  return append(context, builderOf(object), static_cast<Chunk*>(chunk));
}

int32_t addChannelCopy(Context* context, void* object, const Chunk* source) {
  void* chunk = services(context)->objects->cloneObject(context, source);
  if (!hold(context, chunk)) return 0;
  return append(context, builderOf(object), static_cast<Chunk*>(chunk));
}

Chunk* getChannelByName(Context*, const void* object, const char* name) {
  const StrokeFormatBuilder* b = builderOf(object);
  for (uint32_t c = 0; c < b->channelCount; ++c)
    if (sameText(b->channels[c]->name, name)) return b->channels[c];
  return nullptr;
}

Chunk* channelOrReport(Context* context, void* object, const char* name) {
  Chunk* chunk = getChannelByName(context, object, name);
  if (!chunk) report(context, QE_INVALID_ARGUMENT);
  return chunk;
}

int32_t setChannelUnit(Context* context, void* object, const char* name, const char* unit) {
  Chunk* chunk = channelOrReport(context, object, name);
  return chunk ? kChunkMethods.setUnit(context, chunk, unit) : 0;
}
int32_t setChannelQuantization(Context* context, void* object, const char* name, float v) {
  Chunk* chunk = channelOrReport(context, object, name);
  return chunk ? kChunkMethods.setQuantization(context, chunk, v) : 0;
}
int32_t setChannelMin(Context* context, void* object, const char* name, float v) {
  Chunk* chunk = channelOrReport(context, object, name);
  return chunk ? kChunkMethods.setMin(context, chunk, v) : 0;
}
int32_t setChannelMax(Context* context, void* object, const char* name, float v) {
  Chunk* chunk = channelOrReport(context, object, name);
  return chunk ? kChunkMethods.setMax(context, chunk, v) : 0;
}

void setSampleRate(Context*, void* object, float rate, int32_t uniform) {
  builderOf(object)->sampleRate = rate;
  builderOf(object)->samplingMode = uniform ? 2 : 1;
}

StrokeFormat* createStrokeFormat(Context* context, void* object) {
  const StrokeFormatBuilder* b = builderOf(object);
  const QeInkStrokeFormatParameters parameters = {b->channelCount, reinterpret_cast<void* const*>(b->channels),
                                                  b->sampleRate, b->samplingMode};
  return static_cast<StrokeFormat*>(services(context)->types->createObjectWithParams(
      context, QE_InkStrokeFormat, &parameters, sizeof parameters));
}

// ---- QE_ZOreStrokeFormat on the builder's current contents

uint32_t getChannelCount(Context*, const void* b) { return builderOf(b)->channelCount; }
const char* getChannelNameAt(Context*, const void* b, uint32_t i) { return builderOf(b)->channels[i]->name; }
const char* getChannelUnitAt(Context* context, const void* b, uint32_t i) {
  return kChunkMethods.getUnit(context, builderOf(b)->channels[i]);
}
int32_t getQuantization(Context* context, const void* b, uint32_t i, float* out) {
  return kChunkMethods.getQuantization(context, builderOf(b)->channels[i], out);
}
int32_t getMin(Context* context, const void* b, uint32_t i, float* out) {
  return kChunkMethods.getMin(context, builderOf(b)->channels[i], out);
}
int32_t getMax(Context* context, const void* b, uint32_t i, float* out) {
  return kChunkMethods.getMax(context, builderOf(b)->channels[i], out);
}
float getSampleRate(Context*, const void* b) { return builderOf(b)->sampleRate; }
int32_t isSampleRateUniform(Context*, const void* b) { return builderOf(b)->samplingMode == 2; }
int32_t lookupChannel(Context*, const void* object, const char* name, uint32_t* index) {
  const StrokeFormatBuilder* b = builderOf(object);
  for (uint32_t c = 0; c < b->channelCount; ++c)
    if (sameText(b->channels[c]->name, name)) {
      if (index) *index = c;
      return 1;
    }
  return 0;
}
int32_t lookupChannelByKind(Context*, const void* object, uint32_t kind, uint32_t* index) {
  const StrokeFormatBuilder* b = builderOf(object);
  for (uint32_t c = 0; c < b->channelCount; ++c)
    if (b->channels[c]->standardIndex == kind) {
      if (index) *index = c;
      return 1;
    }
  return 0;
}

const StrokeFormatImpl kBuilderFormatImpl = {
    getChannelCount, getChannelNameAt,    getChannelUnitAt, getQuantization, getMin,
    getMax,          getSampleRate, isSampleRateUniform, lookupChannel,  lookupChannelByKind,
};

struct BuilderMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  void (*clear)(Context*, void*);
  void (*removeAllChannels)(Context*, void*);
  void (*setSampleRate)(Context*, void*, float, int32_t);
  Chunk* (*getChannelByName)(Context*, const void*, const char*);
  StrokeFormatImpl format;
};
const BuilderMethods kMethods = {destroy,          descriptorAt(kStrokeFormatBuilderIndex),
                                 clear,            removeAllChannels,
                                 setSampleRate,    getChannelByName,
                                 kBuilderFormatImpl};

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ZOreStrokeFormat) return &kMethods.format;
  if (id == QE_ZOreStrokeFormatBuilder) return &kStrokeFormatBuilderImpl;
  return nullptr;
}

uint32_t instanceSize() { return sizeof(StrokeFormatBuilder); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

}  // namespace

const StrokeFormatBuilderImpl kStrokeFormatBuilderImpl = {
    clear,         addChannel,    addChannelCopy, setChannelUnit,    setChannelQuantization,
    setChannelMin, setChannelMax, setSampleRate,  createStrokeFormat,
};

const QeClassRecord kStrokeFormatBuilderClass = {instanceSize, &kMethods, &kConstructors,
                                                 getInterface, nullptr,   nullptr};

}  // namespace ink
