#include "atk/core/logger.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <thread>

namespace atk::core {

Logger::Logger() : start_(std::chrono::system_clock::now()), output_(&std::cout) {}

Logger& Logger::gbl_logger() {
  static Logger logger;
  return logger;
}

std::ostream& Logger::null_stream() {
  static basic_onullstream<char> stream;
  return stream;
}

void Logger::set_output(std::ostream* stream) { output_.store(stream); }

bool Logger::passes(Level level, Category category) const {
  return level <= threshold() && (category & mask()) != 0 && output_.load() != nullptr;
}

std::ostream& Logger::operator()(Level level, Category category) {
  return passes(level, category) ? *output_.load() : null_stream();
}

void Logger::sync_output(Level level, Category category, const std::string& text) {
  if (!passes(level, category)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::ostream* stream = output_.load();
  if (!stream) return;
  stream->write(text.data(), static_cast<std::streamsize>(text.size()));
  stream->flush();
}

int Logger::indent(int delta) {
  const int before = indentation_.fetch_add(delta, std::memory_order_relaxed);
  return delta > 0 ? before : before + delta;
}

int64_t Logger::timestamp() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - start_);
  return static_cast<int64_t>(static_cast<double>(elapsed.count()) / 1e6);
}

LogMessage::LogMessage(Logger::Level level, Logger::Category category, const std::string& tag, const char* function)
    : level_(level), category_(category), buffer_(std::make_unique<std::ostringstream>()) {
  Logger& logger = Logger::gbl_logger();
  const unsigned char flags = logger.prefix_filter();
  std::ostringstream& out = *buffer_;
  if (flags & 0x04) out << "[" << std::setw(6) << logger.timestamp() << " ms] ";
  if (flags & 0x02) out << "TID:" << std::setw(6) << std::this_thread::get_id() << " ";
  if (flags & 0x01) out << (level == 1 ? "[ERROR] " : level == 2 ? "[INFO ] " : "[DEBUG] ");
  if (flags & 0x08) out << std::string(static_cast<size_t>(std::max(0, logger.indent(0))), ' ');
  if (flags & 0x10) out << tag << " ";
  const std::string name = function ? function : "";
  if (!name.empty()) {
    const size_t colon = name.rfind(':');
    out << ((flags & 0x20) || colon == std::string::npos ? name : name.substr(colon + 1)) << " ";
  }
}

LogMessage::~LogMessage() {
  if (!buffer_) return;
  *buffer_ << "\n";
  Logger::gbl_logger().sync_output(level_, category_, buffer_->str());
}

MessageSink::~MessageSink() = default;

}  // namespace atk::core

void logEnable(int kind) {
  using atk::core::Logger;
  Logger& logger = Logger::gbl_logger();
  logger.set_threshold(3);
  logger.set_prefix(0x01);
  logger.prefix_enable(0x04 | 0x02);
  switch (kind) {
    case 1: logger.enable(512); break;
    case 2: logger.enable(32); break;
    case 3: logger.enable(1024); break;
    default: logger.enable(Logger::ALL_CATEGORIES); break;
  }
  atk::core::MessageSink() << "logging enabled";
}

void logDisable() { atk::core::Logger::gbl_logger().set_threshold(0); }
