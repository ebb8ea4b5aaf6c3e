// An engine that loads the built modules from their folder, with a probe module that lends the tests the
// engine's module context, and a scratch folder with helpers to make file stores in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qe/document.h"
#include "qe/fs.h"
#include "qe/ids.h"
#include "qe/json.h"
#include "qe/module.h"

namespace doctest {

namespace fs = std::filesystem;

QeModuleContext* probeContext(_qeReference* engine);

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void spit(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
inline bool unzipTest(const std::string& archive) {
  const std::string command = "unzip -tqq '" + archive + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}
// Every plain file below a folder, relative and sorted.
std::vector<std::string> listFiles(const fs::path& folder);

class DocEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t error() const { return qeServices(context)->memory->getErrorCode(context); }
  void clearError() const { qeServices(context)->memory->reportError(context, 0, nullptr); }

  // A store over `package` (an archive URL is made of it; empty: none) and `working`.
  void* makeStore(const std::string& package, const std::string& working) const;
  void dropObject(void* object) const {
    if (object) qeServices(context)->holds->releaseObject(context, object);
  }
  static const QeFileStoreMethods* store(void* object) {
    return static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  }
  void setPolicies(void* store, int32_t policy, int32_t encoding) const;

  // JSON values (3000) held for the test.
  void* json(const std::string& text) const;
  void setNumber(void* value, const char* key, int64_t number) const;
  // The integer member of the JSON file at path (-1 when there is none or the file does not read).
  int64_t numberIn(const std::string& path, const char* key) const;
  int64_t numberOf(void* value, const char* key) const;
  // A new X/Y stroke of ten samples (x + k * dx, y + k * dy), for the caller to release; null on failure.
  _qeReference* newStroke(float x, float dx, float y, float dy) const;

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  void* fileSystem = nullptr;
  void* mediaManager = nullptr;
  fs::path root;
};

}  // namespace doctest
