// A fuzzed zip file read through the file system and the media manager: every entry found is read and
// loaded as its name says.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_engine.h"
#include "qe/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  static const auto* fsApi = static_cast<const QeIFileSystem*>(qeGetInterface(e.engine, QE_IFileSystem));
  static const auto* streamApi = static_cast<const QeIFileStream*>(qeGetInterface(e.engine, QE_IFileStream));
  static _qeReference* fs = qeCreateObject(e.engine, QE_FileSystem);
  const std::string archive = (e.root / "in.zip").string();
  fuzz::spit(archive, data, size);
  std::vector<std::string> found;
  const std::string top = "zip://" + archive + "!/";
  const _qeString topName = fuzz::text(top);
  QeFindParameters parameters{0, 0xFFFFFFFFu, 0, {0, 0, 0, 0}};
  fsApi->find(e.engine, fs, nullptr, &topName, &parameters,
              [](const void* entry, void* user) {
                auto* list = static_cast<std::vector<std::string>*>(user);
                list->push_back(static_cast<const char*>(entry));
                return list->size() < 64;
              },
              &found);
  for (const std::string& entry : found) {
    FUZZ_CHECK(entry.rfind(top, 0) == 0);
    const _qeString name = fuzz::text(entry);
    if (_qeReference* stream = fsApi->open(e.engine, fs, nullptr, &name, QE_OPEN_READ)) {
      char buffer[4096];
      for (int i = 0; i < 64 && streamApi->read(e.engine, stream, buffer, sizeof buffer) > 0; ++i) {
      }
      qeReleaseObject(e.engine, stream);
    }
    if (_qeReference* loaded = qeLoadObjectFromFile(e.engine, nullptr, &name, nullptr)) qeReleaseObject(e.engine, loaded);
  }
  return 0;
}
