#include "vfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include "path.h"
#include "zip.h"

namespace qecore::io {
namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

uint32_t findTypeOf(mode_t mode) {
  if (S_ISREG(mode)) return QE_FIND_REG;
  if (S_ISDIR(mode)) return QE_FIND_DIR;
  if (S_ISLNK(mode)) return QE_FIND_LNK;
  if (S_ISCHR(mode)) return QE_FIND_CHR;
  if (S_ISBLK(mode)) return QE_FIND_BLK;
  if (S_ISFIFO(mode)) return QE_FIND_FIFO;
  if (S_ISSOCK(mode)) return QE_FIND_SOCK;
  return QE_FIND_OTHER;
}

// The names in a folder, read whole before any is reported, so callbacks may delete entries.
bool listFolder(Engine& engine, const std::string& path, std::vector<std::string>& names) {
  DIR* folder = ::opendir(path.c_str());
  if (!folder) {
    reportSystemError(engine, "cannot list", path, errno);
    return false;
  }
  while (dirent* entry = ::readdir(folder))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return true;
}

bool removeTree(Engine& engine, const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    reportSystemError(engine, "cannot remove", path, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    std::vector<std::string> names;
    if (!listFolder(engine, path, names)) return false;
    for (const std::string& name : names)
      if (!removeTree(engine, joinPath(path, name))) return false;
    if (::rmdir(path.c_str()) != 0) {
      reportSystemError(engine, "cannot remove folder", path, errno);
      return false;
    }
    return true;
  }
  // A symbolic link goes itself; what it points to stays.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    reportSystemError(engine, "cannot remove", path, errno);
    return false;
  }
  return true;
}

struct FindWalk {
  Engine& engine;
  uint32_t minDepth, maxDepth, types;
  const FoundFn& found;
  bool stopped = false;

  bool report(const std::string& path, uint32_t depth, uint32_t type) {
    if (stopped || depth < minDepth || depth > maxDepth || !(types & type)) return true;
    if (!found(path)) stopped = true;
    return true;
  }

  bool plain(const std::string& path, uint32_t depth) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (depth > 0 && errno == ENOENT) return true;  // removed by a callback meanwhile
      reportSystemError(engine, "cannot find in", path, errno);
      return false;
    }
    report(path, depth, findTypeOf(info.st_mode));
    if (stopped || !S_ISDIR(info.st_mode) || depth >= maxDepth) return true;
    std::vector<std::string> names;
    if (!listFolder(engine, path, names)) return false;
    for (const std::string& name : names) {
      if (stopped) break;
      if (!plain(joinPath(path, name), depth + 1)) return false;
    }
    return true;
  }
};

struct DriverListing {
  std::vector<std::string>* names;
  const char* charset;
};

bool collectDriverName(const void*, const void*, const void* name, uint32_t, uint32_t, void* closure) {
  auto* listing = static_cast<DriverListing*>(closure);
  listing->names->push_back(textFromDriver(name, listing->charset));
  return true;
}

bool driverFailed(Engine& engine, uint32_t result, const char* what, const std::string& path) {
  if (result == QE_DRIVER_NO_ERROR) return false;
  setError(&engine, result == QE_DRIVER_NO_SUCH_FILE ? QE_NO_SUCH_FILE
                    : result == QE_DRIVER_OUT_OF_MEMORY ? QE_OUT_OF_MEMORY
                                                        : QE_IO_FAILURE,
           "the mounted driver cannot %s \"%s\"", what, path.c_str());
  return true;
}

std::string driverPath(const Node& node) { return textForCharset(node.path, node.mount.charset.c_str()); }

bool driverStatus(Engine& engine, const Node& node, QeFileStatus& status) {
  status = {};
  if (!node.mount.functions->status) {
    setError(&engine, QE_INVALID_OPERATION, "the mounted driver gives no status");
    return false;
  }
  const std::string path = driverPath(node);
  return !driverFailed(engine, node.mount.functions->status(node.mount.user, path.data(), &status), "stat",
                       node.path);
}

