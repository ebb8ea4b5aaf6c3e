// Documents and the model lock over the real document and ink modules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "atk/core/file_utils.h"
#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"

namespace {

using atk::core::Document;
using atk::core::ModelLock;
using atk::core::Page;

class DocumentTest : public model_engine::ModelTest {};

// Runs first in the program (gtest keeps file order): nothing has drawn an id before.
TEST_F(DocumentTest, IdsStartAtOneGrowAndAreSharedByOnePath) {
  const std::string path = folder.file("a.qvn");
  unsigned first = 0;
  {
    auto a = Document::open(path, true);
    first = a->sessionID();
    EXPECT_EQ(first, 1u);
    auto again = Document::open(path, false);
    EXPECT_EQ(again.get(), a.get());
    // Another spelling of the same file.
    auto spelled = Document::open(folder.file("./x/../a.qvn"), false);
    EXPECT_EQ(spelled.get(), a.get());
    EXPECT_TRUE(Document::isOpened(path));
    a->save();
  }
  EXPECT_FALSE(Document::isOpened(path));
  EXPECT_FALSE(Document::isOpened(""));
  auto reopened = Document::open(path, false);
  EXPECT_GT(reopened->sessionID(), first);
}

TEST_F(DocumentTest, EmptyPathIsRefused) {
  try {
    Document::open("", true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "empty path not allowed");
  }
}

TEST_F(DocumentTest, AddPageAtChecksItsIndex) {
  auto document = Document::open(folder.file("pages.qvn"), true);
  document->addPage();
  const Page appended = document->addPageAt(1);
  EXPECT_EQ(document->numberOfPages(), 2);
  EXPECT_EQ(document->indexOfPage(appended), 1);
  EXPECT_TRUE(document->hasPages());
  for (int index : {-1, 3}) {
    try {
      document->addPageAt(index);
      FAIL() << index;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "invalid index");
    } catch (...) {
      FAIL() << "not an invalid_argument: " << index;
    }
    EXPECT_EQ(document->numberOfPages(), 2) << index;
  }
  // A page put in front moves the others back.
  const Page front = document->addPageAt(0);
  EXPECT_EQ(document->indexOfPage(front), 0);
  EXPECT_EQ(document->indexOfPage(appended), 2);
  EXPECT_EQ(document->pageId(0), front.id());
  EXPECT_TRUE(document->removeFirstPage());
  EXPECT_EQ(document->numberOfPages(), 2);
}

TEST_F(DocumentTest, RemovingAMissingPageAnswersFalse) {
  auto document = Document::open(folder.file("empty.qvn"), true);
  EXPECT_FALSE(document->removeLastPage());
  EXPECT_FALSE(document->removePageAt(4));
  EXPECT_EQ(document->indexOfPage(Page()), -1);
}

TEST_F(DocumentTest, NewPagesTakeTheKitStrokeFormat) {
  const velinor::ink::InkStrokeFormat format = atk::core::DocumentConfiguration::inkStrokeFormat();
  ASSERT_EQ(format.getChannelCount_().get(), 4);
  const char* names[] = {"X", "Y", "F", "T"};
  const char* units[] = {"mm", "mm", "", "ms"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(format.getChannelNameAt_(i).get(), names[i]) << i;
    // F has no unit: the module answers none, or an empty one.
    const auto unit = format.getChannelUnitAt_(i);
    EXPECT_EQ(unit.valid ? unit.value : "", units[i]) << i;
  }
  auto document = Document::open(folder.file("ink.qvn"), true);
  Page page = document->addPage();
  const velinor::ink::ZOrePriv ink(page.ink());
  for (int i = 0; i < 4; ++i) {
    const auto unit = ink.getChannelUnit_(names[i]);
    EXPECT_EQ(unit.valid ? unit.value : "", units[i]) << i;
  }
  EXPECT_STREQ(atk::core::DocumentConfiguration::POINTER_INFO_SIGNATURE, "FFFJ");
}

