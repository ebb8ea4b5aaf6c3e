#include "zip.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "path.h"

namespace qecore::io {
namespace {

// Commits of archives on plain paths share the name archive + ".tmp", which a reader of a package
// recognises as a finished new archive; one commit at a time per process keeps it whole.
std::mutex gCommitMutex;

bool hasPrefixFolder(const std::string& name, const std::string& folder) {
  return folder.empty() || (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
                            name[folder.size()] == '/');
}

bool writeEmptyArchive(Engine& engine, const std::string& path) {
  static const uint8_t kEndRecord[22] = {'P', 'K', 5, 6};
  return replacePlainFile(engine, path, Bytes(kEndRecord, kEndRecord + sizeof kEndRecord));
}

bool fsyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// ---- reading

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

bool ZipReader::index(Engine& engine) {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0) {
    setError(&engine, QE_IO_FAILURE, "cannot list the archive");
    return false;
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    if (isSafeRelativeName(name, true)) {
      names_.push_back(name);
      indices_[name] = i;
    } else {
      unsafe_.push_back(name);
    }
  }
  return true;
}

std::unique_ptr<ZipReader> ZipReader::open(Engine& engine, Vfs& vfs, const std::string& archive, bool& missing) {
  missing = false;
  Node node;
  if (!vfs.resolve(engine, archive, node)) return nullptr;
  if (node.kind == Node::Plain) {
    struct stat info;
    if (::stat(node.path.c_str(), &info) != 0) {
      missing = errno == ENOENT || errno == ENOTDIR;
      if (!missing) reportSystemError(engine, "cannot open archive", archive, errno);
      return nullptr;
    }
    int error = 0;
    zip_t* handle = zip_open(node.path.c_str(), ZIP_RDONLY, &error);
    if (!handle) {
      setError(&engine, QE_IO_FAILURE, "\"%s\" is not a readable zip archive (libzip error %d)", archive.c_str(),
               error);
      return nullptr;
    }
    std::unique_ptr<ZipReader> reader(new ZipReader);
    reader->archive_ = handle;
    return reader->index(engine) ? std::move(reader) : nullptr;
  }
  const int present = vfs.exists(engine, archive);
  if (present <= 0) {
    missing = present == 0;
    return nullptr;
  }
  Bytes bytes;
  if (!vfs.readFile(engine, archive, bytes)) return nullptr;
  return fromBytes(engine, std::move(bytes), false);
}

std::unique_ptr<ZipReader> ZipReader::fromBytes(Engine& engine, Bytes bytes, bool strict) {
  std::unique_ptr<ZipReader> reader(new ZipReader);
  reader->bytes_ = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(reader->bytes_.data(), reader->bytes_.size(), 0, &error);
  if (source) {
    reader->archive_ = zip_open_from_source(source, ZIP_RDONLY | (strict ? ZIP_CHECKCONS : 0), &error);
    if (!reader->archive_) zip_source_free(source);
  }
  if (!reader->archive_) {
    setError(&engine, QE_IO_FAILURE, "not a readable zip archive: %s", zip_error_strerror(&error));
    zip_error_fini(&error);
    return nullptr;
  }
  zip_error_fini(&error);
  return reader->index(engine) ? std::move(reader) : nullptr;
}

int64_t ZipReader::indexOf(const std::string& name) const {
  const auto found = indices_.find(name);
  return found == indices_.end() ? -1 : found->second;
}

bool ZipReader::exists(const std::string& name) const { return indexOf(name) >= 0 || isDirectory(name); }

bool ZipReader::isDirectory(const std::string& name) const {
  if (name.empty() || indexOf(name + "/") >= 0) return true;
  const auto next = indices_.lower_bound(name + "/");
  return next != indices_.end() && hasPrefixFolder(next->first, name);
}

// The extractor's cap, for every entry read.
constexpr uint64_t kEntryReadCap = uint64_t{1} << 30;

bool ZipReader::read(Engine& engine, const std::string& name, Bytes& out) const {
  const int64_t index = indexOf(name);
  if (index < 0) {
    setError(&engine, isDirectory(name) ? QE_IO_FAILURE : QE_NO_SUCH_FILE, "no file \"%s\" in the archive",
             name.c_str());
    return false;
  }
  // Bounded on the declared size before anything is inflated; an entry that yields more than it
  // declares is damaged or hostile, and stops there.
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
    setError(&engine, QE_IO_FAILURE, "cannot read the size of \"%s\" in the archive", name.c_str());
    return false;
  }
  if (info.size > kEntryReadCap) {
    setError(&engine, QE_LIMIT_EXCEEDED, "\"%s\" declares %llu bytes, more than the %llu an entry may hold",
             name.c_str(), static_cast<unsigned long long>(info.size), static_cast<unsigned long long>(kEntryReadCap));
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    setError(&engine, QE_IO_FAILURE, "cannot read \"%s\" from the archive: %s", name.c_str(), zip_strerror(archive_));
    return false;
  }
  out.clear();
  out.reserve(static_cast<size_t>(info.size));
  uint8_t chunk[65536];
  zip_int64_t got;
  bool overrun = false;
  while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) {
    if (static_cast<uint64_t>(got) > info.size - out.size()) {
      overrun = true;
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
  const bool ok = got == 0 && !overrun;
  if (overrun)
    setError(&engine, QE_IO_FAILURE, "\"%s\" yields more than the %llu bytes it declares", name.c_str(),
             static_cast<unsigned long long>(info.size));
  else if (!ok)
    setError(&engine, QE_IO_FAILURE, "cannot read \"%s\" from the archive: %s", name.c_str(),
             zip_file_strerror(file));
  zip_fclose(file);
  return ok;
}

int64_t ZipReader::size(const std::string& name) const {
  const int64_t index = indexOf(name);
  zip_stat_t info;
  if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &info) != 0) return -1;
  return static_cast<int64_t>(info.size);
}