bool driverList(Engine& engine, const Node& node, std::vector<std::string>& names) {
  if (!node.mount.functions->listFiles) {
    setError(&engine, QE_INVALID_OPERATION, "the mounted driver cannot list folders");
    return false;
  }
  DriverListing listing{&names, node.mount.charset.c_str()};
  const std::string path = driverPath(node);
  return !driverFailed(engine, node.mount.functions->listFiles(node.mount.user, path.data(), collectDriverName, &listing),
                       "list", node.path);
}

bool entryWriter(Engine& engine, Vfs& vfs, const Node& node, std::unique_ptr<ArchiveWriter>& writer) {
  writer = std::make_unique<ArchiveWriter>(vfs, node.archive);
  return writer->open(engine);
}

std::unique_ptr<ZipReader> entryReader(Engine& engine, Vfs& vfs, const Node& node, bool& missing) {
  return ZipReader::open(engine, vfs, node.archive, missing);
}

}  // namespace

bool syncFolderOf(const std::string& path) {
  const int fd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

namespace {

class PlainReplacement final : public Replacement {
 public:
  PlainReplacement(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}
  ~PlainReplacement() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }
  int64_t read(Engine& engine, void* buffer, size_t size) override {
    size_t done = 0;
    while (open(engine) && done < size) {
      const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(engine, errno);
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return fd_ < 0 ? -1 : static_cast<int64_t>(done);
  }
  int64_t write(Engine& engine, const void* buffer, size_t size) override {
    size_t done = 0;
    while (open(engine) && done < size) {
      const ssize_t put = ::write(fd_, static_cast<const char*>(buffer) + done, std::min(size - done, kStep));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return fail(engine, put < 0 ? errno : ENOSPC);
      done += static_cast<size_t>(put);
      unsent_ += static_cast<size_t>(put);
      if (unsent_ >= kStep / 2) {
        // The disk starts on what is written while the rest is made; the flush at the commit waits for it.
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsent_ = 0;
      }
    }
    return fd_ < 0 ? -1 : static_cast<int64_t>(done);
  }
  bool flush(Engine& engine) override { return open(engine); }  // the commit flushes
  bool close(Engine&) override { return true; }
  int64_t tell(Engine& engine) override {
    if (!open(engine)) return -1;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? fail(engine, errno) : static_cast<int64_t>(at);
  }
  bool seek(Engine& engine, int64_t offset, int32_t origin) override {
    if (origin < QE_SEEK_BEG || origin > QE_SEEK_END) {
      setError(&engine, QE_INVALID_ARGUMENT, "unknown seek origin %d", origin);
      return false;
    }
    const int whence = origin == QE_SEEK_BEG ? SEEK_SET : origin == QE_SEEK_CUR ? SEEK_CUR : SEEK_END;
    if (!open(engine)) return false;
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0) return fail(engine, errno) >= 0;
    return true;
  }
  bool commit(Engine& engine) override {
    if (!open(engine)) return false;
    // The data of a file made afresh includes its size, so fdatasync writes its inode too (with the mode
    // set when it was made); the folder's flush below then makes the rename last.
    bool ok = ::fdatasync(fd_) == 0;
    int error = errno;
    if (::close(fd_) != 0 && ok) {
      ok = false;
      error = errno;
    }
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
      ok = false;
      error = errno;
    }
    if (!ok) return fail(engine, error) >= 0;
    committed_ = true;
    syncFolderOf(path_);
    return true;
  }

 private:
  static constexpr size_t kStep = size_t{1} << 20;
  bool open(Engine& engine) {
    if (fd_ >= 0) return true;
    setError(&engine, QE_INVALID_OPERATION, "\"%s\" is written already", path_.c_str());
    return false;
  }
  int64_t fail(Engine& engine, int error) {
    reportSystemError(engine, "cannot write", path_, error);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return -1;
  }
  std::string path_, temporary_;
  int fd_;
  size_t unsent_ = 0;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<Replacement> replacePlainFileByStream(Engine& engine, const std::string& path) {
  struct stat info;
  mode_t mode = 0644;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      setError(&engine, QE_IO_FAILURE, "\"%s\" is a folder", path.c_str());
      return nullptr;
    }
    mode = info.st_mode & 07777;
  }
  std::string temporary = joinPath(parentOf(path), "." + lastComponent(path) + ".XXXXXX");
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    reportSystemError(engine, "cannot write", path, errno);
    return nullptr;
  }
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    reportSystemError(engine, "cannot write", path, error);
    return nullptr;
  }
  return std::make_unique<PlainReplacement>(path, std::move(temporary), fd);
}

