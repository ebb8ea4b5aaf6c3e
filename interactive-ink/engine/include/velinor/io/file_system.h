// The engine's file system ("zip://archive!/entry" paths included), its open files and file maps.
#pragma once

#include <cstdint>
#include <string>

#include "qe/fs.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::io {

enum class SeekOrigin : int32_t { BEG = 0, CUR = 1, END = 2 };
enum class OpenFlag : uint32_t { READ = 1, WRITE = 2, TRUNCATE = 4 };
enum class MapFlag : uint32_t { READ = 1, WRITE = 2 };
enum class PathnameType : int32_t { ANY = 0, WINDOWS = 1, UNIX = 2, URL = 3 };
enum class MkdirFlag : uint32_t { DEFAULT = 0, PARENTS = 1, IGNORE_LAST_COMPONENT = 2 };
enum class RmdirFlag : uint32_t { DEFAULT = 0, RECURSIVE = 1 };
enum class FileSystemFindTypeFlag : uint32_t {
  REG = 1, DIR = 2, LNK = 4, CHR = 8, BLK = 16, FIFO = 32, SOCK = 64, OTHER = 128, ALL = 255
};
enum class FileSystemHashAlgorithm : int32_t { SHA1 = 0, SHA256 = 1 };
enum class FileSystemDriverError : int32_t { NO_ERROR = 0, IO_FAILURE = 1, NO_SUCH_FILE = 2, OUT_OF_MEMORY = 3 };

// Single values only: a combination of bits prints the fallback text.
std::string to_string(SeekOrigin value);
std::string to_string(OpenFlag value);
std::string to_string(MapFlag value);
std::string to_string(PathnameType value);
std::string to_string(MkdirFlag value);
std::string to_string(RmdirFlag value);
std::string to_string(FileSystemFindTypeFlag value);
std::string to_string(FileSystemHashAlgorithm value);
std::string to_string(FileSystemDriverError value);

using FileSystemFindParameters = QeFindParameters;
using FileSystemFunctions = QeDriverFunctions;
using FileStreamFunctions = QeDriverStreamFunctions;
using FileStatus = QeFileStatus;

// Answers true to go on. `entry` is the full path of what was found, null-terminated UTF-8.
using FindCallback = bool (*)(void const* entry, void* userParam);

// Adapters between the engine's callbacks and a caller's: `record` points to {user parameter, callback};
// an exception of the callback answers false.
bool IFileSystemFindCallbackStub(void const* entry, void* record);
bool FileSystemListRootsCallbackStub(void const* root, void* record);
bool FileSystemListFilesCallbackStub(void const* reserved, void const* folder, void const* name, unsigned int modeValue,
                                     unsigned int modeMask, void* record);

// An open file; the last handle's release closes it.
class FileStream : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  FileStream() noexcept = default;

  engine::Expected<int> read_(void* buffer, unsigned int size) const;
  engine::Expected<int> write_(const void* buffer, unsigned int size) const;
  engine::Expected<void> flush_() const;
  engine::Expected<int64_t> tell_() const;
  engine::Expected<void> seek_(int64_t offset, SeekOrigin origin) const;
  int read(void* buffer, unsigned int size) const;
  int write(const void* buffer, unsigned int size) const;
  void flush() const;
  void seek(int64_t offset, SeekOrigin origin) const;
};

// A file seen as memory, held by the engine object.
class FileMap : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  FileMap() noexcept = default;

  engine::Expected<void*> getAddress_() const;
  engine::Expected<int> getLength_() const;
};

// The methods of interface 210, on any object that has it.
class IFileSystem : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IFileSystem() noexcept = default;
  explicit IFileSystem(const ManagedObject& object) : ManagedObject(object) {}

  engine::Expected<void> mount_(const std::string& path, void* userParam, const FileSystemFunctions* functions,
                                PathnameType pathnameType) const;
  engine::Expected<void> unmount_1_(const std::string& path) const;
  engine::Expected<void> unmount_2_(void* userParam) const;
  engine::Expected<FileStream> open_(const std::string& path, unsigned int flags) const;
  engine::Expected<FileMap> map_(const std::string& path, unsigned int flags) const;
  engine::Expected<bool> exists_(const std::string& path) const;
  engine::Expected<void> find_(const std::string& path, const FileSystemFindParameters& parameters,
                               FindCallback callback, void* userParam) const;
  engine::Expected<void> copy_(const std::string& source, const std::string& destination) const;
  engine::Expected<void> rename_(const std::string& source, const std::string& destination) const;
  engine::Expected<void> unlink_(const std::string& path) const;
  engine::Expected<bool> isDirectory_(const std::string& path) const;
  engine::Expected<void> mkdir_(const std::string& path, unsigned int flags) const;
  engine::Expected<void> rmdir_(const std::string& path, unsigned int flags) const;
  engine::Expected<void> setTempDir_(const std::string& path) const;
  engine::Expected<bool> hasTempDir_() const;
  engine::Expected<std::string> getTempDir_() const;
  // The result replaces the whole of `result`, whose current bytes are offered to the engine first.
  engine::Expected<void> normalizePath_(PathnameType pathnameType, const std::string& path, std::string& result) const;
  engine::Expected<int> computeHash_(FileSystemHashAlgorithm algorithm, const std::string& path,
                                     unsigned char* buffer, int size) const;
};

// A file system object of the engine; each one made by the constructor is new and separate.
class FileSystem : public IFileSystem {
 public:
  using IFileSystem::IFileSystem;
  FileSystem();

  FileStream open(const std::string& path, unsigned int flags) const;
  bool exists(const std::string& path) const;
  bool isDirectory(const std::string& path) const;
  void unlink(const std::string& path) const;
  void mkdir(const std::string& path, unsigned int flags) const;
  bool hasTempDir() const;
  std::string getTempDir() const;
};

}  // namespace velinor::io
