// The engine for the ink binding tests: the real core loading the built ink module from its folder, one
// for the whole program (binding tables are cached per process). The program answers qeGetInterface
// itself and hands out counting copies of a few module tables.
#pragma once

#include <atomic>
#include <memory>

#include "velinor/engine/context.h"

namespace ink_tables {

struct Counts {
  std::atomic<int> geometry{0};          // every entry of 3130
  std::atomic<int> getChannelNameAt{0};  // 3122, entry 1
  std::atomic<int> getSampleRate{0};     // 3122, entry 6
  std::atomic<int> fitterSync{0};        // 3179, entry 0
  std::atomic<int> getLabel{0};          // 3133, entry 0
  std::atomic<int> convert{0};           // 151 (charsets), entry 2
  std::atomic<int> getUndoInfo{0};       // 167 (histories)
  std::atomic<int> getSelector{0};       // 3178, entry 3
  std::atomic<int> styleIterator{0};     // every entry of 3180
  std::atomic<int> activeAreaId{0};      // 3324, entry 16
};
Counts& counts();

// When set, entry 6 of 3122 answers this instead of the module.
void scriptSampleRate(bool scripted, float rate);
// When set, entry 1 of 3128 answers null without an error.
void scriptNullStrokes(bool scripted);
// When set, entry 0 of 3122 reads as null (the table must have been fetched).
void dropChannelCount(bool dropped);

// Gesture answers the module never gives: a sensitivity of -1.0, an intent answer, an active-area id (3322, 3324).
void scriptSensitivity(bool scripted, float answer);
void scriptIntentAnswer(bool scripted, int32_t answer);
void scriptActiveAreaId(bool scripted, const char* id);

// The program's context (made on first use, kept to the end).
std::shared_ptr<velinor::engine::Context> context();

}  // namespace ink_tables
