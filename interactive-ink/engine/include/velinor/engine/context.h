// The process-wide engine context: holds the ink engine and hands its handle to every binding.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "qe/qe.h"

namespace velinor::engine {

// Owns the destruction of one engine.
class EngineHolder {
 public:
  EngineHolder(_qeReference* engine, bool owns) noexcept;
  EngineHolder(const EngineHolder&) = delete;
  EngineHolder& operator=(const EngineHolder&) = delete;
  // Destroys the engine when it owns it and destroy() has not run.
  ~EngineHolder();

  // Destroys the engine now; later calls, and the destructor, leave it alone.
  void destroy();

  // The name of the engine's last error, "" when there is none.
  static std::string error(_qeReference* engine);
  std::string error() const;

  _qeReference* engine;
  bool owns;

 private:
  bool destroyed_ = false;
};

class Context {
 public:
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  // Destroys the engine, whether or not the holder owns it.
  ~Context();

  // The live context; when there is none, a new one set up for the engine (which it then destroys when
  // its last holder goes). While a context lives, the arguments are ignored.
  static std::shared_ptr<Context> instance(_qeReference* engine, bool owns);

  // The live context's engine, or null. Takes no lock and gives no ownership.
  static _qeReference* raw_engine();

  // Sets up a context that has no engine yet; instance() calls it.
  void configure(_qeReference* engine, bool owns);
  // Destroys the engine now; afterwards raw_engine() gives null.
  void release();

  // Live objects created by users and live handwriting contexts, with their limits (0: no limit).
  // Without an engine, or when the engine refuses the read, the readers give 0.
  uint32_t userObjectCount() const;
  uint32_t userObjectLimit() const;
  uint32_t userHandwritingContextCount() const;
  uint32_t userHandwritingContextLimit() const;
  void setUserObjectCountLimit(uint32_t limit);
  void setUserHandwritingContextCountLimit(uint32_t limit);

 private:
  Context() = default;
  uint32_t readCount(int32_t typeId, int32_t key) const;
  void writeCount(int32_t typeId, int32_t key, uint32_t value);

  std::unique_ptr<EngineHolder> holder_;
  // The holder's engine, readable by raw_engine() on any thread while the context sets up or releases.
  std::atomic<_qeReference*> engine_{nullptr};

  static std::atomic<std::weak_ptr<Context>> _instance;
  static std::mutex mutex;
};

}  // namespace velinor::engine
