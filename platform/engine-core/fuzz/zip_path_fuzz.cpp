// "zip://" paths and archive entry names: the file system answers every path without leaving the scratch
// folder, and an entry name that is valid stays inside its archive.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  static const auto* fsApi = static_cast<const QeIFileSystem*>(qeGetInterface(e.engine, QE_IFileSystem));
  static const auto* streamApi = static_cast<const QeIFileStream*>(qeGetInterface(e.engine, QE_IFileStream));
  static _qeReference* fs = qeCreateObject(e.engine, QE_FileSystem);
  static const std::string archive = [] {
    fuzz::Engine& en = fuzz::engine();
    const std::string path = (en.root / "doc.zip").string();
    const std::string entry = "zip://" + path + "!/pages/a.txt";
    const _qeString name = fuzz::text(entry);
    _qeReference* stream = fsApi->open(en.engine, fs, nullptr, &name, QE_OPEN_WRITE);
    FUZZ_CHECK(stream != nullptr);
    FUZZ_CHECK(streamApi->write(en.engine, stream, "abc", 3) == 3 && streamApi->flush(en.engine, stream));
    qeReleaseObject(en.engine, stream);
    return path;
  }();
  const std::string tail(reinterpret_cast<const char*>(data), size);
  const QeFileServices* files = e.services->files;
  if (tail.find('\0') == std::string::npos && files->isValidPath(e.context, tail.c_str())) {
    // A valid entry name never climbs out.
    FUZZ_CHECK(tail.rfind("../", 0) != 0 && tail != ".." && tail.find("/../") == std::string::npos &&
               tail.rfind("/", 0) != 0);
  }
  // Only paths into the scratch archive: a path of the input's own could name a device that blocks.
  for (const std::string& path : {"zip://" + archive + "!/" + tail, "zip://" + archive + "!/pages/" + tail}) {
    const _qeString name = fuzz::text(path);
    fsApi->exists(e.engine, fs, nullptr, &name);
    if (_qeReference* stream = fsApi->open(e.engine, fs, nullptr, &name, QE_OPEN_READ)) {
      char buffer[64];
      streamApi->read(e.engine, stream, buffer, sizeof buffer);
      qeReleaseObject(e.engine, stream);
    }
  }
  return 0;
}
