// The ink module's preprocessing pipeline: its JSON description (first byte 0) and its stored form read
// through interface 17 (first byte 1). A pipeline that is made stores and loads back to the same bytes, and
// processes a small ink.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "pipeline.h"
#include "qe/json.h"

namespace {

void exercise(fuzz::Engine& e, void* object) {
  using namespace preprocessing;
  QeModuleContext* c = e.context;
  auto* p = static_cast<PipelineObject*>(object);
  uint32_t size = 0;
  unsigned char* stored = e.services->stored->storeToMemory(c, object, &size);
  if (stored) {
    void* again = e.services->stored->loadFromMemory(c, stored, size);
    FUZZ_CHECK(again != nullptr);
    uint32_t size2 = 0;
    unsigned char* stored2 = e.services->stored->storeToMemory(c, again, &size2);
    FUZZ_CHECK(stored2 && size2 == size && std::memcmp(stored, stored2, size) == 0);
    e.services->memory->freeMemory(c, stored2);
    e.services->holds->releaseObject(c, again);
    e.services->memory->freeMemory(c, stored);
  }
  // Points, strokes and the mapping are freed with the context's memory, as the module made them.
  InkStrokes ink;
  Stroke strokes[2] = {};
  QeInkPoint points[2][5] = {{{0, 0}, {3, 9}, {6, 0}, {9, 9}, {12, 0}}, {{20, 3}, {21, 4}, {22, 3}, {22, 3}, {30, 1}}};
  void* block = e.services->memory->allocateArray(c, sizeof(Stroke), 2);
  if (!block) return;
  ink.strokes.items = static_cast<Stroke*>(block);
  ink.strokes.capacity = 2;
  for (int s = 0; s < 2; ++s) {
    auto* copy = static_cast<QeInkPoint*>(e.services->memory->allocateArray(c, sizeof(QeInkPoint), 5));
    if (!copy) break;
    std::memcpy(copy, points[s], sizeof points[s]);
    strokes[s] = {copy, 5, 5};
    ink.strokes.items[ink.strokes.count++] = strokes[s];
  }
  void* mapping = nullptr;
  FeatureTensor tensor{};
  static_cast<const PipelineMethods*>(p->header.methods)->process(c, p, &ink, &mapping, &tensor);
  if (tensor.ownsData) e.services->memory->freeMemory(c, tensor.data);
  if (mapping) e.services->holds->releaseObject(c, mapping);
  for (uint32_t s = 0; s < ink.strokes.count; ++s)
    if (ink.strokes.items[s].items) e.services->memory->freeMemory(c, ink.strokes.items[s].items);
  e.services->memory->freeMemory(c, ink.strokes.items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  if (size < 1 || size > 1 << 16) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  void* object = nullptr;
  if (data[0] == 0) {
    static const auto* json = static_cast<const QeIJson*>(qeGetInterface(e.engine, QE_IJson));
    const _qeString text = fuzz::text(rest);
    _qeReference* value = json->parse(e.engine, nullptr, &text);
    if (!value) return 0;
    const preprocessing::PipelineParameters block{value};
    _qeReference* pipeline = qeCreateObjectEx(e.engine, QE_PreprocessingPipeline, &block, sizeof block);
    qeReleaseObject(e.engine, value);
    if (!pipeline) return 0;
    object = e.services->references->resolveReference(e.context, pipeline);
    FUZZ_CHECK(object != nullptr);
    exercise(e, object);
    qeReleaseObject(e.engine, pipeline);
    return 0;
  }
  // The container around a pipeline record whose body is the input.
  std::string bytes = "QESO";
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  word(1);
  word(QE_PreprocessingPipeline);
  word(256);
  word(static_cast<uint32_t>(rest.size()));
  bytes += rest;
  object = e.services->stored->loadFromMemory(e.context, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!object) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    return 0;
  }
  exercise(e, object);
  e.services->holds->releaseObject(e.context, object);
  return 0;
}
