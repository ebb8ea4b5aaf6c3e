// Engines: a process-wide table of live engines, so that an engine handle is checked like any reference.
#include <cstdlib>

#include "core.h"
#include "kernel/alloc_seam.h"

namespace qecore {
namespace {

constexpr size_t kMaxEngines = handle::kMaxEngines;

std::mutex gEnginesMutex;
std::atomic<Engine*> gEngines[kMaxEngines];
std::atomic<uint32_t> gEngineGenerations[kMaxEngines];
std::atomic<uint64_t> gNextSerial{1};

constexpr uintptr_t kEngineTag = handle::kEngineTag << handle::kTagShift;

QeModuleContext* getContext(_qeReference* engineHandle, int32_t) {
  Engine* engine = lookupEngine(engineHandle);
  return engine ? &engine->context : nullptr;
}

const QeEngineCoreTable kCoreTable = {QE_MODULE_VERSION, {}, getContext};

}  // namespace

const QeEngineCoreTable* coreTable() { return &kCoreTable; }

Engine* lookupEngine(_qeReference* handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if ((value & (handle::kTagMask << handle::kTagShift)) != kEngineTag) return nullptr;
  const size_t slot = value & 0xFF;
  const uint32_t generation = static_cast<uint32_t>(value >> 8) & handle::kEngineGenerationMask;
  if (slot >= kMaxEngines) return nullptr;
  if ((gEngineGenerations[slot].load() & handle::kEngineGenerationMask) != generation) return nullptr;
  return gEngines[slot].load();
}

Engine* newEngine() {
  std::lock_guard<std::mutex> lock(gEnginesMutex);
  for (size_t slot = 0; slot < kMaxEngines; ++slot) {
    if (gEngines[slot].load()) continue;
    auto* engine = new (seamed) Engine;
    if (!engine) {
      setError(nullptr, QE_OUT_OF_MEMORY, "cannot allocate an engine");
      return nullptr;
    }
    engine->slot = static_cast<uint8_t>(slot);
    engine->serial = gNextSerial.fetch_add(1);
    const uint32_t generation = gEngineGenerations[slot].load() & handle::kEngineGenerationMask;
    engine->handle = reinterpret_cast<_qeReference*>(kEngineTag | uintptr_t{generation} << 8 | slot);
    engine->context.engine = engine->handle;
    engine->context.services = reinterpret_cast<uintptr_t>(serviceDirectory());
    engine->context.clients = reinterpret_cast<uintptr_t>(clientServices());
    gEngines[slot].store(engine);
    return engine;
  }
  setError(nullptr, QE_LIMIT_EXCEEDED, "too many engines alive (at most %zu)", kMaxEngines);
  return nullptr;
}

void deleteEngine(Engine* engine) {
  // Destroy callbacks of clients still call into the engine, so its handle lives until the objects are gone.
  dropAllReferences(*engine);
  if (ObjectRecord* charset = engine->defaultCharset.exchange(nullptr)) release(charset);
  {
    std::lock_guard<std::mutex> lock(gEnginesMutex);
    gEngineGenerations[engine->slot].fetch_add(1);
    gEngines[engine->slot].store(nullptr);
  }
  for (void* block : engine->contextBlocks) std::free(block);
  forgetErrors(engine);
  delete engine;
}

}  // namespace qecore
