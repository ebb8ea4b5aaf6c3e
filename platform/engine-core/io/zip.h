// Zip archives over libzip: reading one (on a plain path, or from bytes for nested and mounted archives)
// and a staged writer whose changes reach the archive only by an atomic commit.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "vfs.h"

struct zip;

namespace qecore::io {

class ZipReader {
 public:
  ~ZipReader();
  // Null with `missing` set when the archive does not exist (not reported); null otherwise on failure.
  static std::unique_ptr<ZipReader> open(Engine& engine, Vfs& vfs, const std::string& archive, bool& missing);
  static std::unique_ptr<ZipReader> fromBytes(Engine& engine, Bytes bytes, bool strict);

  // Names as stored; unsafe ones are listed apart and never become paths.
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<std::string>& unsafeNames() const { return unsafe_; }
  int64_t indexOf(const std::string& name) const;
  bool exists(const std::string& name) const;
  bool isDirectory(const std::string& name) const;
  bool read(Engine& engine, const std::string& name, Bytes& out) const;
  int64_t size(const std::string& name) const;
  struct zip* handle() const { return archive_; }

 private:
  bool index(Engine& engine);
  struct zip* archive_ = nullptr;
  Bytes bytes_;  // the archive's bytes when it was read from memory
  std::vector<std::string> names_;
  std::vector<std::string> unsafe_;
  std::map<std::string, int64_t> indices_;
};

// Changes to an archive, held until commit. A folder used as a package takes the changes file by file.
class ArchiveWriter {
 public:
  ArchiveWriter(Vfs& vfs, std::string archive) : vfs_(vfs), archive_(std::move(archive)) {}
  bool open(Engine& engine);

  bool exists(const std::string& name) const;
  bool isDirectory(const std::string& name) const;
  bool read(Engine& engine, const std::string& name, Bytes& out) const;
  // Every file name of the archive as it would be after commit.
  std::vector<std::string> files() const;

  void put(const std::string& name, Bytes bytes);
  // A file, or a folder with everything below it; a missing name is no failure.
  void remove(const std::string& name);
  bool changed() const { return !changes_.empty(); }
  bool commit(Engine& engine);
  const std::string& archive() const { return archive_; }

 private:
  const std::vector<std::string>& storedNames() const;
  bool commitFolder(Engine& engine);
  bool buildArchive(Engine& engine, const std::string& output);
  Vfs& vfs_;
  std::string archive_;
  bool folder_ = false;
  std::unique_ptr<ZipReader> source_;
  std::vector<std::string> folderFiles_;  // relative names, when the archive is a folder
  std::map<std::string, std::optional<Bytes>> changes_;  // none: removed
};

// True when the bytes or stream hold a readable zip archive.
bool isValidArchive(Engine& engine, Stream& stream);

}  // namespace qecore::io