bool isValidArchive(Engine& engine, Stream& stream) {
  Bytes bytes;
  if (!stream.seek(engine, 0, QE_SEEK_BEG) || !readRest(engine, stream, bytes)) return false;
  return ZipReader::fromBytes(engine, std::move(bytes), true) != nullptr;
}

// ---- writing

bool ArchiveWriter::open(Engine& engine) {
  if (vfs_.isDirectory(engine, archive_) == 1) {
    folder_ = true;
    const QeFindParameters everyFile{0, 0xFFFFFFFFu, QE_FIND_REG, {0, 0, 0, 1}};
    const std::string root = normalizePlain(archive_);
    return vfs_.find(engine, root, everyFile, [&](const std::string& path) {
      if (path.size() > root.size() + 1) folderFiles_.push_back(path.substr(root.size() + 1));
      return true;
    });
  }
  bool missing = false;
  source_ = ZipReader::open(engine, vfs_, archive_, missing);
  return source_ || missing;
}

std::vector<std::string> ArchiveWriter::files() const {
  std::vector<std::string> names;
  for (const std::string& name : storedNames())
    if (name.back() != '/' && !changes_.count(name)) names.push_back(name);
  for (const auto& [name, bytes] : changes_)
    if (bytes) names.push_back(name);
  return names;
}

bool ArchiveWriter::exists(const std::string& name) const {
  if (name.empty()) return true;
  const auto change = changes_.find(name);
  if (change != changes_.end()) return change->second.has_value() || isDirectory(name);
  for (const std::string& stored : storedNames())
    if (stored == name) return true;
  return isDirectory(name);
}

bool ArchiveWriter::isDirectory(const std::string& name) const {
  if (name.empty()) return true;
  for (const std::string& file : files())
    if (hasPrefixFolder(file, name)) return true;
  return source_ && source_->indexOf(name + "/") >= 0 && !changes_.count(name + "/");
}

bool ArchiveWriter::read(Engine& engine, const std::string& name, Bytes& out) const {
  const auto change = changes_.find(name);
  if (change != changes_.end()) {
    if (!change->second) {
      setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\" in the archive", name.c_str());
      return false;
    }
    out = *change->second;
    return true;
  }
  if (folder_) return vfs_.readFile(engine, joinPath(archive_, name), out);
  if (!source_) {
    setError(&engine, QE_NO_SUCH_FILE, "no file \"%s\" in the archive", name.c_str());
    return false;
  }
  return source_->read(engine, name, out);
}

const std::vector<std::string>& ArchiveWriter::storedNames() const {
  static const std::vector<std::string> kNone;
  return folder_ ? folderFiles_ : source_ ? source_->names() : kNone;
}

void ArchiveWriter::put(const std::string& name, Bytes bytes) { changes_[name] = std::move(bytes); }

