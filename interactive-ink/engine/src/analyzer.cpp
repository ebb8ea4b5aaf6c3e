#include "velinor/engine/analyzer.h"

#include "velinor/engine/binding.h"

namespace velinor::analyzer {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIAnalyzerResult> analyzerApi{QE_IAnalyzerResult};

template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> analyzer(const ManagedObject& self, const char* method, Function QeIAnalyzerResult::*word,
                        Arguments... arguments) {
  return call<Kind>(analyzerApi, method, word, self.reference(), arguments...);
}

int32_t raw(SelectionModifier modifier) { return static_cast<int32_t>(modifier); }

}  // namespace

Expected<void> IAnalyzerResult::selectTextStrokes_(const EngineObject& target, SelectionModifier modifier) const {
  return analyzer<Action>(*this, "selectTextStrokes_", &QeIAnalyzerResult::selectTextStrokes, target.reference(),
                          raw(modifier));
}
Expected<void> IAnalyzerResult::selectNonTextStrokes_(const EngineObject& target, SelectionModifier modifier) const {
  return analyzer<Action>(*this, "selectNonTextStrokes_", &QeIAnalyzerResult::selectNonTextStrokes,
                          target.reference(), raw(modifier));
}
Expected<void> IAnalyzerResult::selectFrozenStrokes_(const EngineObject& target, SelectionModifier modifier) const {
  return analyzer<Action>(*this, "selectFrozenStrokes_", &QeIAnalyzerResult::selectFrozenStrokes,
                          target.reference(), raw(modifier));
}
Expected<int32_t> IAnalyzerResult::getLineCount_() const {
  return analyzer<Count<>>(*this, "getLineCount_", &QeIAnalyzerResult::getLineCount);
}
Expected<void> IAnalyzerResult::selectLineStrokesAt_(int32_t index, const EngineObject& target,
                                                     SelectionModifier modifier) const {
  return analyzer<Action>(*this, "selectLineStrokesAt_", &QeIAnalyzerResult::selectLineStrokesAt, index,
                          target.reference(), raw(modifier));
}
Expected<int32_t> IAnalyzerResult::getBlockCount_() const {
  return analyzer<Count<>>(*this, "getBlockCount_", &QeIAnalyzerResult::getBlockCount);
}
Expected<void> IAnalyzerResult::selectBlockStrokesAt_(int32_t index, const EngineObject& target,
                                                      SelectionModifier modifier) const {
  return analyzer<Action>(*this, "selectBlockStrokesAt_", &QeIAnalyzerResult::selectBlockStrokesAt, index,
                          target.reference(), raw(modifier));
}
Expected<void> IAnalyzerResult::forceTextNonText_(const EngineObject& target, AnalyzerStrokeType type) const {
  return analyzer<Action>(*this, "forceTextNonText_", &QeIAnalyzerResult::forceTextNonText, target.reference(),
                          static_cast<int32_t>(type));
}
Expected<void> IAnalyzerResult::forceTextBlock_(const EngineObject& target) const {
  return analyzer<Action>(*this, "forceTextBlock_", &QeIAnalyzerResult::forceTextBlock, target.reference());
}
Expected<void> IAnalyzerResult::forceRecompute_(const EngineObject& target) const {
  return analyzer<Action>(*this, "forceRecompute_", &QeIAnalyzerResult::forceRecompute, target.reference());
}
Expected<void> IAnalyzerResult::forceTextLine_(const EngineObject& target) const {
  return analyzer<Action>(*this, "forceTextLine_", &QeIAnalyzerResult::forceTextLine, target.reference());
}

}  // namespace velinor::analyzer
