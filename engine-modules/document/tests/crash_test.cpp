// Crash safety for real: a host driver that fails every operation after the N-th stands for a stop at
// that point; a forked child saving in a loop is killed at random points. Reopening without the driver
// must find every entry of the commit complete in its old or its new state, never a mixture.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "doc_engine.h"

namespace doctest {
namespace {

// ---- a driver over a real folder that fails once its budget is spent

struct Faulty {
  std::string base;
  std::atomic<int64_t> budget{INT64_MAX};
  int64_t used = 0;
  bool spend() {
    ++used;
    if (budget.load() <= 0) return false;
    --budget;
    return true;
  }
};
Faulty* gFaulty = nullptr;

std::string real(const void* path) { return gFaulty->base + static_cast<const char*>(path); }

uint32_t closeStream(void* stream) {
  std::fclose(static_cast<FILE*>(stream));
  return QE_DRIVER_NO_ERROR;
}
uint32_t readStream(void* buffer, uint32_t size, uint32_t count, void* stream) {
  if (!gFaulty->spend()) return 0;
  return static_cast<uint32_t>(std::fread(buffer, size, count, static_cast<FILE*>(stream)));
}
uint32_t writeStream(const void* buffer, uint32_t size, uint32_t count, void* stream) {
  if (!gFaulty->spend()) return 0;
  return static_cast<uint32_t>(std::fwrite(buffer, size, count, static_cast<FILE*>(stream)));
}
uint32_t flushStream(void* stream) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  return std::fflush(static_cast<FILE*>(stream)) == 0 ? QE_DRIVER_NO_ERROR : QE_DRIVER_IO_FAILURE;
}
int64_t tellStream(void* stream) { return std::ftell(static_cast<FILE*>(stream)); }
uint32_t seekStream(void* stream, int64_t offset, int32_t origin) {
  const int whence = origin == QE_SEEK_BEG ? SEEK_SET : origin == QE_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return std::fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence) == 0 ? QE_DRIVER_NO_ERROR
                                                                                         : QE_DRIVER_IO_FAILURE;
}
const QeDriverStreamFunctions kStream = {1, closeStream, readStream, writeStream, flushStream, tellStream, seekStream};

uint32_t unmount(void*) { return QE_DRIVER_NO_ERROR; }
uint32_t open(void*, const void* path, uint32_t flags, void** stream, const QeDriverStreamFunctions** functions) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  const bool write = flags & QE_OPEN_WRITE, read = flags & QE_OPEN_READ, truncate = flags & QE_OPEN_TRUNCATE;
  const char* mode = !write ? "rb" : (truncate || !read) ? "w+b" : "r+b";
  FILE* file = std::fopen(real(path).c_str(), mode);
  if (!file && write && read && errno == ENOENT) file = std::fopen(real(path).c_str(), "w+b");
  if (!file) return errno == ENOENT ? QE_DRIVER_NO_SUCH_FILE : QE_DRIVER_IO_FAILURE;
  *stream = file;
  *functions = &kStream;
  return QE_DRIVER_NO_ERROR;
}
uint32_t listFiles(void*, const void* folder, QeDriverFileCallback callback, void* closure) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  DIR* dir = ::opendir(real(folder).c_str());
  if (!dir) return QE_DRIVER_IO_FAILURE;
  while (dirent* item = ::readdir(dir)) {
    if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
    if (!callback(nullptr, folder, item->d_name, 0, 0, closure)) break;
  }
  ::closedir(dir);
  return QE_DRIVER_NO_ERROR;
}
uint32_t status(void*, const void* path, QeFileStatus* result) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  struct stat info;
  if (::stat(real(path).c_str(), &info) != 0) return QE_DRIVER_NO_SUCH_FILE;
  *result = {static_cast<int32_t>(info.st_mode), 0170000, info.st_size};
  return QE_DRIVER_NO_ERROR;
}
uint32_t exists(void*, const void* path) {
  if (!gFaulty->spend()) return 0;  // "unknown" reads as absent: the store must not trust it alone
  return ::access(real(path).c_str(), F_OK) == 0 ? 1 : 0;
}
uint32_t renameFile(void*, const void* from, const void* to) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  return ::rename(real(from).c_str(), real(to).c_str()) == 0 ? QE_DRIVER_NO_ERROR : QE_DRIVER_IO_FAILURE;
}
uint32_t unlinkFile(void*, const void* path) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  if (::unlink(real(path).c_str()) == 0) return QE_DRIVER_NO_ERROR;
  return errno == ENOENT ? QE_DRIVER_NO_SUCH_FILE : QE_DRIVER_IO_FAILURE;
}
uint32_t makeFolder(void*, const void* path) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  return ::mkdir(real(path).c_str(), 0755) == 0 || errno == EEXIST ? QE_DRIVER_NO_ERROR : QE_DRIVER_IO_FAILURE;
}
uint32_t removeFolder(void*, const void* path) {
  if (!gFaulty->spend()) return QE_DRIVER_IO_FAILURE;
  return ::rmdir(real(path).c_str()) == 0 ? QE_DRIVER_NO_ERROR : QE_DRIVER_IO_FAILURE;
}
const QeDriverFunctions kDriver = {1,      unmount,    open,       nullptr,    listFiles,    status,
                                   exists, renameFile, unlinkFile, makeFolder, removeFolder, {}};

