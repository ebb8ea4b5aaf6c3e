// Every allocation of each scenario failed once through the allocation seam: each run ends in a clean
// failure that the engine's last error explains, nothing leaks, and what existed before is unchanged.
// Later modules add their scenarios here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "qe/fs.h"
#include "qe/ink.h"
#include "qe/json.h"
#include "qe/module.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

_qeString text(const std::string& value) { return {value.data(), static_cast<int32_t>(value.size())}; }

bool inkModuleBuilt() { return fs::exists(fs::path(QE_MODULE_DIR) / "libVelinorInk.so"); }

// A probe module that lends the test the engine's module context.
QeModuleContext* gContext = nullptr;
int32_t noDescriptors(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t captureContext(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return gContext != nullptr;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "AllocWalkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   noDescriptors,   nullptr,          captureContext,    {0, 0}};

class AllocWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
    std::string pattern = (fs::temp_directory_path() / "qe-walk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    if (engine) qeDestroyEngine(engine);
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  void createEngine(bool withModules) {
    const QeModuleDescriptor* modules[] = {&kProbe};
    QeEngineParameters parameters{withModules ? QE_MODULE_DIR : nullptr, modules, 1,
                                  withModules ? 0u : QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  }

  // A failed run answers out-of-memory with a message; a clean run succeeds.
  void expectOutcome(bool succeeded, uint64_t failAt, _qeReference* errorEngine) {
    if (failAt == 0) {
      EXPECT_TRUE(succeeded) << qeGetErrorMessage(errorEngine);
      return;
    }
    EXPECT_FALSE(succeeded) << "allocation " << failAt << " failed unnoticed";
    EXPECT_EQ(qeGetError(errorEngine), QE_OUT_OF_MEMORY)
        << "allocation " << failAt << ": " << qeGetErrorMessage(errorEngine);
  }

  void expectWalkedEveryPoint(const qe::AllocWalk& walk) {
    EXPECT_GT(walk.allocations, 0u);
    EXPECT_EQ(walk.failedRuns, walk.allocations);
  }

  _qeReference* engine = nullptr;
  fs::path root;
};

TEST_F(AllocWalkTest, CreatingAnEngineThatLoadsTheInkModule) {
  if (!inkModuleBuilt()) GTEST_SKIP() << "the ink module is not part of this build";
  _qeReference* created = nullptr;
  QeEngineParameters parameters{QE_MODULE_DIR, nullptr, 0, 0};
  const qe::AllocWalk walk = qe::walkAllocations(
      [] {}, [&] { return (created = qeCreateEngine(QE_API_VERSION, &parameters)) != nullptr; },
      [&](bool succeeded, uint64_t failAt) {
        expectOutcome(succeeded, failAt, nullptr);
        if (created && failAt == 0) {
          EXPECT_NE(qeGetInterface(created, QE_ZOrePriv), nullptr);
        }
        if (created) qeDestroyEngine(created);
        created = nullptr;
      });
  expectWalkedEveryPoint(walk);
}

// The ink is made without a change log: a log drops what it cannot record while the edit goes on, which
// the ink's own history tests cover.
TEST_F(AllocWalkTest, AddingTwentyStrokesWithTagsAndAListener) {
  if (!inkModuleBuilt()) GTEST_SKIP() << "the ink module is not part of this build";
  createEngine(true);
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  ASSERT_TRUE(inks && builders && formatBuilders && userObjects);

  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  const std::string x = "X", y = "Y";
  const _qeString xName = text(x), yName = text(y);
  ASSERT_TRUE(formatBuilders->addChannel(engine, formatBuilder, nullptr, &xName));
  ASSERT_TRUE(formatBuilders->addChannel(engine, formatBuilder, nullptr, &yName));
  _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
  qeReleaseObject(engine, formatBuilder);
  ASSERT_NE(format, nullptr) << qeGetErrorMessage(engine);
  const QeInkStrokeBuilderParameters builderParameters{format};

  static int notified = 0;
  QeZOreChangeListenerClient table{};
  table.onPostAddStroke = [](void*, _qeReference*, _qeReference*, bool success, uint32_t, uint32_t) {
    if (success) ++notified;
  };

  _qeReference* ink = nullptr;
  _qeReference* listener = nullptr;
  int added = 0, tagged = 0;
  const char* step = "";
  const std::string tagName = "word";
  const _qeString tag = text(tagName);
  QeInkTagQuery anyTag{-1, nullptr, {nullptr, 0}, nullptr, 0};

  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        const QeInkModuleParameters withoutHistory{nullptr, 0};
        ink = qeCreateObjectEx(engine, QE_Ink, &withoutHistory, sizeof withoutHistory);
        const QeUserObjectParameters parameters{nullptr, nullptr};
        listener = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
        ASSERT_TRUE(ink && listener) << qeGetErrorMessage(engine);
        ASSERT_TRUE(userObjects->registerInterface(engine, listener, QE_ZOreChangeListener, &table));
        added = tagged = notified = 0;
      },
      [&] {
        step = "addListener";
        if (!inks->addListener(engine, ink, listener)) return false;
        for (int s = 0; s < 20; ++s) {
          step = "create builder";
          _qeReference* builder =
              qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters);
          if (!builder) return false;
          bool ok = true;
          step = "addSampleXY";
          for (int i = 0; i < 8 && ok; ++i)
            ok = builders->addSampleXY(engine, builder, static_cast<float>(i), static_cast<float>(s)) != 0;
          if (ok) step = "createStroke";
          _qeReference* stroke = ok ? builders->createStroke(engine, builder) : nullptr;
          const int32_t code = qeGetError(engine);
          qeReleaseObject(engine, builder);
          if (!stroke) return qeSetError(engine, code), false;
          step = "addStroke";
          ok = inks->addStroke(engine, ink, stroke) != 0;
          const int32_t addCode = qeGetError(engine);
          qeReleaseObject(engine, stroke);
          if (!ok) return qeSetError(engine, addCode), false;
          ++added;
          step = "addTag";
          if (inks->addTag(engine, ink, nullptr, &tag, nullptr, nullptr) < 0) return false;
          ++tagged;
        }
        return true;
      },
      [&](bool succeeded, uint64_t failAt) {
        SCOPED_TRACE(step);
        expectOutcome(succeeded, failAt, engine);
        // What the calls answered is what the ink holds.
        EXPECT_EQ(inks->tagLookupCount(engine, ink, &anyTag), tagged) << "allocation " << failAt;
        EXPECT_EQ(notified, added) << "allocation " << failAt;
        if (failAt == 0) {
          EXPECT_EQ(added, 20);
        }
        qeReleaseObject(engine, listener);
        qeReleaseObject(engine, ink);
      });
  expectWalkedEveryPoint(walk);
  qeReleaseObject(engine, format);
}

