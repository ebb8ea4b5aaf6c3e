// XML read into the DOM: what reads is written; the written text reads back and writes the same text.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/dom.h"

namespace {

std::string write(fuzz::Engine& e, void* tree) {
  uint32_t length = 0;
  const QeDomServices* dom = e.services->dom;
  char* text = dom->writeXml(e.context, tree, dom->documentNode(e.context, tree), &length);
  FUZZ_CHECK(text != nullptr);
  std::string out(text, length);
  e.services->memory->freeMemory(e.context, text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  const QeServiceDirectory* s = e.services;
  QeDomTreeParameters block{QE_DOM_TREE_WITH_HISTORY, 0};
  void* tree = s->holds->holdNewObject(e.context, s->types->createObjectWithParams(e.context, QE_DomTree, &block, sizeof block));
  FUZZ_CHECK(tree != nullptr);
  if (s->dom->parseXml(e.context, tree, reinterpret_cast<const char*>(data), static_cast<uint32_t>(size))) {
    const std::string first = write(e, tree);
    void* copy =
        s->holds->holdNewObject(e.context, s->types->createObjectWithParams(e.context, QE_DomTree, &block, sizeof block));
    FUZZ_CHECK(s->dom->parseXml(e.context, copy, first.data(), static_cast<uint32_t>(first.size())) == 1);
    const std::string second = write(e, copy);
    if (second != first) std::fprintf(stderr, "first:  [%s]\nsecond: [%s]\n", first.c_str(), second.c_str());
    FUZZ_CHECK(second == first);
    s->holds->releaseObject(e.context, copy);
  } else {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
  }
  s->holds->releaseObject(e.context, tree);
  return 0;
}
