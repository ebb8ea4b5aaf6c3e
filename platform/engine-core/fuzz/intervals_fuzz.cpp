// Interval strings of the ink module: a text that parses formats to a text that parses to the same
// intervals and formats the same again.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "intervals.h"
#include "qe/ink.h"

namespace {

std::string format(fuzz::Engine& e, const ink::IntervalList& list) {
  char* text = ink::formatIntervals(e.context, list.segments, list.count);
  FUZZ_CHECK(text != nullptr);
  std::string out = text;
  e.services->memory->freeMemory(e.context, text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  static void* ink = [] {
    fuzz::Engine& en = fuzz::engine(true);
    _qeReference* reference = qeCreateObject(en.engine, QE_Ink);
    FUZZ_CHECK(reference != nullptr);
    return en.services->references->resolveReference(en.context, reference);
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.find('\0') != std::string::npos) return 0;  // the reader takes a zero-terminated text
  ink::IntervalList list{};
  if (ink::parseIntervals(e.context, &list, input.c_str(), ink) != 1) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    ink::freeIntervals(e.context, &list);
    return 0;
  }
  const std::string first = format(e, list);
  ink::IntervalList again{};
  FUZZ_CHECK(ink::parseIntervals(e.context, &again, first.c_str(), ink) == 1);
  FUZZ_CHECK(format(e, again) == first);
  ink::freeIntervals(e.context, &again);
  ink::freeIntervals(e.context, &list);
  return 0;
}
