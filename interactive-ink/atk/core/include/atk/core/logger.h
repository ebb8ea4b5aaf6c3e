// The library's one process-wide logger. A LogMessage builds one line with its prefix and hands it to the
// logger when destroyed; the logger filters by level and category and writes it in one locked write. The
// library's own statements are MessageSinks, which write nothing; hosts switch logging with logEnable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace atk::core {

template <typename Char, typename Traits = std::char_traits<Char>>
class basic_nullbuf : public std::basic_streambuf<Char, Traits> {
 protected:
  typename Traits::int_type overflow(typename Traits::int_type c) override { return Traits::not_eof(c); }
};

template <typename Char, typename Traits = std::char_traits<Char>>
class basic_onullstream : public std::basic_ostream<Char, Traits> {
 public:
  basic_onullstream() : std::basic_ostream<Char, Traits>(&buffer_) {}

 private:
  basic_nullbuf<Char, Traits> buffer_;
};

class Logger {
 public:
  using Level = uint8_t;       // 1 error, 2 info, 3 debug
  using Category = uint32_t;   // twelve bits; 4095 all
  static constexpr Category ALL_CATEGORIES = 4095;

  static Logger& gbl_logger();
  static std::ostream& null_stream();

  void enable(unsigned mask) { mask_.fetch_or(mask, std::memory_order_relaxed); }
  void disable(unsigned mask) { mask_.fetch_and(~mask, std::memory_order_relaxed); }
  void prefix_enable(unsigned char bits) { flags_.fetch_or(bits, std::memory_order_relaxed); }
  void prefix_disable(unsigned char bits) {
    flags_.fetch_and(static_cast<unsigned char>(~bits), std::memory_order_relaxed);
  }
  void set_prefix(unsigned char bits) { flags_.store(bits, std::memory_order_relaxed); }
  unsigned char prefix_filter() const { return flags_.load(std::memory_order_relaxed); }
  void set_threshold(Level level) { threshold_.store(level, std::memory_order_relaxed); }
  Level threshold() const { return threshold_.load(std::memory_order_relaxed); }
  unsigned mask() const { return mask_.load(std::memory_order_relaxed); }
  // Where lines go; null silences the logger.
  void set_output(std::ostream* stream);

  // The output stream when a message of that level and category passes, else the null stream.
  std::ostream& operator()(Level level, Category category);
  void sync_output(Level level, Category category, const std::string& text);
  // The indentation before the change when delta > 0, after it otherwise.
  int indent(int delta);
  int64_t timestamp() const;

 private:
  Logger();
  bool passes(Level level, Category category) const;

  std::atomic<Level> threshold_{0};
  std::atomic<uint32_t> mask_{ALL_CATEGORIES};
  std::atomic<unsigned char> flags_{0x31};
  const std::chrono::system_clock::time_point start_;
  std::atomic<int> indentation_{0};
  std::mutex mutex_;
  std::atomic<std::ostream*> output_;
};

class LogMessage {
 public:
  // An inert message: no buffer, writes nothing.
  LogMessage() = default;
  LogMessage(Logger::Level level, Logger::Category category, const std::string& tag, const char* function);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  virtual ~LogMessage();

  template <typename T>
  LogMessage& operator<<(const T& value) {
    if (buffer_) *buffer_ << value;
    return *this;
  }

 private:
  Logger::Level level_ = 0;
  Logger::Category category_ = 1;
  std::unique_ptr<std::ostringstream> buffer_;
};

// The library's own log statements: inert.
class MessageSink : public LogMessage {
 public:
  MessageSink() = default;
  // Takes a statement's arguments and keeps none of them.
  MessageSink(Logger::Level, Logger::Category, const std::string&, const char*) {}
  ~MessageSink() override;
};

// Indents the lines written during a scope (prefix flag 0x08).
class LogIndenter {
 public:
  LogIndenter(Logger& logger, int amount) : logger_(logger), amount_(amount) { logger_.indent(amount_); }
  ~LogIndenter() { logger_.indent(-amount_); }
  LogIndenter(const LogIndenter&) = delete;
  LogIndenter& operator=(const LogIndenter&) = delete;

 private:
  Logger& logger_;
  int amount_;
};

}  // namespace atk::core

extern "C" {
// Hosts switch the logger: threshold 3 with time, thread and level prefixes, categories by kind.
__attribute__((visibility("default"))) void logEnable(int kind);
__attribute__((visibility("default"))) void logDisable();
}
