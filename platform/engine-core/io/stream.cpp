#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace qecore::io {
namespace {

bool newPosition(Engine& engine, int64_t base, int64_t offset, int64_t& out) {
  if (__builtin_add_overflow(base, offset, &out) || out < 0) {
    setError(&engine, QE_INVALID_ARGUMENT, "seek before the start of the file");
    return false;
  }
  return true;
}

class FileStream final : public Stream {
 public:
  FileStream(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~FileStream() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int64_t read(Engine& engine, void* buffer, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail(engine, "read");
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
  }
  int64_t write(Engine& engine, const void* buffer, size_t size) override {
    if (!writable_) {
      setError(&engine, QE_INVALID_OPERATION, "the file is open for reading only");
      return -1;
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(fd_, static_cast<const char*>(buffer) + done, size - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return fail(engine, "write");
      done += static_cast<size_t>(put);
    }
    return static_cast<int64_t>(done);
  }
  bool flush(Engine& engine) override {
    if (writable_ && ::fsync(fd_) != 0 && errno != EINVAL) return fail(engine, "flush") >= 0;
    return true;
  }
  bool close(Engine&) override { return true; }  // written bytes are the kernel's already
  int64_t tell(Engine& engine) override {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? fail(engine, "tell") : static_cast<int64_t>(at);
  }
  bool seek(Engine& engine, int64_t offset, int32_t origin) override {
    const int whence = origin == QE_SEEK_BEG ? SEEK_SET : origin == QE_SEEK_CUR ? SEEK_CUR : SEEK_END;
    if (origin < QE_SEEK_BEG || origin > QE_SEEK_END) {
      setError(&engine, QE_INVALID_ARGUMENT, "unknown seek origin %d", origin);
      return false;
    }
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0) return fail(engine, "seek") >= 0;
    return true;
  }

 private:
  int64_t fail(Engine& engine, const char* what) {
    setError(&engine, QE_IO_FAILURE, "%s failed: %s", what, std::strerror(errno));
    return -1;
  }
  int fd_;
  bool writable_;
};

class MemoryStream final : public Stream {
 public:
  MemoryStream(Bytes bytes, bool writable, SaveFn save, bool changed)
      : bytes_(std::move(bytes)), writable_(writable), changed_(changed), save_(std::move(save)) {}
  int64_t read(Engine&, void* buffer, size_t size) override {
    const size_t room = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const size_t count = std::min(room, size);
    if (count) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }
  int64_t write(Engine& engine, const void* buffer, size_t size) override {
    if (!writable_) {
      setError(&engine, QE_INVALID_OPERATION, "the file is open for reading only");
      return -1;
    }
    const auto* from = static_cast<const uint8_t*>(buffer);
    if (position_ == bytes_.size()) {
      bytes_.insert(bytes_.end(), from, from + size);  // appending: no zero fill first
    } else {
      if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
      if (size) std::memcpy(bytes_.data() + position_, buffer, size);
    }
    position_ += size;
    changed_ = true;
    return static_cast<int64_t>(size);
  }
  bool flush(Engine& engine) override {
    if (!changed_ || !save_) return true;
    if (!save_(engine, bytes_)) return false;
    changed_ = false;
    return true;
  }
  void expect(size_t size) override {
    const size_t from = std::max(position_, bytes_.size());
    if (!writable_ || size > bytes_.max_size() - from || from + size <= bytes_.capacity()) return;
    try {
      bytes_.reserve(from + size);
    } catch (const std::bad_alloc&) {  // the writes grow it as far as they can
    }
  }
  bool takeAll(Bytes& out) override {
    if (save_) return false;  // a file's bytes stay for its save
    out = std::move(bytes_);
    bytes_ = Bytes();
    position_ = 0;
    return true;
  }
  int64_t tell(Engine&) override { return static_cast<int64_t>(position_); }
  bool seek(Engine& engine, int64_t offset, int32_t origin) override {
    const int64_t base = origin == QE_SEEK_BEG ? 0
                         : origin == QE_SEEK_CUR ? static_cast<int64_t>(position_)
                                                 : static_cast<int64_t>(bytes_.size());
    int64_t target;
    if (!newPosition(engine, base, offset, target)) return false;
    position_ = static_cast<size_t>(target);
    return true;
  }

