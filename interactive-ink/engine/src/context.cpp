#include "velinor/engine/context.h"

#include <stdexcept>

#include "velinor/engine/binding.h"
#include "velinor/engine/error.h"

namespace velinor::engine {

namespace {

// The charset parameter block is the name's characters; the engine reads the name up to its end and is
// given one word as the block's size.
constexpr int32_t kCharsetNameBlockSize = 4;

// Type-property keys of the counted types.
constexpr int32_t kCountLimitKey = 0;
constexpr int32_t kCountKey = 1;

}  // namespace

// ---- EngineHolder ----------------------------------------------------------------------------------

EngineHolder::EngineHolder(_qeReference* engine, bool owns) noexcept : engine(engine), owns(owns) {}

EngineHolder::~EngineHolder() {
  if (owns && !destroyed_) {
    try {
      destroy();
    } catch (...) {
    }
  }
}

void EngineHolder::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  qeDestroyEngine(engine);
}

std::string EngineHolder::error(_qeReference* engine) {
  const int32_t code = qeGetError(engine);
  return code == 0 ? std::string() : std::string(strVelinorError(code));
}

std::string EngineHolder::error() const { return error(engine); }

// ---- Context ---------------------------------------------------------------------------------------

std::atomic<std::weak_ptr<Context>> Context::_instance;
std::mutex Context::mutex;

std::shared_ptr<Context> Context::instance(_qeReference* engine, bool owns) {
  std::lock_guard<std::mutex> lock(mutex);
  if (std::shared_ptr<Context> live = _instance.load().lock()) return live;
  // Published before it is set up, so that the bindings it uses while setting up reach the new engine.
  std::shared_ptr<Context> context(new Context);
  _instance.store(context);
  try {
    context->configure(engine, owns);
  } catch (...) {
    _instance.store(std::weak_ptr<Context>());
    throw;  // the context goes with its holder, and so the engine
  }
  return context;
}

_qeReference* Context::raw_engine() {
  std::shared_ptr<Context> live = _instance.load().lock();
  return live ? live->engine_.load() : nullptr;
}

void Context::configure(_qeReference* engine, bool owns) {
  if (!engine) throw EngineError(QE_NO_SUCH_ENGINE);
  if (holder_) throw std::runtime_error("Context already set up");
  holder_ = std::make_unique<EngineHolder>(engine, owns);
  engine_.store(engine);

  // Texts that the bindings pass with a null charset are UTF-8.
  _qeReference* charset = create_object("Charset", QE_Charset, "UTF-8", kCharsetNameBlockSize);
  qeSetTypeProperty(engine, QE_Engine, QE_ENGINE_PROPERTY_DEFAULT_CHARSET, &charset, sizeof charset);
  qeReleaseObject(engine, charset);
}

void Context::release() {
  if (!holder_) return;
  engine_.store(nullptr);
  holder_->destroy();
  holder_.reset();
}

Context::~Context() {
  try {
    release();
  } catch (...) {
  }
  holder_.reset();
}

uint32_t Context::readCount(int32_t typeId, int32_t key) const {
  uint32_t value = 0;
  if (!holder_ || !qeGetTypeProperty(holder_->engine, typeId, key, &value, sizeof value)) return 0;
  return value;
}

void Context::writeCount(int32_t typeId, int32_t key, uint32_t value) {
  if (holder_) qeSetTypeProperty(holder_->engine, typeId, key, &value, sizeof value);
}

uint32_t Context::userObjectCount() const { return readCount(QE_UserObjectBase, kCountKey); }
uint32_t Context::userObjectLimit() const { return readCount(QE_UserObjectBase, kCountLimitKey); }
uint32_t Context::userHandwritingContextCount() const { return readCount(QE_HandwritingContext, kCountKey); }
uint32_t Context::userHandwritingContextLimit() const { return readCount(QE_HandwritingContext, kCountLimitKey); }

void Context::setUserObjectCountLimit(uint32_t limit) { writeCount(QE_UserObjectBase, kCountLimitKey, limit); }
void Context::setUserHandwritingContextCountLimit(uint32_t limit) {
  writeCount(QE_HandwritingContext, kCountLimitKey, limit);
}

}  // namespace velinor::engine
