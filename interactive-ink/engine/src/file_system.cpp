#include "velinor/io/file_system.h"

#include "velinor/engine/binding.h"
#include "velinor/engine/func_stub.h"

namespace velinor::io {
namespace {

engine::InterfaceSlot<QeIFileSystem> fileSystemApi{QE_IFileSystem};
engine::InterfaceSlot<QeIFileStream> fileStreamApi{QE_IFileStream};
engine::InterfaceSlot<QeIFileMap> fileMapApi{QE_IFileMap};

constexpr const char* kFallback = "Failure is not an option, yet here we are.";

// A path passed by reference to the caller's own bytes: no copy.
_qeString text(const std::string& value) { return {value.data(), static_cast<int32_t>(value.size())}; }

// A question about a path: 0 with no pending error is a valid false; only a pending error fails.
using PathQuestion = int32_t (*)(_qeReference*, _qeReference*, _qeReference*, const _qeString*);
engine::Expected<bool> flagOrFalse(const char* method, PathQuestion QeIFileSystem::*word, _qeReference* fs,
                                   const std::string& path) {
  _qeReference* engineReference = engine::Context::raw_engine();
  const QeIFileSystem* table = fileSystemApi.table(engineReference);
  if (!table) return engine::Expected<bool>::fromErrorCode(engine::engine_failure(engineReference, method));
  const _qeString name = text(path);
  const int32_t result = (table->*word)(engineReference, fs, nullptr, &name);
  if (result == 0 && qeGetError(engineReference) != 0)
    return engine::Expected<bool>::fromErrorCode(engine::engine_failure(engineReference, method));
  return engine::success<bool>(result != 0);
}

template <typename Enum>
std::string named(const char* type, Enum value, std::initializer_list<std::pair<Enum, const char*>> names) {
  for (const auto& [known, name] : names)
    if (known == value) return std::string(type) + "::" + name;
  return kFallback;
}

}  // namespace

std::string to_string(SeekOrigin value) {
  return named("SeekOrigin", value, {{SeekOrigin::BEG, "BEG"}, {SeekOrigin::CUR, "CUR"}, {SeekOrigin::END, "END"}});
}
std::string to_string(OpenFlag value) {
  return named("OpenFlag", value,
               {{OpenFlag::READ, "READ"}, {OpenFlag::WRITE, "WRITE"}, {OpenFlag::TRUNCATE, "TRUNCATE"}});
}
std::string to_string(MapFlag value) {
  return named("MapFlag", value, {{MapFlag::READ, "READ"}, {MapFlag::WRITE, "WRITE"}});
}
std::string to_string(PathnameType value) {
  return named("PathnameType", value,
               {{PathnameType::ANY, "ANY"}, {PathnameType::WINDOWS, "WINDOWS"}, {PathnameType::UNIX, "UNIX"},
                {PathnameType::URL, "URL"}});
}
std::string to_string(MkdirFlag value) {
  return named("MkdirFlag", value,
               {{MkdirFlag::DEFAULT, "DEFAULT"}, {MkdirFlag::PARENTS, "PARENTS"},
                {MkdirFlag::IGNORE_LAST_COMPONENT, "IGNORE_LAST_COMPONENT"}});
}
std::string to_string(RmdirFlag value) {
  return named("RmdirFlag", value, {{RmdirFlag::DEFAULT, "DEFAULT"}, {RmdirFlag::RECURSIVE, "RECURSIVE"}});
}
std::string to_string(FileSystemFindTypeFlag value) {
  using F = FileSystemFindTypeFlag;
  return named("FileSystemFindTypeFlag", value,
               {{F::REG, "REG"}, {F::DIR, "DIR"}, {F::LNK, "LNK"}, {F::CHR, "CHR"}, {F::BLK, "BLK"},
                {F::FIFO, "FIFO"}, {F::SOCK, "SOCK"}, {F::OTHER, "OTHER"}, {F::ALL, "ALL"}});
}
std::string to_string(FileSystemHashAlgorithm value) {
  return named("FileSystemHashAlgorithm", value,
               {{FileSystemHashAlgorithm::SHA1, "SHA1"}, {FileSystemHashAlgorithm::SHA256, "SHA256"}});
}
std::string to_string(FileSystemDriverError value) {
  using E = FileSystemDriverError;
  return named("FileSystemDriverError", value,
               {{E::NO_ERROR, "NO_ERROR"}, {E::IO_FAILURE, "IO_FAILURE"}, {E::NO_SUCH_FILE, "NO_SUCH_FILE"},
                {E::OUT_OF_MEMORY, "OUT_OF_MEMORY"}});
}

using FindStub = engine::FuncStub<bool(void const*), false>;
using RootsStub = engine::FuncStub<bool(void const*), false>;
using FilesStub = engine::FuncStub<bool(void const*, void const*, void const*, unsigned int, unsigned int), false>;

bool IFileSystemFindCallbackStub(void const* entry, void* record) { return FindStub::stub(entry, record); }
bool FileSystemListRootsCallbackStub(void const* root, void* record) { return RootsStub::stub(root, record); }
bool FileSystemListFilesCallbackStub(void const* reserved, void const* folder, void const* name, unsigned int modeValue,
                                     unsigned int modeMask, void* record) {
  return FilesStub::stub(reserved, folder, name, modeValue, modeMask, record);
}

// ---- streams and maps

engine::Expected<int> FileStream::read_(void* buffer, unsigned int size) const {
  return engine::call<engine::Count<int>>(fileStreamApi, "read_", &QeIFileStream::read, reference(), buffer, size);
}
engine::Expected<int> FileStream::write_(const void* buffer, unsigned int size) const {
  return engine::call<engine::Count<int>>(fileStreamApi, "write_", &QeIFileStream::write, reference(), buffer, size);
}
engine::Expected<void> FileStream::flush_() const {
  return engine::call<engine::Action>(fileStreamApi, "flush_", &QeIFileStream::flush, reference());
}
engine::Expected<int64_t> FileStream::tell_() const {
  return engine::call<engine::Count<int64_t>>(fileStreamApi, "tell_", &QeIFileStream::tell, reference());
}
engine::Expected<void> FileStream::seek_(int64_t offset, SeekOrigin origin) const {
  return engine::call<engine::Action>(fileStreamApi, "seek_", &QeIFileStream::seek, reference(), offset,
                                      static_cast<int32_t>(origin));
}
int FileStream::read(void* buffer, unsigned int size) const { return read_(buffer, size).get(); }
int FileStream::write(const void* buffer, unsigned int size) const { return write_(buffer, size).get(); }
void FileStream::flush() const { flush_().get(); }
void FileStream::seek(int64_t offset, SeekOrigin origin) const { seek_(offset, origin).get(); }

engine::Expected<void*> FileMap::getAddress_() const {
  return engine::call<engine::Pointer<void*>>(fileMapApi, "getAddress_", &QeIFileMap::getAddress, reference());
}
engine::Expected<int> FileMap::getLength_() const {
  return engine::call<engine::Count<int>>(fileMapApi, "getLength_", &QeIFileMap::getLength, reference());
}

// ---- interface 210

engine::Expected<void> IFileSystem::mount_(const std::string& path, void* userParam,
                                           const FileSystemFunctions* functions, PathnameType pathnameType) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "mount_", &QeIFileSystem::mount, reference(), nullptr, &name,
                                      userParam, functions, static_cast<int32_t>(pathnameType), nullptr);
}
engine::Expected<void> IFileSystem::unmount_1_(const std::string& path) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "unmount_1_", &QeIFileSystem::unmountPath, reference(), nullptr,
                                      &name);
}
engine::Expected<void> IFileSystem::unmount_2_(void* userParam) const {
  return engine::call<engine::Action>(fileSystemApi, "unmount_2_", &QeIFileSystem::unmountUser, reference(),
                                      userParam);
}
engine::Expected<FileStream> IFileSystem::open_(const std::string& path, unsigned int flags) const {
  const _qeString name = text(path);
  return engine::call<engine::Created<FileStream>>(fileSystemApi, "open_", &QeIFileSystem::open, reference(), nullptr,
                                                   &name, flags);
}
engine::Expected<FileMap> IFileSystem::map_(const std::string& path, unsigned int flags) const {
  const _qeString name = text(path);
  return engine::call<engine::Created<FileMap>>(fileSystemApi, "map_", &QeIFileSystem::map, reference(), nullptr,
                                                &name, flags);
}
engine::Expected<bool> IFileSystem::exists_(const std::string& path) const {
  return flagOrFalse("exists_", &QeIFileSystem::exists, reference(), path);
}
engine::Expected<void> IFileSystem::find_(const std::string& path, const FileSystemFindParameters& parameters,
                                          FindCallback callback, void* userParam) const {
  const _qeString name = text(path);
  // The record lives in this frame: the engine calls back only during the call.
  FindStub::Data record = FindStub::data(callback, userParam);
  return engine::call<engine::Action>(fileSystemApi, "find_", &QeIFileSystem::find, reference(), nullptr, &name,
                                      &parameters, callback ? &IFileSystemFindCallbackStub : nullptr, &record);
}
engine::Expected<void> IFileSystem::copy_(const std::string& source, const std::string& destination) const {
  const _qeString from = text(source), to = text(destination);
  return engine::call<engine::Action>(fileSystemApi, "copy_", &QeIFileSystem::copy, reference(), nullptr, &from, &to);
}
engine::Expected<void> IFileSystem::rename_(const std::string& source, const std::string& destination) const {
  const _qeString from = text(source), to = text(destination);
  return engine::call<engine::Action>(fileSystemApi, "rename_", &QeIFileSystem::rename, reference(), nullptr, &from,
                                      &to);
}
engine::Expected<void> IFileSystem::unlink_(const std::string& path) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "unlink_", &QeIFileSystem::unlink, reference(), nullptr, &name);
}
engine::Expected<bool> IFileSystem::isDirectory_(const std::string& path) const {
  return flagOrFalse("isDirectory_", &QeIFileSystem::isDirectory, reference(), path);
}
engine::Expected<void> IFileSystem::mkdir_(const std::string& path, unsigned int flags) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "mkdir_", &QeIFileSystem::mkdir, reference(), nullptr, &name,
                                      flags);
}
engine::Expected<void> IFileSystem::rmdir_(const std::string& path, unsigned int flags) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "rmdir_", &QeIFileSystem::rmdir, reference(), nullptr, &name,
                                      flags);
}
engine::Expected<void> IFileSystem::setTempDir_(const std::string& path) const {
  const _qeString name = text(path);
  return engine::call<engine::Action>(fileSystemApi, "setTempDir_", &QeIFileSystem::setTempDir, reference(), nullptr,
                                      &name);
}
engine::Expected<bool> IFileSystem::hasTempDir_() const {
  return engine::call<engine::Truth>(fileSystemApi, "hasTempDir_", &QeIFileSystem::hasTempDir, reference());
}
engine::Expected<std::string> IFileSystem::getTempDir_() const {
  return engine::call_text(fileSystemApi, "getTempDir_", &QeIFileSystem::getTempDir, reference(),
                           static_cast<_qeReference*>(nullptr));
}
engine::Expected<void> IFileSystem::normalizePath_(PathnameType pathnameType, const std::string& path,
                                                   std::string& result) const {
  _qeReference* engineReference = engine::Context::raw_engine();
  const QeIFileSystem* table = fileSystemApi.table(engineReference);
  if (!table) return engine::Expected<void>::fromErrorCode(engine::engine_failure(engineReference, "normalizePath_"));
  const _qeString name = text(path);
  // The caller's string is the first buffer offered; a longer result takes a second call.
  std::string buffer;
  try {
    buffer = result;
  } catch (const std::bad_alloc&) {
    return engine::Expected<void>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  }
  const int32_t room = static_cast<int32_t>(buffer.size());
  _qeString output{buffer.data(), room};
  auto run = [&] {
    return table->normalizePath(engineReference, reference(), static_cast<int32_t>(pathnameType), nullptr, &name,
                                &output);
  };
  if (!run()) return engine::Expected<void>::fromErrorCode(engine::engine_failure(engineReference, "normalizePath_"));
  const int32_t length = output.byteCount;
  if (!engine::detail::resize_text(buffer, length))
    return engine::Expected<void>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  if (length > room) {
    output = _qeString{buffer.data(), length};
    if (!run()) return engine::Expected<void>::fromErrorCode(engine::engine_failure(engineReference, "normalizePath_"));
  }
  result.swap(buffer);
  return engine::success<void>();
}
engine::Expected<int> IFileSystem::computeHash_(FileSystemHashAlgorithm algorithm, const std::string& path,
                                                unsigned char* buffer, int size) const {
  const _qeString name = text(path);
  return engine::call<engine::Count<int>>(fileSystemApi, "computeHash_", &QeIFileSystem::computeHash, reference(),
                                          static_cast<int32_t>(algorithm), nullptr, &name, buffer, size);
}

// ---- FileSystem

FileSystem::FileSystem() : IFileSystem(engine::adopt_reference, engine::create_object("FileSystem", QE_FileSystem)) {}

FileStream FileSystem::open(const std::string& path, unsigned int flags) const { return open_(path, flags).get(); }
bool FileSystem::exists(const std::string& path) const { return exists_(path).get(); }
bool FileSystem::isDirectory(const std::string& path) const { return isDirectory_(path).get(); }
void FileSystem::unlink(const std::string& path) const { unlink_(path).get(); }
void FileSystem::mkdir(const std::string& path, unsigned int flags) const { mkdir_(path, flags).get(); }
bool FileSystem::hasTempDir() const { return hasTempDir_().get(); }
std::string FileSystem::getTempDir() const { return getTempDir_().get(); }

}  // namespace velinor::io