TEST_F(DocumentTest, TemporaryNamesPrintWholeIds) {
  struct Case {
    uint64_t pid, thread;
    unsigned id;
    const char* name;
  };
  for (const Case& c : {Case{0x1f4, 0x2a, 5, ".tmp000001f4-0000002a-5~"},
                        Case{0x1f4, 0x7f0123456789ULL, 0x1a, ".tmp000001f4-7f0123456789-1a~"},
                        Case{0, 0, 1, ".tmp00000000-00000000-1~"}}) {
    EXPECT_EQ(Document::temporaryName(c.pid, c.thread, c.id), c.name);
  }
}

TEST_F(DocumentTest, TemporaryDocumentsAreRegisteredAndFresh) {
  auto a = Document::openTemp();
  auto b = Document::openTemp();
  EXPECT_NE(a->sessionID(), b->sessionID());
  EXPECT_NE(a->filePath(), b->filePath());
  EXPECT_TRUE(Document::isOpened(a->filePath()));
  const std::string name = std::filesystem::path(a->filePath()).filename().string();
  EXPECT_EQ(name.rfind(".tmp", 0), 0u) << name;
  EXPECT_EQ(name.back(), '~');
  EXPECT_EQ(Document::retrieve(a->_document()).get(), a.get());
}

// Temporary names are relative: they land in the working folder, which the test points at its folder.
TEST_F(DocumentTest, ATemporaryDocumentNeverTakesAnExistingFile) {
  struct InFolder {
    explicit InFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path()) {
      std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
  } inFolder(folder.path);
  auto first = Document::openTemp();
  const unsigned next = first->sessionID() + 1;
  const uint64_t pid = static_cast<uint64_t>(getpid());
  const uint64_t thread = static_cast<uint64_t>(pthread_self());
  for (unsigned id = next; id < next + 3; ++id) std::ofstream(Document::temporaryName(pid, thread, id)) << "kept";
  auto second = Document::openTemp();
  EXPECT_EQ(second->sessionID(), next + 3);
  second->addPage();
  second->save();
  for (unsigned id = next; id < next + 3; ++id) {
    std::ifstream file(Document::temporaryName(pid, thread, id));
    std::string text;
    file >> text;
    EXPECT_EQ(text, "kept") << id;
  }
}

TEST_F(DocumentTest, RetrieveFindsOrRegisters) {
  auto opened = Document::open(folder.file("r.qvn"), true);
  // Another handle on the same engine document.
  const velinor::document::Document again = opened->_document();
  EXPECT_EQ(Document::retrieve(again).get(), opened.get());
  // An engine document no kit document wraps yet.
  const velinor::document::Document bare(folder.file("bare.qvn"), folder.file("tmp"), false, true);
  auto wrapped = Document::retrieve(bare);
  EXPECT_NE(wrapped.get(), opened.get());
  EXPECT_GT(wrapped->sessionID(), opened->sessionID());
  EXPECT_TRUE(Document::isOpened(wrapped->filePath()));
  EXPECT_EQ(Document::retrieve(bare).get(), wrapped.get());
}

TEST_F(DocumentTest, SaveAsMovesTheRegistryAfterTheEngineSaved) {
  auto document = Document::open(folder.file("old.qvn"), true);
  document->addPage();
  document->save();
  const std::string oldPath = document->filePath();
  const unsigned id = document->sessionID();
  document->saveAs(folder.file("new.qvn"));
  EXPECT_TRUE(Document::isOpened(folder.file("new.qvn")));
  EXPECT_FALSE(Document::isOpened(oldPath));
  EXPECT_EQ(document->sessionID(), id);
  EXPECT_EQ(Document::open(folder.file("new.qvn"), false).get(), document.get());
  // A refused save keeps the registry as it was.
  EXPECT_THROW(document->saveAs(folder.file("missing/dir/../../x\\y/z.qvn")), velinor::engine::EngineError);
  EXPECT_TRUE(Document::isOpened(folder.file("new.qvn")));
}

