// The stroke-format registry of an ink: one registered copy of each distinct format, found by hash and
// equality, with the units of shared channels harmonised to the first registration's.
#include "tables.h"

namespace ink {
namespace {

const StrokeFormatMethods* fm(const StrokeFormat* f) { return formatMethods(f); }

uint32_t hashOf(Context* context, const StrokeFormat* format) {
  const Hasher* h = hasher(context);
  HashState state;
  h->start(&state);
  fm(format)->hash(context, format, h, &state);
  return h->finish(&state);
}

StrokeFormat* findEqual(Context* context, const FormatRegistry* r, const StrokeFormat* format, uint32_t hash,
                        RegistryNode** node = nullptr) {
  if (!r->buckets) return nullptr;
  for (RegistryNode* n = r->buckets[hash & (r->bucketCount - 1)]; n; n = n->nextInBucket)
    if (fm(n->format)->equals(context, n->format, format)) {
      if (node) *node = n;
      return n->format;
    }
  return nullptr;
}

// Newest registration first.
Chunk* findChannel(Context* context, FormatRegistry* r, const char* name, uint32_t kind, bool byKind) {
  for (RegistryNode* n = r->lastNode; n; n = n->previous) {
    uint32_t index;
    const bool found = byKind ? fm(n->format)->lookupChannelByKind(context, n->format, kind, &index)
                              : fm(n->format)->lookupChannel(context, n->format, name, &index);
    if (found) return n->format->channels[index];
  }
  return nullptr;
}

Chunk* findChannelByName(Context* context, FormatRegistry* r, const char* name) {
  return findChannel(context, r, name, 0, false);
}
Chunk* findChannelByKind(Context* context, FormatRegistry* r, uint32_t kind) {
  return findChannel(context, r, nullptr, kind, true);
}

const char* unitOf(const Chunk* channel, QeMeasurement* out) {
  if (out && (channel->definedFields & kFieldUnit)) *out = channel->unitExpression;
  return channel->definedFields & kFieldUnit ? channel->unit : nullptr;
}

const char* getChannelUnitByName(Context* context, FormatRegistry* r, const char* name, QeMeasurement* out) {
  const Chunk* channel = findChannelByName(context, r, name);
  if (!channel) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return unitOf(channel, out);
}

const char* getChannelUnitByKind(Context* context, FormatRegistry* r, uint32_t kind, QeMeasurement* out) {
  const Chunk* channel = findChannelByKind(context, r, kind);
  return channel ? unitOf(channel, out) : nullptr;
}

// Gives the clone's channels the units of the registered channels of the same kind (or name).
bool harmonise(Context* context, FormatRegistry* r, StrokeFormat* clone, uint8_t flags[2]) {
  for (uint32_t c = 0; c < clone->channelCount; ++c) {
    Chunk* channel = clone->channels[c];
    const Chunk* found = channel->standardIndex ? findChannelByKind(context, r, channel->standardIndex)
                                                : findChannelByName(context, r, channel->name);
    if (!found || !(found->definedFields & kFieldUnit)) continue;
    if (channel->definedFields & kFieldUnit) {
      double factor = 0;
      if (!units(context)->convert(context, &channel->unitExpression, &found->unitExpression, &factor)) {
        report(context, QE_INVALID_ARGUMENT);
        return false;
      }
      if (factor == 1.0) continue;
      char* unit = duplicateText(context, found->unit);
      if (!unit) return false;
      release(context, channel->unit);
      channel->unit = unit;
      channel->unitExpression = found->unitExpression;
      kChunkMethods.setAppliedFactor(context, channel, factor);
      if (channel->standardIndex == QE_CHANNEL_T) fm(clone)->updateTimeChannel(context, clone);
      flags[0] = 1;
    } else {
      char* unit = duplicateText(context, found->unit);
      if (!unit) return false;
      channel->unit = unit;
      channel->unitExpression = found->unitExpression;
      channel->definedFields |= kFieldUnit;
    }
  }
  return true;
}

bool growBuckets(Context* context, FormatRegistry* r) {
  const uint32_t count = r->bucketCount * 2;
  auto* buckets =
      static_cast<RegistryNode**>(services(context)->memory->allocateArray(context, sizeof(RegistryNode*), count));
  if (!buckets) return false;
  for (RegistryNode* n = r->firstNode; n; n = n->next) {
    const uint32_t b = hashOf(context, n->format) & (count - 1);
    n->nextInBucket = buckets[b];
    buckets[b] = n;
  }
  release(context, r->buckets);
  r->buckets = buckets;
  r->bucketCount = count;
  r->growThreshold = count * 3 / 4;
  return true;
}

void unlinkFromBucket(FormatRegistry* r, RegistryNode* node, uint32_t hash) {
  for (RegistryNode** at = &r->buckets[hash & (r->bucketCount - 1)]; *at; at = &(*at)->nextInBucket)
    if (*at == node) {
      *at = node->nextInBucket;
      --r->entryCount;
      return;
    }
}

StrokeFormat* registerFormat(Context* context, FormatRegistry* r, StrokeFormat* format, uint8_t flags[2]) {
  flags[0] = flags[1] = 0;
  if (r->formatCount >= 1 && r->formatCount <= 9)
    for (uint32_t k = 0; k < r->formatCount; ++k)
      if (r->formats[k] == format) return format;
  if (StrokeFormat* equal = findEqual(context, r, format, hashOf(context, format))) return equal;
  auto* clone = static_cast<StrokeFormat*>(services(context)->objects->cloneObject(context, format));
  if (!clone) return nullptr;
  if (!harmonise(context, r, clone, flags)) {
    services(context)->types->discardObject(context, clone);
    return nullptr;
  }
  const uint32_t hash = hashOf(context, clone);
  if (!r->buckets) {
    r->buckets = static_cast<RegistryNode**>(services(context)->memory->allocateArray(context, sizeof(RegistryNode*), 16));
    if (!r->buckets) {
      services(context)->types->discardObject(context, clone);
      return nullptr;
    }
    r->bucketCount = 16;
    r->growThreshold = 12;
  }
  if (StrokeFormat* equal = findEqual(context, r, clone, hash)) {
    services(context)->types->discardObject(context, clone);
    return equal;
  }
  auto* node = static_cast<RegistryNode*>(allocate(context, sizeof(RegistryNode)));
  if (!node) {
    services(context)->types->discardObject(context, clone);
    return nullptr;
  }
  node->format = static_cast<StrokeFormat*>(hold(context, clone));
  node->nextInBucket = r->buckets[hash & (r->bucketCount - 1)];
  r->buckets[hash & (r->bucketCount - 1)] = node;
  ++r->entryCount;
  if (!growArray(context, r->formats, r->formatCapacity, r->formatCount + 1)) {
    unlinkFromBucket(r, node, hash);
    drop(context, clone);
    release(context, node);
    return nullptr;
  }
  r->formats[r->formatCount++] = clone;
  node->previous = r->lastNode;
  node->next = nullptr;
  node->index = r->lastNode ? r->lastNode->index + 1 : 0;
  if (r->lastNode)
    r->lastNode->next = node;
  else
    r->firstNode = node;
  r->lastNode = node;
  // A table that cannot double keeps working at its current size.
  if (r->entryCount > r->growThreshold) growBuckets(context, r);
  return clone;
}

StrokeFormat* firstFormat(Context*, FormatRegistry* r, RegistryNode** cursor) {
  *cursor = r->firstNode;
  return *cursor ? (*cursor)->format : nullptr;
}
StrokeFormat* nextFormat(Context*, FormatRegistry*, RegistryNode** cursor) {
  if (*cursor) *cursor = (*cursor)->next;
  return *cursor ? (*cursor)->format : nullptr;
}

int32_t indexOfFormat(Context* context, FormatRegistry* r, const StrokeFormat* format) {
  RegistryNode* node = nullptr;
  return findEqual(context, r, format, hashOf(context, format), &node) ? static_cast<int32_t>(node->index) : -1;
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  auto* r = static_cast<FormatRegistry*>(object);
  const QeObjectHeader header = r->header;
  std::memset(r, 0, sizeof *r);
  r->header = header;
  return 1;
}

int32_t copy(Context* context, void*, const void*) {
  report(context, QE_INTERNAL_ERROR);
  return 0;
}

void destroy(Context* context, void* object) {
  auto* r = static_cast<FormatRegistry*>(object);
  for (RegistryNode* n = r->firstNode; n;) {
    RegistryNode* next = n->next;
    drop(context, n->format);
    release(context, n);
    n = next;
  }
  release(context, r->buckets);
  release(context, r->formats);
  r->firstNode = r->lastNode = nullptr;
  r->buckets = nullptr;
  r->formats = nullptr;
  destroyBase(context, object, QE_ValueObjectBase);
}

uint32_t instanceSize() { return sizeof(FormatRegistry); }
const QeConstructorTable kConstructors = {construct, copy, nullptr, nullptr};
const FormatRegistryMethods kMethods = {
    destroy,          descriptorAt(kRegistryIndex), findChannelByName, findChannelByKind, getChannelUnitByName,
    getChannelUnitByKind, registerFormat,           firstFormat,       nextFormat,        indexOfFormat,
};

}  // namespace

const QeClassRecord kFormatRegistryClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace ink