// Loads a file and stores it beside an older copy, which a failed store leaves as it was.
void walkLoadAndStore(AllocWalkTest& test, _qeReference* engine, const fs::path& root, const std::string& name,
                      const std::string& content) {
  spit(root / name, content);
  const std::string inPath = (root / name).string(), outPath = (root / ("out-" + name)).string();
  const std::string old = "old bytes";
  const _qeString in = text(inPath), out = text(outPath);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { spit(outPath, old); },
      [&] {
        _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &in, nullptr);
        if (!loaded) return false;
        const bool stored = qeStoreObjectToFile(engine, loaded, nullptr, &out, nullptr);
        const int32_t code = qeGetError(engine);
        qeReleaseObject(engine, loaded);
        qeSetError(engine, code);  // the release answered for itself
        return stored;
      },
      [&](bool succeeded, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(succeeded) << qeGetErrorMessage(engine);
          EXPECT_NE(slurp(outPath), old);
        } else {
          EXPECT_FALSE(succeeded) << "allocation " << failAt << " failed unnoticed";
          EXPECT_EQ(qeGetError(engine), QE_OUT_OF_MEMORY) << "allocation " << failAt << ": " << qeGetErrorMessage(engine);
          EXPECT_EQ(slurp(outPath), old) << "allocation " << failAt;
        }
        EXPECT_EQ(slurp(inPath), content);
        EXPECT_FALSE(fs::exists(outPath + ".tmp")) << "allocation " << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, LoadingAndStoringAJsonDocument) {
  createEngine(false);
  walkLoadAndStore(*this, engine, root, "doc.json",
                   "{\"pages\":{\"abcdefgh\":{\"version\":4,\"tags\":[\"a\",\"b\"]}},\"name\":\"n\\u00e9\","
                   "\"list\":[1,2.5,true,null,{\"x\":-3}]}");
}

TEST_F(AllocWalkTest, LoadingAndStoringAnXmlPage) {
  createEngine(false);
  walkLoadAndStore(*this, engine, root, "page.xml",
                   "<?xml version=\"1.0\"?><page id=\"abcdefgh\"><layer kind=\"ink\"><g x=\"1\">text &amp; more"
                   "</g><g/></layer><!-- note --><layer kind=\"text\">words</layer></page>");
}

TEST_F(AllocWalkTest, CommittingAnArchive) {
  createEngine(false);
  const auto* fsApi = static_cast<const QeIFileSystem*>(qeGetInterface(engine, QE_IFileSystem));
  const QeFileServices* files = qeServices(gContext)->files;
  _qeReference* fileSystem = qeCreateObject(engine, QE_FileSystem);
  ASSERT_TRUE(fsApi && files && fileSystem);
  void* fileSystemObject = qeServices(gContext)->references->resolveReference(gContext, fileSystem);
  const std::string archive = (root / "doc.zip").string();
  spit(root / "b.txt", "second");
  const std::string source = (root / "b.txt").string();
  std::string before;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        fs::remove(archive);
        void* writer = files->openArchive(gContext, fileSystemObject, archive.c_str());
        ASSERT_NE(writer, nullptr) << qeGetErrorMessage(engine);
        ASSERT_TRUE(files->copy(gContext, writer, source.c_str(), "a.txt"));
        ASSERT_TRUE(files->commitArchive(gContext, writer)) << qeGetErrorMessage(engine);
        qeServices(gContext)->holds->releaseObject(gContext, writer);
        before = slurp(archive);
      },
      [&] {
        void* writer = files->openArchive(gContext, fileSystemObject, archive.c_str());
        if (!writer) return false;
        const bool ok = files->copy(gContext, writer, source.c_str(), "b.txt") &&
                        files->unlink(gContext, writer, "a.txt") && files->commitArchive(gContext, writer);
        qeServices(gContext)->holds->releaseObject(gContext, writer);
        return ok;
      },
      [&](bool succeeded, uint64_t failAt) {
        expectOutcome(succeeded, failAt, engine);
        if (failAt != 0) {
          EXPECT_EQ(slurp(archive), before) << "allocation " << failAt;
        }
        EXPECT_FALSE(fs::exists(archive + ".tmp")) << "allocation " << failAt;
      });
  expectWalkedEveryPoint(walk);
  qeReleaseObject(engine, fileSystem);
}

}  // namespace