const char* const kEntries[] = {"meta.json", "pages/p1/page.[xml|bdom]", "pages/p2/ink.[jink|bink]"};

class CrashTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    faulty.base = (root / "disk").string();
    fs::create_directories(faulty.base);
    gFaulty = &faulty;
    fsApi = static_cast<const QeIFileSystem*>(qeGetInterface(engine, QE_IFileSystem));
    ASSERT_NE(fsApi, nullptr);
    fsReference = qeServices(context)->references->newReference(context, fileSystem, 0);
    const _qeString point{"/faulty", 7};
    ASSERT_TRUE(fsApi->mount(engine, fsReference, nullptr, &point, &faulty, &kDriver, QE_PATHNAME_UNIX, nullptr));
  }
  void TearDown() override {
    fsApi->unmountUser(engine, fsReference, &faulty);
    qeReleaseObject(engine, fsReference);
    gFaulty = nullptr;
    DocEngineTest::TearDown();
  }

  // Through the driver, or on the real folder behind it.
  void* open(bool throughDriver) const {
    const std::string base = throughDriver ? "/faulty" : faulty.base;
    return makeStore(base + "/a.mirra", base + "/a.mirra-files");
  }
  // Gives every entry a new object of generation `gen`.
  void setGeneration(void* s, int64_t gen) const {
    for (const char* name : kEntries) {
      void* value = json(R"({"gen": 0, "pad": "some bytes to make the file longer than one write"})");
      setNumber(value, "gen", gen);
      ASSERT_TRUE(store(s)->setObject(context, s, name, "application/json", value));
      dropObject(value);
    }
  }
  // Reopens on the real folder, recovers, and answers each entry's generation.
  std::vector<int64_t> generations() const {
    std::vector<int64_t> found;
    void* s = open(false);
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
  // A package of generation 1 and a working folder committed at generation 2 under policy 0.
  void prepare() {
    fs::remove_all(faulty.base);
    fs::create_directories(faulty.base);
    faulty.budget = INT64_MAX;
    void* s = open(true);
    ASSERT_NE(s, nullptr);
    setGeneration(s, 1);
    ASSERT_TRUE(store(s)->commitAll(context, s, nullptr)) << std::hex << error();
    ASSERT_TRUE(store(s)->pack(context, s)) << std::hex << error();
    setGeneration(s, 2);
    ASSERT_TRUE(store(s)->commitAll(context, s, nullptr)) << std::hex << error();
    dropObject(s);
  }
  // Commits generation 3 under policy 1 with encoding, allowed `budget` driver operations.
  void commitWithBudget(int64_t budget) {
    void* s = open(true);
    ASSERT_NE(s, nullptr);
    setPolicies(s, 1, 1);
    setGeneration(s, 3);
    faulty.used = 0;
    faulty.budget = budget;
    if (!store(s)->commitAll(context, s, nullptr)) clearError();
    faulty.budget = INT64_MAX;
    dropObject(s);
  }

  Faulty faulty;
  const QeIFileSystem* fsApi = nullptr;
  _qeReference* fsReference = nullptr;
};

TEST_F(CrashTest, ACommitStoppedAtAnyOperationLeavesTheOldOrTheNewState) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_NO_FATAL_FAILURE(commitWithBudget(INT64_MAX));
  const int64_t total = faulty.used;
  EXPECT_EQ(generations(), (std::vector<int64_t>{3, 3, 3}));
  ASSERT_GT(total, 10);
  for (int64_t n = 0; n <= total; ++n) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(commitWithBudget(n));
    const std::vector<int64_t> gens = generations();
    EXPECT_TRUE(consistent(gens, 2, 3)) << "stopped after " << n << " of " << total << ": " << gens[0] << gens[1]
                                        << gens[2];
  }
}