bool replacePlainFile(Engine& engine, const std::string& path, const Bytes& bytes) {
  auto file = replacePlainFileByStream(engine, path);
  return file && writeAll(engine, *file, bytes.data(), bytes.size()) && file->commit(engine);
}

bool Vfs::resolve(Engine& engine, const std::string& path, Node& node) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    setError(&engine, QE_INVALID_ARGUMENT, path.empty() ? "empty path" : "path holds a zero byte");
    return false;
  }
  if (isZipPath(path)) {
    ZipPath zip;
    if (!splitZipPath(engine, path, zip)) return false;
    // A folder serves as a package of the same entries.
    const int folder = isDirectory(engine, zip.archive);
    if (folder < 0) return false;
    if (folder) return resolve(engine, zip.entry.empty() ? zip.archive : joinPath(zip.archive, zip.entry), node);
    node.kind = Node::Entry;
    node.archive = zip.archive;
    node.entry = zip.entry;
    return true;
  }
  const std::string normal = normalizePlain(path);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Mount& mount : mounts_)
      if (isWithin(normal, mount.prefix)) {
        node.kind = Node::Mounted;
        node.mount = mount;
        node.path = normal.size() == mount.prefix.size() ? "/" : normal.substr(mount.prefix == "/" ? 0 : mount.prefix.size());
        return true;
      }
  }
  node.kind = Node::Plain;
  node.path = path;
  return true;
}

std::unique_ptr<Stream> Vfs::open(Engine& engine, const std::string& path, uint32_t flags) {
  if (!(flags & (QE_OPEN_READ | QE_OPEN_WRITE)) || (flags & ~7u)) {
    setError(&engine, QE_INVALID_ARGUMENT, "open flags 0x%x name neither reading nor writing", flags);
    return nullptr;
  }
  const bool writing = flags & QE_OPEN_WRITE;
  const bool keep = (flags & QE_OPEN_READ) && !(flags & QE_OPEN_TRUNCATE);
  Node node;
  if (!resolve(engine, path, node)) return nullptr;
  switch (node.kind) {
    case Node::Plain: {
      int how = O_CLOEXEC | (!writing ? O_RDONLY : (flags & QE_OPEN_READ) ? O_RDWR : O_WRONLY);
      if (writing) how |= O_CREAT | (keep ? 0 : O_TRUNC);
      const int fd = ::open(node.path.c_str(), how, 0644);
      if (fd < 0) {
        reportSystemError(engine, "cannot open", path, errno);
        return nullptr;
      }
      struct stat info;
      if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        setError(&engine, QE_IO_FAILURE, "\"%s\" is a folder", path.c_str());
        return nullptr;
      }
      return fileStream(fd, writing);
    }
    case Node::Mounted: {
      if (!node.mount.functions->open) {
        setError(&engine, QE_INVALID_OPERATION, "the mounted driver cannot open files");
        return nullptr;
      }
      void* stream = nullptr;
      const QeDriverStreamFunctions* functions = nullptr;
      const std::string text = driverPath(node);
      if (driverFailed(engine, node.mount.functions->open(node.mount.user, text.data(), flags, &stream, &functions),
                       "open", node.path))
        return nullptr;
      if (!functions) {
        setError(&engine, QE_IO_FAILURE, "the mounted driver opened \"%s\" without stream functions", path.c_str());
        return nullptr;
      }
      return driverStream(stream, functions);
    }
    case Node::Entry: {
      Bytes bytes;
      if (!writing || keep) {
        bool missing = false;
        auto reader = entryReader(engine, *this, node, missing);
        if (!reader && !missing) return nullptr;
        const bool present = reader && reader->indexOf(node.entry) >= 0;
        if (present && !reader->read(engine, node.entry, bytes)) return nullptr;
        if (!present && !writing) {
          setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\"", path.c_str());
          return nullptr;
        }
      }
      if (!writing) return memoryStream(std::move(bytes), false);
      if (node.entry.empty()) {
        setError(&engine, QE_IO_FAILURE, "the root of an archive is a folder");
        return nullptr;
      }
      SaveFn save = [this, archive = node.archive, entry = node.entry](Engine& e, const Bytes& content) {
        ArchiveWriter writer(*this, archive);
        if (!writer.open(e)) return false;
        writer.put(entry, content);
        return writer.commit(e);
      };
      return memoryStream(std::move(bytes), true, std::move(save), !keep);
    }
  }
  return nullptr;
}

