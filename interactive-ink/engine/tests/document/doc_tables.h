// The engine for the document binding tests: the real core loading the built document and ink modules from
// their folders, one for the whole program. The program answers qeGetInterface itself and hands out
// wrapped copies of the document and page tables, which count and record some calls or answer scripted
// values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "qe/module.h"
#include "velinor/engine/context.h"

namespace doc_tables {

struct Counts {
  std::atomic<int> getId{0};            // 3221, entry 1
  std::atomic<int> getPageIdAt{0};      // 3220, entry 41
  std::atomic<int> lastCapacity{0};     // the record's byteCount on entry of the last of those two
  std::atomic<int> attributeAt{0};      // 3287, entry 4
  std::atomic<int> nameCapacity{0};     // its name record's byteCount on entry of the last call
  std::atomic<int> attributeText{0};    // 3287, entry 1
  std::atomic<uintptr_t> passed[3] = {0, 0, 0};  // the arguments after the page of the last 3221 entry 13-18, 24
  std::atomic<int> fetches{0};          // qeGetInterface calls for a refused id
  std::atomic<bool> lastStubNull{false};  // the callback pair of the last asynchronous document entry
  std::atomic<bool> lastRecordNull{false};
  std::atomic<int> messages{0};         // 3294, entry 7
  std::atomic<int> applies{0};          // 3239, entry 0
  std::atomic<int> gestureReads{0};     // 3223, entry 18
  std::atomic<int> configurationReads{0};  // 3224, entry 10
  std::atomic<int> lastShortCapacity{0};   // the first record's byteCount on entry of the last of those two
};
Counts& counts();

// Entry 1 of 3221 answers this text instead of the module.
void scriptPageId(std::optional<std::string> id);
// Entry 1 of 3220 answers this value (with an error when -1).
void scriptIsModified(std::optional<int32_t> value);
// Entry 23 of 3221 answers this value (with an error when all bits are set).
void scriptInkTagId(std::optional<int64_t> value);
// Entry 0 of 3239 answers this value (with an error when -1) instead of the module.
void scriptApply(std::optional<int32_t> value);
// qeGetInterface answers null (with an error) for this id while set; 0: none.
void refuseInterface(int32_t interfaceId);

std::shared_ptr<velinor::engine::Context> context();

// The program's own operator new (on this thread): allocations larger than `bytes` fail (0: none), and
// the next allocation fails once when `next` is set.
void failAllocationsAbove(std::size_t bytes);
void failNextAllocation();

// The engine's module context, lent by a probe module registered once: the layout's own operations that
// no client interface offers yet (adding pens and fonts, making their iterators) are reached through it.
QeModuleContext* probeContext();

// A temporary folder, removed at the end of the test.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::filesystem::path path;
};

}  // namespace doc_tables