 private:
  Bytes bytes_;
  size_t position_ = 0;
  bool writable_;
  bool changed_;
  SaveFn save_;
};

class CountingStream final : public Stream {
 public:
  int64_t read(Engine& engine, void*, size_t) override {
    setError(&engine, QE_INVALID_OPERATION, "a counting stream cannot be read");
    return -1;
  }
  int64_t write(Engine&, const void*, size_t size) override {
    position_ += static_cast<int64_t>(size);
    if (position_ > end_) end_ = position_;
    return static_cast<int64_t>(size);
  }
  bool flush(Engine&) override { return true; }
  int64_t tell(Engine&) override { return position_; }
  bool seek(Engine& engine, int64_t offset, int32_t origin) override {
    const int64_t base = origin == QE_SEEK_BEG ? 0 : origin == QE_SEEK_CUR ? position_ : end_;
    return newPosition(engine, base, offset, position_);
  }

 private:
  int64_t position_ = 0;
  int64_t end_ = 0;
};

class DriverStream final : public Stream {
 public:
  DriverStream(void* stream, const QeDriverStreamFunctions* functions) : stream_(stream), functions_(functions) {}
  ~DriverStream() override {
    if (stream_ && functions_->close) functions_->close(stream_);
  }
  int64_t read(Engine& engine, void* buffer, size_t size) override {
    const uint32_t got = functions_->read ? functions_->read(buffer, 1, static_cast<uint32_t>(size), stream_)
                                          : 0xFFFFFFFFu;
    return checked(engine, got, "read");
  }
  int64_t write(Engine& engine, const void* buffer, size_t size) override {
    const uint32_t put = functions_->write ? functions_->write(buffer, 1, static_cast<uint32_t>(size), stream_)
                                           : 0xFFFFFFFFu;
    return checked(engine, put, "write");
  }
  bool flush(Engine& engine) override {
    if (functions_->flush && functions_->flush(stream_) != QE_DRIVER_NO_ERROR) return checked(engine, ~0u, "flush") >= 0;
    return true;
  }
  bool close(Engine& engine) override {
    const bool flushed = flush(engine);
    const uint32_t closed = functions_->close ? functions_->close(stream_) : uint32_t{QE_DRIVER_NO_ERROR};
    stream_ = nullptr;
    if (closed != QE_DRIVER_NO_ERROR) return checked(engine, ~0u, "close") >= 0;
    return flushed;
  }
  int64_t tell(Engine& engine) override {
    if (!functions_->tell) return checked(engine, ~0u, "tell");
    return functions_->tell(stream_);
  }
  bool seek(Engine& engine, int64_t offset, int32_t origin) override {
    if (!functions_->seek) {
      setError(&engine, QE_INVALID_OPERATION, "the driver's stream cannot seek");
      return false;
    }
    if (functions_->seek(stream_, offset, origin) != QE_DRIVER_NO_ERROR) return checked(engine, ~0u, "seek") >= 0;
    return true;
  }

 private:
  static int64_t checked(Engine& engine, uint32_t result, const char* what) {
    if (result == 0xFFFFFFFFu) {
      setError(&engine, QE_IO_FAILURE, "the driver's %s failed", what);
      return -1;
    }
    return result;
  }
  void* stream_;
  const QeDriverStreamFunctions* functions_;
};

}  // namespace

std::unique_ptr<Stream> fileStream(int fd, bool writable) { return std::make_unique<FileStream>(fd, writable); }
std::unique_ptr<Stream> memoryStream(Bytes bytes, bool writable, SaveFn save, bool changed) {
  return std::make_unique<MemoryStream>(std::move(bytes), writable, std::move(save), changed);
}
std::unique_ptr<Stream> countingStream() { return std::make_unique<CountingStream>(); }
std::unique_ptr<Stream> driverStream(void* stream, const QeDriverStreamFunctions* functions) {
  return std::make_unique<DriverStream>(stream, functions);
}

bool readRest(Engine& engine, Stream& stream, Bytes& out) {
  uint8_t chunk[65536];
  for (;;) {
    const int64_t got = stream.read(engine, chunk, sizeof chunk);
    if (got < 0) return false;
    if (got == 0) return true;
    out.insert(out.end(), chunk, chunk + got);
  }
}

bool writeAll(Engine& engine, Stream& stream, const void* bytes, size_t size) {
  const int64_t put = stream.write(engine, bytes, size);
  if (put < 0) return false;
  if (static_cast<size_t>(put) != size) {
    setError(&engine, QE_IO_FAILURE, "short write");
    return false;
  }
  return true;
}

void reportSystemError(Engine& engine, const char* what, const std::string& path, int error) {
  setError(&engine, error == ENOENT ? QE_NO_SUCH_FILE : QE_IO_FAILURE, "%s \"%s\": %s", what, path.c_str(),
           std::strerror(error));
}

}  // namespace qecore::io