TEST_F(CrashTest, ARecoveryStoppedAtAnyOperationIsFinishedByTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  ASSERT_NO_FATAL_FAILURE(commitWithBudget(INT64_MAX));
  const int64_t total = faulty.used;
  // Stops of the commit in its backup, writing and copying stages, each recovered with every budget.
  for (const int64_t stop : {total / 4, total / 2, 3 * total / 4, total - 3}) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(commitWithBudget(stop));
    const fs::path saved = root / "saved";
    fs::remove_all(saved);
    fs::copy(faulty.base, saved, fs::copy_options::recursive);
    int64_t recoveryTotal = -1;
    for (int64_t m = 0;; ++m) {
      fs::remove_all(faulty.base);
      fs::copy(saved, faulty.base, fs::copy_options::recursive);
      faulty.budget = INT64_MAX;
      void* s = open(true);
      ASSERT_NE(s, nullptr);
      faulty.used = 0;
      faulty.budget = m;
      const bool recovered = store(s)->recover(context, s);
      if (!recovered) clearError();
      faulty.budget = INT64_MAX;
      dropObject(s);
      // A recovery that reports success has resolved both folders.
      if (recovered) {
        EXPECT_FALSE(fs::exists(faulty.base + "/a.mirra-files/_wrk")) << m;
        EXPECT_FALSE(fs::exists(faulty.base + "/a.mirra-files/_bck")) << m;
      }
      const std::vector<int64_t> gens = generations();
      EXPECT_TRUE(consistent(gens, 2, 3)) << "commit stopped after " << stop << ", recovery after " << m;
      if (recovered) {
        recoveryTotal = m;
        break;
      }
      ASSERT_LT(m, 10000);
    }
    EXPECT_GE(recoveryTotal, 0);
    // Stops between the backups and the end of the copying leave work for the recovery to do.
    if (stop > total / 3 && stop < total - 10) {
      EXPECT_GT(recoveryTotal, 5) << stop;
    }
  }
}

TEST_F(CrashTest, APackStoppedAtAnyOperationLosesNothing) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  faulty.used = 0;
  {
    void* s = open(true);
    ASSERT_TRUE(store(s)->pack(context, s)) << std::hex << error();
    dropObject(s);
  }
  const int64_t total = faulty.used;
  EXPECT_EQ(generations(), (std::vector<int64_t>{2, 2, 2}));
  EXPECT_TRUE(unzipTest(faulty.base + "/a.mirra"));
  for (int64_t n = 0; n <= total; ++n) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    void* s = open(true);
    ASSERT_NE(s, nullptr);
    faulty.budget = n;
    if (!store(s)->pack(context, s)) clearError();
    faulty.budget = INT64_MAX;
    dropObject(s);
    EXPECT_EQ(generations(), (std::vector<int64_t>{2, 2, 2})) << "stopped after " << n << " of " << total;
    EXPECT_TRUE(unzipTest(faulty.base + "/a.mirra")) << n;
  }
}