TEST_F(DocumentTest, MoveDeletesTheOldFileButNotItsOwnPath) {
  auto document = Document::open(folder.file("m.qvn"), true);
  document->addPage();
  document->save();
  const std::string oldPath = document->filePath();
  ASSERT_TRUE(std::filesystem::exists(oldPath));
  EXPECT_TRUE(document->move(folder.file("moved.qvn")));
  EXPECT_FALSE(std::filesystem::exists(oldPath));
  EXPECT_TRUE(std::filesystem::exists(folder.file("moved.qvn")));
  EXPECT_FALSE(Document::move(document, folder.file("moved.qvn")));
  EXPECT_TRUE(std::filesystem::exists(folder.file("moved.qvn")));
  EXPECT_EQ(Document::open(folder.file("moved.qvn"), false)->numberOfPages(), 1);
}

TEST_F(DocumentTest, RemoveOnDestroyDeletesTheFile) {
  const std::string path = folder.file("gone.qvn");
  {
    auto document = Document::open(path, true);
    document->addPage();
    document->save();
    ASSERT_TRUE(std::filesystem::exists(path));
    Document::removeOnDestroy(document);
    EXPECT_TRUE(document->willBeRemoved());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // Never saved: nothing to delete, nothing fails.
  { Document::open(folder.file("never.qvn"), true)->removeOnDestroy(); }
}

TEST_F(DocumentTest, TheHookHearsSavesAndDestruction) {
  std::vector<int> heard;
  {
    auto document = Document::open(folder.file("hook.qvn"), true);
    document->setIOControlCallback([&](Document::IOControlAction action) { heard.push_back(action); });
    document->save();
    document->saveToTemp();
  }
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 0}));
}

// ---- Model lock -----------------------------------------------------------------------------------

TEST_F(DocumentTest, LocksNestOnOneThreadWhileAnotherThreadWaits) {
  auto document = Document::open(folder.file("lock.qvn"), true);
  const Page page = document->addPage();
  std::atomic<bool> otherHasIt{false};
  std::thread other;
  {
    ModelLock outer(page);
    {
      ModelLock layout(page.layout());
      ModelLock content(page.content());
      ModelLock again(page);
      EXPECT_TRUE(ModelLock::heldByThisThread(page._page()));
    }
    other = std::thread([&] {
      ModelLock lock(page);
      otherHasIt.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHasIt.load()) << "the outer lock still holds";
    EXPECT_TRUE(ModelLock::heldByThisThread(page._page()));
  }
  other.join();
  EXPECT_TRUE(otherHasIt.load());
  EXPECT_FALSE(ModelLock::heldByThisThread(page._page()));
}

TEST_F(DocumentTest, ALockKeepsItsDocumentAlive) {
  std::weak_ptr<Document> weak;
  std::unique_ptr<ModelLock> lock;
  {
    auto document = Document::open(folder.file("alive.qvn"), true);
    weak = document;
    const Page page = document->addPage();
    lock = std::make_unique<ModelLock>(page);
  }
  EXPECT_FALSE(weak.expired());
  lock.reset();
  EXPECT_TRUE(weak.expired());
  // The bare form holds no document.
  auto document = Document::open(folder.file("bare.qvn"), true);
  weak = document;
  ModelLock bare{velinor::engine::IVersionable(document->_document())};
  document.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(DocumentTest, ARefusedLockHoldsNothing) {
  auto document = Document::open(folder.file("refused.qvn"), true);
  const Page page = document->addPage();
  model_engine::refuseLocks(1);
  try {
    ModelLock lock(page);
    FAIL() << "no exception";
  } catch (const velinor::engine::EngineError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_STATE: lock_: ", 0), 0u) << error.what();
  }
  EXPECT_FALSE(ModelLock::heldByThisThread(page._page()));
  // Nothing stayed locked: another thread takes it at once.
  std::thread([&] { ModelLock lock(page); }).join();
  ModelLock next(page);
}

}  // namespace
