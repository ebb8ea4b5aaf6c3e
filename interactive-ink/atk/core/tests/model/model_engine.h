// The engine of the page-model tests: the real core loading the built document and ink modules, one for
// the whole program. The program answers qeGetInterface itself so that the model lock can be counted or
// refused.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "velinor/engine/context.h"

namespace model_engine {

std::shared_ptr<velinor::engine::Context> context();

// Lock calls through interface 168 (all threads) and the next `n` of them refused with INVALID_STATE.
std::atomic<int>& lockCalls();
void refuseLocks(int n);

// A free stroke of the document's ink format from (x, y) to (x + 10, y + 10), and the same placed on the
// page's document layer (the selection of it).
velinor::ink::InkStroke diagonalStroke(float x, float y = 0.0f);
atk::core::Selection placeStroke(atk::core::Layout& layout, float x, float y = 0.0f);

// A temporary folder, removed at the end of the test.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

// Each test: the engine, no refused locks, a temporary folder.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context());
    ASSERT_FALSE(folder.path.empty());
    refuseLocks(0);
  }
  void TearDown() override { refuseLocks(0); }
  TempFolder folder;
};

// ... and a new document of one page.
class PageModelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    if (HasFatalFailure()) return;
    document = atk::core::Document::open(folder.file("page.qvn"), true);
    page = document->addPage();
  }
  std::shared_ptr<atk::core::Document> document;
  atk::core::Page page;
};

}  // namespace model_engine
