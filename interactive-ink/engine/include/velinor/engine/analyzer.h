// The analyzer's result: the split of a page's ink into text and non-text, lines and blocks.
#pragma once

#include <cstdint>

#include "qe/config.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/selection.h"  // the selection modifiers

namespace velinor::analyzer {

using velinor::engine::EngineObject;
using velinor::engine::Expected;
using velinor::ink::SelectionModifier;

// The class forced on strokes (the diagram beautification passes 2).
enum class AnalyzerStrokeType : uint32_t {};

// Any object that implements interface 2110. Targets are normally ink selections.
class IAnalyzerResult : public velinor::engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IAnalyzerResult() noexcept = default;
  explicit IAnalyzerResult(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> selectTextStrokes_(const EngineObject& target, SelectionModifier modifier) const;
  Expected<void> selectNonTextStrokes_(const EngineObject& target, SelectionModifier modifier) const;
  Expected<void> selectFrozenStrokes_(const EngineObject& target, SelectionModifier modifier) const;
  Expected<int32_t> getLineCount_() const;
  Expected<void> selectLineStrokesAt_(int32_t index, const EngineObject& target, SelectionModifier modifier) const;
  Expected<int32_t> getBlockCount_() const;
  Expected<void> selectBlockStrokesAt_(int32_t index, const EngineObject& target, SelectionModifier modifier) const;
  Expected<void> forceTextNonText_(const EngineObject& target, AnalyzerStrokeType type) const;
  Expected<void> forceTextBlock_(const EngineObject& target) const;
  Expected<void> forceRecompute_(const EngineObject& target) const;
  Expected<void> forceTextLine_(const EngineObject& target) const;
};

// A result obtained from a content field's recognition result; no constructor of its own.
class AnalyzerResult : public IAnalyzerResult {
 public:
  using IAnalyzerResult::IAnalyzerResult;
  AnalyzerResult() noexcept = default;
};

}  // namespace velinor::analyzer