void ArchiveWriter::remove(const std::string& name) {
  std::vector<std::string> doomed;
  for (const std::string& file : files())
    if (file == name || hasPrefixFolder(file, name)) doomed.push_back(file);
  for (const std::string& stored : storedNames())
    if (stored == name + "/" || hasPrefixFolder(stored, name)) doomed.push_back(stored);
  if (folder_) doomed.push_back(name);
  for (const std::string& file : doomed) changes_[file] = std::nullopt;
}

bool ArchiveWriter::commitFolder(Engine& engine) {
  for (const auto& [name, bytes] : changes_) {
    const std::string path = joinPath(archive_, name);
    if (!bytes) {
      const int folder = vfs_.isDirectory(engine, path);
      if (folder < 0 || !(folder ? vfs_.rmdir(engine, path, QE_RMDIR_RECURSIVE) : vfs_.unlink(engine, path)))
        return false;
      continue;
    }
    if (!vfs_.mkdir(engine, path, QE_MKDIR_PARENTS | QE_MKDIR_IGNORE_LAST_COMPONENT) ||
        !vfs_.replaceFile(engine, path, *bytes))
      return false;
  }
  changes_.clear();
  return true;
}

bool ArchiveWriter::buildArchive(Engine& engine, const std::string& output) {
  const std::vector<std::string> names = files();
  if (names.empty()) return writeEmptyArchive(engine, output);
  int error = 0;
  zip_t* out = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!out) {
    setError(&engine, QE_IO_FAILURE, "cannot create \"%s\" (libzip error %d)", output.c_str(), error);
    return false;
  }
  auto fail = [&](const std::string& name) {
    setError(&engine, QE_IO_FAILURE, "cannot write \"%s\" into the archive: %s", name.c_str(), zip_strerror(out));
    zip_discard(out);
    return false;
  };
  if (source_)
    for (const std::string& name : source_->names()) {
      if (changes_.count(name)) continue;
      zip_source_t* entry = name.back() == '/' ? nullptr
                                               : zip_source_zip(out, source_->handle(),
                                                                static_cast<zip_uint64_t>(source_->indexOf(name)), 0,
                                                                0, -1);
      if (name.back() == '/') {
        if (zip_dir_add(out, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8) < 0) return fail(name);
        continue;
      }
      if (!entry) return fail(name);
      if (zip_file_add(out, name.c_str(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(entry);
        return fail(name);
      }
    }
  for (const auto& [name, bytes] : changes_) {
    if (!bytes) continue;
    zip_source_t* entry = zip_source_buffer(out, bytes->data(), bytes->size(), 0);
    if (!entry) return fail(name);
    if (zip_file_add(out, name.c_str(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(entry);
      return fail(name);
    }
  }
  if (zip_close(out) != 0) return fail(output);
  return true;
}

bool ArchiveWriter::commit(Engine& engine) {
  if (folder_) return commitFolder(engine);
  if (!changes_.empty() || !source_) {
    Node node;
    if (!vfs_.resolve(engine, archive_, node)) return false;
    if (node.kind == Node::Plain) {
      std::lock_guard<std::mutex> lock(gCommitMutex);
      const std::string temporary = node.path + ".tmp";
      ::unlink(temporary.c_str());
      if (!buildArchive(engine, temporary)) {
        ::unlink(temporary.c_str());
        return false;
      }
      // The new archive is whole on storage before it takes the old one's name.
      if (!fsyncPath(temporary) || ::rename(temporary.c_str(), node.path.c_str()) != 0) {
        reportSystemError(engine, "cannot replace archive", archive_, errno);
        ::unlink(temporary.c_str());
        return false;
      }
      syncFolderOf(node.path);
    } else {
      // Nested or mounted: built aside, then written as one file of its own container.
      const char* folder = std::getenv("TMPDIR");
      std::string scratch = std::string(folder && *folder ? folder : "/tmp") + "/qe-archive-XXXXXX";
      const int fd = ::mkstemp(scratch.data());
      if (fd < 0) {
        reportSystemError(engine, "cannot create a scratch archive", scratch, errno);
        return false;
      }
      ::close(fd);
      Bytes built;
      Vfs local;
      const bool ok = buildArchive(engine, scratch) && local.readFile(engine, scratch, built) &&
                      vfs_.replaceFile(engine, archive_, built);
      ::unlink(scratch.c_str());
      if (!ok) return false;
    }
  }
  changes_.clear();
  bool missing = false;
  source_ = ZipReader::open(engine, vfs_, archive_, missing);
  return source_ != nullptr;
}

}  // namespace qecore::io
