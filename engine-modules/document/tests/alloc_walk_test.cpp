// Every allocation of the store's creation, commit, recovery and pack failed once through the engine's
// allocation seam: each run fails with a reported error or succeeds, leaks nothing, and leaves every
// entry whole in its old or its new state.
#include "doc_engine.h"
#include "package/document.h"
#include "qe/alloc_walk.h"

namespace doctest {
namespace {

const char* const kEntries[] = {"meta.json", "pages/p1/page.[xml|bdom]", "pages/p2/ink.[jink|bink]"};

class AllocWalkTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
    package = (root / "a.mirra").string();
    working = (root / "a.mirra-files").string();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    DocEngineTest::TearDown();
  }
  void setGeneration(void* s, int64_t gen) const {
    for (const char* name : kEntries) {
      void* value = json(R"({"gen": 0})");
      setNumber(value, "gen", gen);
      ASSERT_TRUE(store(s)->setObject(context, s, name, "application/json", value));
      dropObject(value);
    }
  }
  std::vector<int64_t> generations() const {
    std::vector<int64_t> found;
    void* s = makeStore(package, working);
    EXPECT_NE(s, nullptr);
    if (!s) return found;
    EXPECT_TRUE(store(s)->recover(context, s)) << std::hex << error();
    for (const char* name : kEntries) {
      void* value = nullptr;
      if (!store(s)->getObject(context, s, name, "application/json", nullptr, 0, &value)) clearError();
      found.push_back(numberOf(value, "gen"));
      dropObject(value);
    }
    dropObject(s);
    return found;
  }
  static bool consistent(const std::vector<int64_t>& gens, int64_t a, int64_t b) {
    if (gens.empty()) return false;
    for (int64_t gen : gens)
      if (gen != gens.front()) return false;
    return gens.front() == a || gens.front() == b;
  }
  // A package of generation 1 and a working folder committed at generation 2.
  void prepare() {
    fs::remove_all(package);
    fs::remove_all(working);
    void* s = makeStore(package, working);
    ASSERT_NE(s, nullptr);
    setGeneration(s, 1);
    ASSERT_TRUE(store(s)->commitAll(context, s, nullptr));
    ASSERT_TRUE(store(s)->pack(context, s));
    setGeneration(s, 2);
    ASSERT_TRUE(store(s)->commitAll(context, s, nullptr));
    dropObject(s);
  }
  void expectFailureReported(bool ok, uint64_t failAt) const {
    if (!ok && failAt) {
      EXPECT_NE(error(), 0) << failAt;
    }
  }

  std::string package, working;
  void* s = nullptr;
};