int Vfs::exists(Engine& engine, const std::string& path) {
  Node node;
  if (!resolve(engine, path, node)) return -1;
  switch (node.kind) {
    case Node::Plain: {
      struct stat info;
      if (::lstat(node.path.c_str(), &info) == 0) return 1;
      if (errno == ENOENT || errno == ENOTDIR) return 0;
      reportSystemError(engine, "cannot look at", path, errno);
      return -1;
    }
    case Node::Mounted: {
      if (node.path == "/") return 1;  // the mount point
      if (!node.mount.functions->exists) return 0;
      const std::string text = driverPath(node);
      return node.mount.functions->exists(node.mount.user, text.data()) == 1 ? 1 : 0;
    }
    case Node::Entry: {
      bool missing = false;
      auto reader = entryReader(engine, *this, node, missing);
      if (!reader) return missing ? 0 : -1;
      return reader->exists(node.entry) ? 1 : 0;
    }
  }
  return -1;
}

int Vfs::isDirectory(Engine& engine, const std::string& path) {
  Node node;
  if (!resolve(engine, path, node)) return -1;
  switch (node.kind) {
    case Node::Plain: {
      struct stat info;
      if (::stat(node.path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 1 : 0;
      if (errno == ENOENT || errno == ENOTDIR) return 0;
      reportSystemError(engine, "cannot look at", path, errno);
      return -1;
    }
    case Node::Mounted: {
      QeFileStatus status;
      if (node.path == "/") return 1;
      if (exists(engine, path) != 1) return 0;
      if (!driverStatus(engine, node, status)) return -1;
      return (status.fileModeValue & S_IFMT) == S_IFDIR ? 1 : 0;
    }
    case Node::Entry: {
      bool missing = false;
      auto reader = entryReader(engine, *this, node, missing);
      if (!reader) return missing ? 0 : -1;
      return reader->isDirectory(node.entry) ? 1 : 0;
    }
  }
  return -1;
}

bool Vfs::stat(Engine& engine, const std::string& path, QeFileStatus& status) {
  Node node;
  if (!resolve(engine, path, node)) return false;
  status = {};
  switch (node.kind) {
    case Node::Plain: {
      struct stat info;
      if (::stat(node.path.c_str(), &info) != 0) {
        reportSystemError(engine, "cannot look at", path, errno);
        return false;
      }
      status.fileModeValue = static_cast<int32_t>(info.st_mode);
      status.fileModeMask = static_cast<int32_t>(S_IFMT | 07777);
      status.fileSize = static_cast<int64_t>(info.st_size);
      return true;
    }
    case Node::Mounted: return driverStatus(engine, node, status);
    case Node::Entry: {
      bool missing = false;
      auto reader = entryReader(engine, *this, node, missing);
      if (!reader || !reader->exists(node.entry)) {
        if (missing || reader) setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\"", path.c_str());
        return false;
      }
      const bool folder = reader->isDirectory(node.entry);
      status.fileModeValue = static_cast<int32_t>(folder ? S_IFDIR | 0755 : S_IFREG | 0644);
      status.fileModeMask = static_cast<int32_t>(S_IFMT | 07777);
      status.fileSize = folder ? 0 : reader->size(node.entry);
      return true;
    }
  }
  return false;
}

bool Vfs::readFile(Engine& engine, const std::string& path, Bytes& out) {
  // Whatever is read whole into memory is bounded like the extractor: 1 GiB.
  constexpr uint64_t kReadCap = uint64_t{1} << 30;
  out.clear();
  auto stream = open(engine, path, QE_OPEN_READ);
  if (!stream) return false;
  const int saved = errorCode(&engine);
  if (stream->seek(engine, 0, QE_SEEK_END)) {
    const int64_t size = stream->tell(engine);
    if (size > static_cast<int64_t>(kReadCap)) {
      setError(&engine, QE_LIMIT_EXCEEDED, "\"%s\" holds %lld bytes, more than the %llu that are read at once",
               path.c_str(), static_cast<long long>(size), static_cast<unsigned long long>(kReadCap));
      return false;
    }
    if (!stream->seek(engine, 0, QE_SEEK_BEG)) return false;
    if (size > 0) out.reserve(static_cast<size_t>(size));
  } else if (errorCode(&engine) != saved) {
    setError(&engine, saved, nullptr);  // a stream that cannot seek is read to its end, still bounded
  }
  uint8_t chunk[65536];
  for (;;) {
    const int64_t got = stream->read(engine, chunk, sizeof chunk);
    if (got < 0) return false;
    if (got == 0) return true;
    if (out.size() + static_cast<uint64_t>(got) > kReadCap) {
      setError(&engine, QE_LIMIT_EXCEEDED, "\"%s\" holds more than the %llu bytes that are read at once",
               path.c_str(), static_cast<unsigned long long>(kReadCap));
      return false;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
}

bool Vfs::replaceFile(Engine& engine, const std::string& path, const Bytes& bytes) {
  Node node;
  if (!resolve(engine, path, node)) return false;
  switch (node.kind) {
    case Node::Plain: return replacePlainFile(engine, node.path, bytes);
    case Node::Mounted: {
      // The driver's own rename gives what atomicity its storage has.
      const std::string temporary = path + ".tmp";
      auto stream = open(engine, temporary, QE_OPEN_WRITE | QE_OPEN_TRUNCATE);
      if (!stream || !writeAll(engine, *stream, bytes.data(), bytes.size()) || !stream->close(engine)) return false;
      stream.reset();
      return rename(engine, temporary, path);
    }
    case Node::Entry: {
      if (node.entry.empty()) {
        setError(&engine, QE_IO_FAILURE, "the root of an archive is a folder");
        return false;
      }
      std::unique_ptr<ArchiveWriter> writer;
      if (!entryWriter(engine, *this, node, writer)) return false;
      writer->put(node.entry, bytes);
      return writer->commit(engine);
    }
  }
  return false;
}

bool Vfs::copyFile(Engine& engine, const std::string& source, const std::string& destination) {
  Bytes bytes;
  return readFile(engine, source, bytes) && replaceFile(engine, destination, bytes);
}

bool Vfs::copy(Engine& engine, const std::string& source, const std::string& destination) {
  const int folder = isDirectory(engine, source);
  if (folder < 0) return false;
  if (!folder) return copyFile(engine, source, destination);
  const std::string from = normalizeAny(source), to = normalizeAny(destination);
  if (isWithin(to, from)) {
    setError(&engine, QE_INVALID_ARGUMENT, "cannot copy the folder \"%s\" into itself", source.c_str());
    return false;
  }
  std::vector<std::pair<std::string, bool>> entries;
  const QeFindParameters all{1, kNoLimit, QE_FIND_REG | QE_FIND_DIR, {0, 0, 0, 1}};
  if (!find(engine, from, all, [&](const std::string& path) {
        entries.emplace_back(path.substr(from.size()), false);
        return true;
      }))
    return false;
  if (!mkdir(engine, to, QE_MKDIR_PARENTS)) return false;
  for (auto& [relative, isFolder] : entries) {
    const int kind = isDirectory(engine, from + relative);
    if (kind < 0) return false;
    if (kind ? !mkdir(engine, to + relative, QE_MKDIR_PARENTS) : !copyFile(engine, from + relative, to + relative))
      return false;
  }
  return true;
}

bool Vfs::rename(Engine& engine, const std::string& source, const std::string& destination) {
  Node from, to;
  if (!resolve(engine, source, from) || !resolve(engine, destination, to)) return false;
  if (from.kind == Node::Plain && to.kind == Node::Plain) {
    if (::rename(from.path.c_str(), to.path.c_str()) == 0) {
      syncFolderOf(to.path);
      return true;
    }
    if (errno != EXDEV) {
      reportSystemError(engine, "cannot rename", source, errno);
      return false;
    }
  } else if (from.kind == Node::Mounted && to.kind == Node::Mounted && from.mount.user == to.mount.user &&
             from.mount.prefix == to.mount.prefix && from.mount.functions->rename) {
    const std::string a = driverPath(from), b = driverPath(to);
    return !driverFailed(engine, from.mount.functions->rename(from.mount.user, a.data(), b.data()), "rename",
                         from.path);
  } else if (from.kind == Node::Entry && to.kind == Node::Entry && from.archive == to.archive) {
    // One commit: the archive never holds both names or neither.
    std::unique_ptr<ArchiveWriter> writer;
    Bytes bytes;
    if (!entryWriter(engine, *this, from, writer) || !writer->read(engine, from.entry, bytes)) return false;
    writer->remove(from.entry);
    writer->put(to.entry, std::move(bytes));
    return writer->commit(engine);
  }
  const int present = exists(engine, source);
  if (present <= 0) {
    if (present == 0) setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\"", source.c_str());
    return false;
  }
  const int folder = isDirectory(engine, source);
  return folder >= 0 && copy(engine, source, destination) &&
         (folder ? rmdir(engine, source, QE_RMDIR_RECURSIVE) : unlink(engine, source));
}

bool Vfs::unlink(Engine& engine, const std::string& path) {
  Node node;
  if (!resolve(engine, path, node)) return false;
  switch (node.kind) {
    case Node::Plain:
      if (::unlink(node.path.c_str()) == 0 || errno == ENOENT) return true;
      reportSystemError(engine, "cannot remove", path, errno);
      return false;
    case Node::Mounted: {
      if (!node.mount.functions->unlink) {
        setError(&engine, QE_INVALID_OPERATION, "the mounted driver cannot remove files");
        return false;
      }
      const std::string text = driverPath(node);
      const uint32_t result = node.mount.functions->unlink(node.mount.user, text.data());
      return result == QE_DRIVER_NO_SUCH_FILE || !driverFailed(engine, result, "remove", node.path);
    }
    case Node::Entry: {
      std::unique_ptr<ArchiveWriter> writer;
      if (!entryWriter(engine, *this, node, writer)) return false;
      if (!writer->exists(node.entry)) return true;
      if (writer->isDirectory(node.entry)) {
        setError(&engine, QE_IO_FAILURE, "\"%s\" is a folder", path.c_str());
        return false;
      }
      writer->remove(node.entry);
      return writer->commit(engine);
    }
  }
  return false;
}

bool Vfs::mkdir(Engine& engine, const std::string& path, uint32_t flags) {
  const std::string target = (flags & QE_MKDIR_IGNORE_LAST_COMPONENT) ? parentOf(path) : path;
  Node node;
  if (!resolve(engine, target, node)) return false;
  if (node.kind == Node::Entry) return true;  // an archive's folders exist by their files
  const bool parents = flags & QE_MKDIR_PARENTS;
  std::vector<std::string> steps;
  // A folder package resolves to its plain path; the steps walk that.
  const std::string base = node.kind == Node::Plain ? node.path : target;
  for (std::string step = normalizePlain(base); parents && step != "/" && step != "." && !step.empty();
       step = parentOf(step))
    steps.insert(steps.begin(), step);
  if (!parents) steps.push_back(base);
  for (const std::string& step : steps) {
    const int folder = isDirectory(engine, step);
    if (folder < 0) return false;
    if (folder) continue;
    Node at;
    if (!resolve(engine, step, at)) return false;
    if (at.kind == Node::Plain) {
      if (::mkdir(at.path.c_str(), 0755) != 0 && errno != EEXIST) {
        reportSystemError(engine, "cannot create folder", step, errno);
        return false;
      }
    } else if (at.kind == Node::Mounted) {
      if (at.path == "/") continue;
      if (!at.mount.functions->mkdir) {
        setError(&engine, QE_INVALID_OPERATION, "the mounted driver cannot create folders");
        return false;
      }
      const std::string text = driverPath(at);
      if (driverFailed(engine, at.mount.functions->mkdir(at.mount.user, text.data()), "create folder", at.path))
        return false;
    }
  }
  return true;
}

bool Vfs::rmdir(Engine& engine, const std::string& path, uint32_t flags) {
  const bool recursive = flags & QE_RMDIR_RECURSIVE;
  Node node;
  if (!resolve(engine, path, node)) return false;
  switch (node.kind) {
    case Node::Plain:
      if (recursive) return removeTree(engine, node.path);
      if (::rmdir(node.path.c_str()) == 0 || errno == ENOENT) return true;
      reportSystemError(engine, "cannot remove folder", path, errno);
      return false;
    case Node::Mounted: {
      if (!node.mount.functions->rmdir) {
        setError(&engine, QE_INVALID_OPERATION, "the mounted driver cannot remove folders");
        return false;
      }
      if (exists(engine, path) != 1) return true;
      if (recursive) {
        std::vector<std::string> names;
        if (!driverList(engine, node, names)) return false;
        for (const std::string& name : names) {
          const std::string child = joinPath(path, name);
          const int folder = isDirectory(engine, child);
          if (folder < 0 || !(folder ? rmdir(engine, child, flags) : unlink(engine, child))) return false;
        }
      }
      const std::string text = driverPath(node);
      return !driverFailed(engine, node.mount.functions->rmdir(node.mount.user, text.data()), "remove folder",
                           node.path);
    }
    case Node::Entry: {
      std::unique_ptr<ArchiveWriter> writer;
      if (!entryWriter(engine, *this, node, writer)) return false;
      if (!writer->exists(node.entry)) return true;
      for (const std::string& file : writer->files())
        if (!recursive && file.compare(0, node.entry.size() + 1, node.entry + "/") == 0) {
          setError(&engine, QE_IO_FAILURE, "the folder \"%s\" is not empty", path.c_str());
          return false;
        }
      writer->remove(node.entry);
      return writer->commit(engine);
    }
  }
  return false;
}

bool Vfs::find(Engine& engine, const std::string& path, const QeFindParameters& parameters, const FoundFn& found) {
  const uint32_t minDepth = parameters.minDepth == kNoLimit ? 0 : parameters.minDepth;
  std::string start = path;
  while (start.size() > 1 && start.back() == '/' && !(start.size() >= 2 && start.compare(start.size() - 2, 2, "!/") == 0))
    start.pop_back();
  Node node;
  if (!resolve(engine, start, node)) return false;
  FindWalk walk{engine, minDepth, parameters.maxDepth, parameters.typeFlags, found};
  switch (node.kind) {
    case Node::Plain: return walk.plain(start, 0);
    case Node::Mounted: {
      // Breadth by recursion over the driver's listing.
      std::function<bool(const std::string&, uint32_t)> visit = [&](const std::string& at, uint32_t depth) {
        const int folder = isDirectory(engine, at);
        if (folder < 0) return false;
        walk.report(at, depth, folder ? QE_FIND_DIR : QE_FIND_REG);
        if (walk.stopped || !folder || depth >= walk.maxDepth) return true;
        Node here;
        std::vector<std::string> names;
        if (!resolve(engine, at, here) || !driverList(engine, here, names)) return false;
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
          if (walk.stopped || !visit(joinPath(at, name), depth + 1)) return walk.stopped;
        return true;
      };
      return visit(start, 0);
    }
    case Node::Entry: {
      bool missing = false;
      auto reader = entryReader(engine, *this, node, missing);
      if (!reader || !reader->exists(node.entry)) {
        setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\"", path.c_str());
        return false;
      }
      // Every file and every folder that the names imply, below the start.
      std::map<std::string, bool> below;  // relative name -> folder
      for (const std::string& name : reader->names()) {
        std::string relative = name;
        if (!node.entry.empty()) {
          if (relative.compare(0, node.entry.size() + 1, node.entry + "/") != 0) continue;
          relative.erase(0, node.entry.size() + 1);
        }
        const bool folder = !relative.empty() && relative.back() == '/';
        if (folder) relative.pop_back();
        if (relative.empty()) continue;
        below[relative] = below[relative] || folder;
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
          below[relative.substr(0, slash)] = true;
      }
      const bool startIsFolder = reader->isDirectory(node.entry);
      walk.report(start, 0, startIsFolder ? QE_FIND_DIR : QE_FIND_REG);
      for (const auto& [relative, folder] : below) {
        if (walk.stopped) break;
        const uint32_t depth = 1 + static_cast<uint32_t>(std::count(relative.begin(), relative.end(), '/'));
        walk.report(joinPath(start, relative), depth, folder ? QE_FIND_DIR : QE_FIND_REG);
      }
      return true;
    }
  }
  return false;
}

int32_t Vfs::computeHash(Engine& engine, int32_t algorithm, const std::string& path, unsigned char* buffer,
                         int32_t size) {
  if (algorithm != QE_HASH_SHA1 && algorithm != QE_HASH_SHA256) {
    setError(&engine, QE_INVALID_ARGUMENT, "unknown hash algorithm %d", algorithm);
    return -1;
  }
  if (size < 0 || (!buffer && size > 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad digest buffer of %d bytes", size);
    return -1;
  }
  auto stream = open(engine, path, QE_OPEN_READ);
  if (!stream) return -1;
  sha1_ctx sha1;
  sha256_ctx sha256;
  sha1_init(&sha1);
  sha256_init(&sha256);
  uint8_t chunk[65536];
  for (;;) {
    const int64_t got = stream->read(engine, chunk, sizeof chunk);
    if (got < 0) return -1;
    if (got == 0) break;
    if (algorithm == QE_HASH_SHA1)
      sha1_update(&sha1, static_cast<size_t>(got), chunk);
    else
      sha256_update(&sha256, static_cast<size_t>(got), chunk);
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  const int32_t length = algorithm == QE_HASH_SHA1 ? SHA1_DIGEST_SIZE : SHA256_DIGEST_SIZE;
  if (algorithm == QE_HASH_SHA1)
    sha1_digest(&sha1, SHA1_DIGEST_SIZE, digest);
  else
    sha256_digest(&sha256, SHA256_DIGEST_SIZE, digest);
  std::memcpy(buffer, digest, static_cast<size_t>(std::min(length, size)));
  return length;
}

void Vfs::setTempDir(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  tempDir_ = path;
  hasTempDir_ = true;
}

bool Vfs::tempDir(std::string& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out = tempDir_;
  return hasTempDir_;
}

bool Vfs::mount(Engine& engine, Mount mount) {
  if (!mount.functions) {
    setError(&engine, QE_INVALID_ARGUMENT, "a mount needs a driver table");
    return false;
  }
  mount.prefix = normalizePlain(mount.prefix);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Mount& present : mounts_)
    if (present.prefix == mount.prefix) {
      setError(&engine, QE_INVALID_STATE, "\"%s\" is mounted already", mount.prefix.c_str());
      return false;
    }
  // The longest prefix is found first.
  mounts_.push_back(std::move(mount));
  std::sort(mounts_.begin(), mounts_.end(),
            [](const Mount& a, const Mount& b) { return a.prefix.size() > b.prefix.size(); });
  return true;
}

namespace {
template <typename Match>
bool unmountWhere(Engine& engine, std::mutex& mutex, std::vector<Mount>& mounts, Match match, const char* what) {
  std::vector<Mount> gone;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = mounts.begin(); it != mounts.end();)
      if (match(*it)) {
        gone.push_back(*it);
        it = mounts.erase(it);
      } else {
        ++it;
      }
  }
  if (gone.empty()) {
    setError(&engine, QE_INVALID_ARGUMENT, "nothing is mounted %s", what);
    return false;
  }
  // The driver frees its user parameter here; no lock of ours is held.
  for (const Mount& mount : gone)
    if (mount.functions->unmount) mount.functions->unmount(mount.user);
  return true;
}
}  // namespace

bool Vfs::unmountPath(Engine& engine, const std::string& prefix) {
  const std::string normal = normalizePlain(prefix);
  return unmountWhere(engine, mutex_, mounts_, [&](const Mount& m) { return m.prefix == normal; }, "at that path");
}

bool Vfs::unmountUser(Engine& engine, void* user) {
  return unmountWhere(engine, mutex_, mounts_, [&](const Mount& m) { return m.user == user; },
                      "with that user parameter");
}

void Vfs::unmountAll() {
  std::vector<Mount> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone.swap(mounts_);
  }
  for (const Mount& mount : gone)
    if (mount.functions->unmount) mount.functions->unmount(mount.user);
}

}  // namespace qecore::io
