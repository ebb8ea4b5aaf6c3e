// The state and operations of one engine file system: plain paths, mounted host drivers, and entries
// of zip archives ("zip://archive!/entry", nested, or a folder used as a package).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stream.h"

namespace qecore::io {

// A host driver serves every path below `prefix`; it sees the part below the prefix, starting with "/".
struct Mount {
  std::string prefix;
  void* user = nullptr;
  const QeDriverFunctions* functions = nullptr;
  std::string charset;  // of the paths that cross to the driver
};

// What a path names once resolved.
struct Node {
  enum Kind { Plain, Mounted, Entry } kind = Plain;
  std::string path;     // Plain: the path; Mounted: the path below the mount point
  Mount mount;          // Mounted
  std::string archive;  // Entry
  std::string entry;    // Entry: "" is the archive's root
};

using FoundFn = std::function<bool(const std::string& path)>;

class Vfs {
 public:
  bool resolve(Engine& engine, const std::string& path, Node& node);

  std::unique_ptr<Stream> open(Engine& engine, const std::string& path, uint32_t flags);
  int exists(Engine& engine, const std::string& path);       // 1, 0, -1
  int isDirectory(Engine& engine, const std::string& path);  // 1, 0, -1
  bool stat(Engine& engine, const std::string& path, QeFileStatus& status);
  bool readFile(Engine& engine, const std::string& path, Bytes& out);
  // Replaces the file whole: a temporary file in the same folder, flushed, renamed over the old one.
  bool replaceFile(Engine& engine, const std::string& path, const Bytes& bytes);
  bool copy(Engine& engine, const std::string& source, const std::string& destination);
  bool rename(Engine& engine, const std::string& source, const std::string& destination);
  bool unlink(Engine& engine, const std::string& path);  // a missing file is no failure
  bool mkdir(Engine& engine, const std::string& path, uint32_t flags);
  bool rmdir(Engine& engine, const std::string& path, uint32_t flags);  // never follows symbolic links
  bool find(Engine& engine, const std::string& path, const QeFindParameters& parameters, const FoundFn& found);
  int32_t computeHash(Engine& engine, int32_t algorithm, const std::string& path, unsigned char* buffer, int32_t size);

  // Temporary folder and mounts.
  void setTempDir(const std::string& path);
  bool tempDir(std::string& out);
  bool mount(Engine& engine, Mount mount);
  bool unmountPath(Engine& engine, const std::string& prefix);
  bool unmountUser(Engine& engine, void* user);
  void unmountAll();

 private:
  bool copyFile(Engine& engine, const std::string& source, const std::string& destination);
  std::mutex mutex_;
  bool hasTempDir_ = false;
  std::string tempDir_;
  std::vector<Mount> mounts_;
};

// A plain file written anew through a stream: the bytes go to a temporary file in the same folder as they
// come; commit() flushes it and renames it over the old file. Without a commit the temporary goes.
class Replacement : public Stream {
 public:
  virtual bool commit(Engine& engine) = 0;
};
std::unique_ptr<Replacement> replacePlainFileByStream(Engine& engine, const std::string& path);

// Writes `bytes` to a plain path through a temporary file in the same folder, flushed, then renamed.
bool replacePlainFile(Engine& engine, const std::string& path, const Bytes& bytes);
bool syncFolderOf(const std::string& path);

}  // namespace qecore::io