TEST_F(AllocWalkTest, MakingAStoreOverAWorkingFolder) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { clearError(); },
      [&] { return (s = makeStore(package, working)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        expectFailureReported(ok, failAt);
        if (!failAt) {
          EXPECT_TRUE(ok);
        }
        dropObject(s);
        s = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  EXPECT_EQ(generations(), (std::vector<int64_t>{2, 2, 2}));
}

TEST_F(AllocWalkTest, ACommitLeavesTheOldOrTheNewState) {
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        prepare();
        s = makeStore(package, working);
        ASSERT_NE(s, nullptr);
        setPolicies(s, 1, 1);
        setGeneration(s, 3);
        clearError();
      },
      [&] { return store(s)->commitAll(context, s, nullptr) != 0; },
      [&](bool ok, uint64_t failAt) {
        expectFailureReported(ok, failAt);
        dropObject(s);
        s = nullptr;
        const std::vector<int64_t> gens = generations();
        if (ok) {
          EXPECT_EQ(gens, (std::vector<int64_t>{3, 3, 3})) << failAt;
        } else {
          EXPECT_TRUE(consistent(gens, 2, 3)) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, APackLosesNothing) {
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        prepare();
        s = makeStore(package, working);
        ASSERT_NE(s, nullptr);
        clearError();
      },
      [&] { return store(s)->pack(context, s) != 0; },
      [&](bool ok, uint64_t failAt) {
        expectFailureReported(ok, failAt);
        dropObject(s);
        s = nullptr;
        EXPECT_EQ(generations(), (std::vector<int64_t>{2, 2, 2})) << failAt;
        EXPECT_TRUE(unzipTest(package)) << failAt;
        if (ok) {
          EXPECT_FALSE(fs::exists(working)) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, ARecoveryThatFailsIsFinishedByTheNextOne) {
  // A commit stopped with both folders present: the new files are in "_wrk", the backups in "_bck".
  const auto stopped = [&] {
    prepare();
    spit(working + "/_bck/meta.json", slurp(working + "/meta.json"));
    spit(working + "/_bck/pages/p1/page.xml", slurp(working + "/pages/p1/page.xml"));
    spit(working + "/_bck/pages/p2/ink.jink", slurp(working + "/pages/p2/ink.jink"));
    spit(working + "/_wrk/meta.json", R"({"gen": 3})");
    fs::remove(working + "/meta.json");
    fs::remove(working + "/pages/p1/page.xml");
  };
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        stopped();
        s = makeStore(package, working);
        ASSERT_NE(s, nullptr);
        clearError();
      },
      [&] { return store(s)->recover(context, s) != 0; },
      [&](bool ok, uint64_t failAt) {
        expectFailureReported(ok, failAt);
        dropObject(s);
        s = nullptr;
        if (ok) {
          EXPECT_FALSE(fs::exists(working + "/_wrk")) << failAt;
          EXPECT_FALSE(fs::exists(working + "/_bck")) << failAt;
        }
        EXPECT_EQ(generations(), (std::vector<int64_t>{2, 2, 2})) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, RawWritesAndSingleSaves) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        s = makeStore(package, working);
        ASSERT_NE(s, nullptr);
        clearError();
      },
      [&] {
        void* value = json(R"({"gen": 5})");
        const bool ok = value && store(s)->writeData(context, s, "data.bin", nullptr, "bytes", 5) &&
                        store(s)->setObject(context, s, "meta.json", "application/json", value) &&
                        store(s)->save(context, s, "meta.json");
        dropObject(value);
        return ok;
      },
      [&](bool ok, uint64_t failAt) {
        expectFailureReported(ok, failAt);
        dropObject(s);
        s = nullptr;
        const std::string data = slurp(working + "/data.bin");
        EXPECT_TRUE(data.empty() || data == "bytes") << failAt;
        const int64_t gen = numberIn(working + "/meta.json", "gen");
        EXPECT_TRUE(gen == 2 || gen == 5) << failAt;
        prepare();
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

// The document over the store: creation, objects and saving.
TEST_F(AllocWalkTest, ADocumentIsMadeFilledAndSaved) {
  const std::string path = (root / "doc.mirra").string();
  const std::string temporary = (root / "t").string();
  _qeReference* d = nullptr;
  const auto methods = [&](doc::document::Document* object) {
    return static_cast<const doc::document::DocumentMethods*>(
        static_cast<const QeObjectHeader*>(static_cast<void*>(object))->methods);
  };
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        fs::remove_all(path);
        fs::remove_all(temporary);
        clearError();
      },
      [&] {
        const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                              static_cast<int32_t>(temporary.size()), 1, 0};
        d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
        if (!d) return false;
        auto* object = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
        return methods(object)->addObjectFromMemory(context, object, "img.png", "abc", 3, 1) &&
               methods(object)->addObjectReference(context, object, "aaaaaaaa", "img.png") &&
               methods(object)->save(context, object);
      },
      [&](bool ok, uint64_t failAt) {
        if (!ok && failAt) {
          EXPECT_NE(qeGetError(engine) | error(), 0) << failAt;
        }
        if (d) qeReleaseObject(engine, d);
        d = nullptr;
        // Whatever happened, a package that exists is a valid one.
        if (fs::exists(path)) {
          EXPECT_TRUE(unzipTest(path)) << failAt;
        }
        if (ok) {
          EXPECT_TRUE(fs::exists(path)) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, OpeningAPackage) {
  const std::string path = (root / "open.mirra").string();
  const std::string temporary = (root / "t").string();
  {
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(d, nullptr);
    auto* object = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
    const auto* m = static_cast<const doc::document::DocumentMethods*>(
        static_cast<const QeObjectHeader*>(static_cast<void*>(object))->methods);
    ASSERT_TRUE(m->addObjectFromMemory(context, object, "img.png", "abc", 3, 1));
    ASSERT_TRUE(m->save(context, object));
    qeReleaseObject(engine, d);
  }
  const std::string before = slurp(path);
  _qeReference* d = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { clearError(); },
      [&] {
        const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                              static_cast<int32_t>(temporary.size()), 0, 0};
        d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
        return d != nullptr;
      },
      [&](bool, uint64_t failAt) {
        if (d) qeReleaseObject(engine, d);
        d = nullptr;
        EXPECT_EQ(slurp(path), before) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(AllocWalkTest, ABinaryDomIsReadAndAPackageOpenedByItsExtension) {
  // A package whose index is index.bdom, saved under policy 1.
  const std::string path = (root / "walk.notes").string();
  const std::string temporary = (root / "t").string();
  const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                        static_cast<int32_t>(temporary.size()), 1, 0};
  _qeReference* made = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  ASSERT_NE(made, nullptr);
  void* object = qeServices(context)->references->resolveReference(context, made);
  int32_t one = 1;
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, object, QE_DOCUMENT_PROPERTY_STORAGE_POLICY,
                                                        &descriptor, &holder));
  descriptor->set(context, holder, &one);
  const auto* api = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  QeBlob blob{const_cast<char*>("abc"), 3};
  const _qeString url{"img.png", 7};
  ASSERT_TRUE(api->addObjectFromMemory(engine, made, nullptr, &url, &blob));
  ASSERT_TRUE(api->save2(engine, made));
  qeReleaseObject(engine, made);
  const std::string before = slurp(path);
  const _qeString name{path.c_str(), static_cast<int32_t>(path.size())};
  _qeReference* loaded = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { clearError(); },
      [&] { return (loaded = qeLoadObjectFromFile(engine, nullptr, &name, nullptr)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (!ok && failAt) {
          EXPECT_NE(qeGetError(engine), 0) << failAt;
        }
        if (ok) {
          EXPECT_EQ(api->containsObject(engine, loaded, nullptr, &url), 1) << failAt;
        }
        if (loaded) qeReleaseObject(engine, loaded);
        loaded = nullptr;
        EXPECT_EQ(slurp(path), before) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace doctest
