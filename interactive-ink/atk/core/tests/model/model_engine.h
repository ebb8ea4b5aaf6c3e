// The engine of the page-model tests: the real core loading the built document and ink modules, one for
// the whole program. The program answers qeGetInterface itself so that the model lock can be counted or
// refused.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "velinor/engine/context.h"

namespace model_engine {

std::shared_ptr<velinor::engine::Context> context();

// Lock calls through interface 168 (all threads) and the next `n` of them refused with INVALID_STATE.
std::atomic<int>& lockCalls();
void refuseLocks(int n);

// A temporary folder, removed at the end of the test.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

}  // namespace model_engine
