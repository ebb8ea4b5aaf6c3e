// An engine for the file tests, a scratch folder, and the module context through which modules reach the
// file services.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "qe/fs.h"
#include "qe/module.h"

namespace iotest {

inline QeModuleContext*& capturedContext() {
  static QeModuleContext* context = nullptr;
  return context;
}

inline int32_t captureContext(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  capturedContext() = core->getContext(engine, 0);
  return capturedContext() != nullptr;
}

inline int32_t noDescriptors(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }

inline const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "VelinorInk", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                          noDescriptors, nullptr, captureContext, {0, 0}};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kProbe};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = capturedContext();
    files = qeServices(context)->files;
    media = qeServices(context)->media;
    fsApi = static_cast<const QeIFileSystem*>(qeGetInterface(engine, QE_IFileSystem));
    streamApi = static_cast<const QeIFileStream*>(qeGetInterface(engine, QE_IFileStream));
    ASSERT_TRUE(files && media && fsApi && streamApi);
    fs = qeCreateObject(engine, QE_FileSystem);
    ASSERT_NE(fs, nullptr);
    std::string pattern = (std::filesystem::temp_directory_path() / "qe-io-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    qeReleaseObject(engine, fs);
    qeDestroyEngine(engine);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::string at(const std::string& name) const { return (root / name).string(); }
  // A text record whose bytes live as long as the test.
  _qeString text(std::string value) {
    kept.push_back(std::move(value));
    return {kept.back().data(), static_cast<int32_t>(kept.back().size())};
  }
  int32_t error() const { return qeGetError(engine); }
  std::string message() const { return qeGetErrorMessage(engine); }

  // Writes a whole file through the engine's file system.
  bool put(const std::string& path, const std::string& bytes) {
    const _qeString name = text(path);
    _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, QE_OPEN_WRITE);
    if (!stream) return false;
    const bool ok = streamApi->write(engine, stream, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                        static_cast<int32_t>(bytes.size()) &&
                    streamApi->flush(engine, stream);
    qeReleaseObject(engine, stream);
    return ok;
  }
  // Reads a whole file through the engine's file system; false when it cannot be opened.
  bool get(const std::string& path, std::string& bytes) {
    const _qeString name = text(path);
    _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, QE_OPEN_READ);
    if (!stream) return false;
    bytes.clear();
    char chunk[4096];
    int32_t got;
    while ((got = streamApi->read(engine, stream, chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
    qeReleaseObject(engine, stream);
    return got == 0;
  }
  int32_t exists(const std::string& path) {
    const _qeString name = text(path);
    return fsApi->exists(engine, fs, nullptr, &name);
  }
  std::vector<std::string> find(const std::string& path, QeFindParameters parameters) {
    std::vector<std::string> found;
    const _qeString name = text(path);
    fsApi->find(engine, fs, nullptr, &name, &parameters,
                [](const void* entry, void* user) {
                  static_cast<std::vector<std::string>*>(user)->push_back(static_cast<const char*>(entry));
                  return true;
                },
                &found);
    return found;
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeFileServices* files = nullptr;
  const QeMediaServices* media = nullptr;
  const QeIFileSystem* fsApi = nullptr;
  const QeIFileStream* streamApi = nullptr;
  _qeReference* fs = nullptr;
  std::filesystem::path root;
  std::deque<std::string> kept;
};

// Runs the system's zip tester on an archive; true when it reports no error.
inline bool unzipTest(const std::string& archive) {
  const std::string command = "unzip -tqq '" + archive + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace iotest
