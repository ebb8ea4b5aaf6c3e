// A host driver mounted into a file system: an in-memory tree behind the driver table.
#include <cstring>
#include <map>

#include "io_fixture.h"

namespace iotest {
namespace {

struct Host {
  std::map<std::string, std::string> files;  // path below the mount point -> bytes
  bool unmounted = false;
};

struct HostStream {
  Host* host;
  std::string path;
  size_t position = 0;
};

uint32_t closeStream(void* stream) {
  delete static_cast<HostStream*>(stream);
  return QE_DRIVER_NO_ERROR;
}
uint32_t readStream(void* buffer, uint32_t size, uint32_t count, void* stream) {
  auto* s = static_cast<HostStream*>(stream);
  const std::string& bytes = s->host->files[s->path];
  const size_t n = std::min<size_t>(size_t{size} * count, bytes.size() - std::min(s->position, bytes.size()));
  std::memcpy(buffer, bytes.data() + s->position, n);
  s->position += n;
  return static_cast<uint32_t>(n / size);
}
uint32_t writeStream(const void* buffer, uint32_t size, uint32_t count, void* stream) {
  auto* s = static_cast<HostStream*>(stream);
  std::string& bytes = s->host->files[s->path];
  bytes.replace(s->position, size_t{size} * count, static_cast<const char*>(buffer), size_t{size} * count);
  s->position += size_t{size} * count;
  return count;
}
uint32_t flushStream(void*) { return QE_DRIVER_NO_ERROR; }
int64_t tellStream(void* stream) { return static_cast<int64_t>(static_cast<HostStream*>(stream)->position); }

const QeDriverStreamFunctions kStreamFunctions = {1, closeStream, readStream, writeStream, flushStream, tellStream,
                                                  nullptr};

Host& hostOf(void* user) { return *static_cast<Host*>(user); }

uint32_t unmount(void* user) {
  hostOf(user).unmounted = true;
  return QE_DRIVER_NO_ERROR;
}
uint32_t open(void* user, const void* path, uint32_t flags, void** stream, const QeDriverStreamFunctions** functions) {
  const std::string name = static_cast<const char*>(path);
  if (!(flags & QE_OPEN_WRITE) && !hostOf(user).files.count(name)) return QE_DRIVER_NO_SUCH_FILE;
  if ((flags & QE_OPEN_WRITE) && !(flags & QE_OPEN_READ)) hostOf(user).files[name].clear();
  *stream = new HostStream{&hostOf(user), name};
  *functions = &kStreamFunctions;
  return QE_DRIVER_NO_ERROR;
}
uint32_t exists(void* user, const void* path) { return hostOf(user).files.count(static_cast<const char*>(path)); }
uint32_t status(void* user, const void* path, QeFileStatus* status) {
  const std::string name = static_cast<const char*>(path);
  if (name == "/") {
    *status = {040755, 0170000, 0};
    return QE_DRIVER_NO_ERROR;
  }
  const auto found = hostOf(user).files.find(name);
  if (found == hostOf(user).files.end()) return QE_DRIVER_IO_FAILURE;
  *status = {0100644, 0170000, static_cast<int64_t>(found->second.size())};
  return QE_DRIVER_NO_ERROR;
}
uint32_t unlinkFile(void* user, const void* path) {
  return hostOf(user).files.erase(static_cast<const char*>(path)) ? QE_DRIVER_NO_ERROR : QE_DRIVER_NO_SUCH_FILE;
}
uint32_t listFiles(void* user, const void* folder, QeDriverFileCallback callback, void* closure) {
  for (const auto& [path, bytes] : hostOf(user).files)
    if (!callback(nullptr, folder, path.c_str() + 1, 0, 0, closure)) break;
  return QE_DRIVER_NO_ERROR;
}

const QeDriverFunctions kDriver = {1,    unmount, open,    nullptr, listFiles, status, exists, nullptr, unlinkFile,
                                   nullptr, nullptr, {}};

TEST_F(IoTest, AMountedDriverServesThePathsBelowItsMountPoint) {
  Host host;
  host.files["/hello"] = "hello";
  const _qeString mountPoint = text("/host");
  ASSERT_TRUE(fsApi->mount(engine, fs, nullptr, &mountPoint, &host, &kDriver, QE_PATHNAME_UNIX, nullptr)) << message();
  EXPECT_FALSE(fsApi->mount(engine, fs, nullptr, &mountPoint, &host, &kDriver, QE_PATHNAME_UNIX, nullptr));
  EXPECT_EQ(error(), QE_INVALID_STATE);

  std::string bytes;
  ASSERT_TRUE(get("/host/hello", bytes)) << message();
  EXPECT_EQ(bytes, "hello");
  ASSERT_TRUE(put("/host/new", "written"));
  EXPECT_EQ(host.files["/new"], "written");
  EXPECT_EQ(exists("/host/missing"), 0);
  EXPECT_EQ(find("/host", {1, 1, QE_FIND_REG, {0, 0, 0, 1}}), (std::vector<std::string>{"/host/hello", "/host/new"}));

  // A copy out of the driver's tree into a plain file.
  const _qeString from = text("/host/hello"), to = text(at("copied"));
  ASSERT_TRUE(fsApi->copy(engine, fs, nullptr, &from, &to)) << message();
  EXPECT_EQ(slurp(at("copied")), "hello");

  const _qeString hello = text("/host/hello");
  ASSERT_TRUE(fsApi->unlink(engine, fs, nullptr, &hello));
  EXPECT_EQ(host.files.count("/hello"), 0u);
  ASSERT_TRUE(fsApi->unmountUser(engine, fs, &host));
  EXPECT_TRUE(host.unmounted);
  EXPECT_EQ(exists("/host/new"), 0) << "the path is plain again";
}

}  // namespace
}  // namespace iotest