// A child that saves without end reports each finished save through a pipe; the parent waits for the
// first report before it picks its moment to kill, so a slow machine still kills after some progress.
struct SaveReports {
  int fds[2] = {-1, -1};
  SaveReports() { EXPECT_EQ(::pipe(fds), 0); }
  ~SaveReports() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void childSide() { ::close(fds[0]); fds[0] = -1; }
  void parentSide() { ::close(fds[1]); fds[1] = -1; }
  void report() const {
    const char byte = 1;
    (void)!::write(fds[1], &byte, 1);
  }
  // True once the child has finished a save (false when it ended without one).
  bool waitForFirst() const {
    char byte = 0;
    ssize_t n;
    do n = ::read(fds[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
  }
};

TEST_F(CrashTest, AChildKilledWhileSavingLeavesAWholeSaveAndAValidPackage) {
  const std::string package = (root / "k.mirra").string(), working = (root / "k.mirra-files").string();
  {
    void* s = makeStore(package, working);
    ASSERT_NE(s, nullptr);
    setGeneration(s, 0);
    ASSERT_TRUE(store(s)->commitAll(context, s, nullptr));
    ASSERT_TRUE(store(s)->pack(context, s));
    dropObject(s);
  }
  std::mt19937 random(4242);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int kills = 0;
  int64_t last = 0;
  for (int round = 0; round < 12 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::fflush(nullptr);
    SaveReports reports;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      reports.childSide();
      // Saves without end: every generation is committed, every other one packed too.
      void* s = makeStore(package, working);
      if (!s || !store(s)->recover(context, s)) _exit(2);
      for (int64_t gen = last + 1;; ++gen) {
        setGeneration(s, gen);
        if (!store(s)->commitAll(context, s, nullptr)) _exit(3);
        if (gen % 2 == 0 && !store(s)->pack(context, s)) _exit(4);
        reports.report();
      }
    }
    reports.parentSide();
    if (round == 0) reports.waitForFirst();
    ::usleep(std::uniform_int_distribution<useconds_t>(5000, 150000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    ++kills;
    ASSERT_TRUE(unzipTest(package)) << "after kill " << kills;
    void* s = makeStore(package, working);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(store(s)->recover(context, s)) << std::hex << error();
    std::vector<int64_t> gens;
    for (const char* name : kEntries) {
      void* value = nullptr;
      ASSERT_TRUE(store(s)->getObject(context, s, name, "application/json", nullptr, 0, &value));
      gens.push_back(numberOf(value, "gen"));
      dropObject(value);
    }
    dropObject(s);
    ASSERT_FALSE(gens.empty());
    EXPECT_TRUE(gens[0] >= last && gens[0] == gens[1] && gens[1] == gens[2])
        << "after kill " << kills << ": " << gens[0] << " " << gens[1] << " " << gens[2];
    last = gens[0];
  }
  EXPECT_GT(kills, 0);
  EXPECT_GT(last, 0);
}

// A document saved again and again through its interface, killed at random: what opens holds the
// metadata and the style sheet of one save.
TEST_F(CrashTest, ADocumentKilledWhileSavingOpensWithOneWholeSave) {
  const std::string path = (root / "book.notes").string(), temporary = (root / "t").string();
  const auto* api = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  ASSERT_NE(api, nullptr);
  const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                        static_cast<int32_t>(temporary.size()), 1, 0};
  // Saves generation `gen` into an open document: metadata {"gen": gen} and an object holding the digits.
  const auto save = [&](_qeReference* d, int64_t gen) {
    void* meta = json(R"({"gen": 0})");
    setNumber(meta, "gen", gen);
    _qeReference* metaReference = qeServices(context)->references->newReference(context, meta, 0);
    dropObject(meta);
    const std::string digits = std::to_string(gen);
    const _qeString sheet{digits.data(), static_cast<int32_t>(digits.size())};
    // Both are objects the save commits together (raw object writes go to the working folder at once).
    const bool ok = api->setMetadata2(engine, d, metaReference) &&
                    api->setStyleSheetFromString2(engine, d, nullptr, &sheet) && api->save2(engine, d);
    qeReleaseObject(engine, metaReference);
    return ok;
  };
  {
    _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(save(d, 0));
    qeReleaseObject(engine, d);
  }
  std::mt19937 random(777);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int kills = 0;
  int64_t last = 0;
  for (int round = 0; round < 10 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::fflush(nullptr);
    SaveReports reports;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      reports.childSide();
      _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
      if (!d) _exit(2);
      for (int64_t gen = last + 1;; ++gen) {
        if (!save(d, gen)) _exit(3);
        reports.report();
      }
    }
    reports.parentSide();
    if (round == 0) reports.waitForFirst();
    ::usleep(std::uniform_int_distribution<useconds_t>(5000, 120000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    ++kills;
    ASSERT_TRUE(unzipTest(path)) << "after kill " << kills;
    _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine) << " after kill " << kills;
    _qeReference* meta = api->getMetadata2(engine, d);
    ASSERT_NE(meta, nullptr);
    const int64_t gen = numberOf(qeServices(context)->references->resolveReference(context, meta), "gen");
    qeReleaseObject(engine, meta);
    char buffer[32] = {};
    _qeString out{buffer, sizeof buffer};
    ASSERT_TRUE(api->getStyleSheet2(engine, d, nullptr, &out));
    // Metadata and style sheet come from one save, never from two.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), std::to_string(gen)) << "after kill " << kills;
    EXPECT_GE(gen, last) << "after kill " << kills;
    last = gen;
    qeReleaseObject(engine, d);
  }
  EXPECT_GT(kills, 0);
  EXPECT_GT(last, 0);
}

}  // namespace
}  // namespace doctest
