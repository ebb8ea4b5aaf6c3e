#include "atk/core/message_notifier.h"

#include <algorithm>

namespace atk::core {

const std::string ANALYTICS_CHANNEL = "velinor.analytics";
const std::string DEBUG_CHANNEL = "velinor.debug";
const std::string BANNER_CHANNEL = "velinor.banner";

void MessageNotifier::addMessageListener(std::shared_ptr<MessageListener> listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(std::move(listener));
}

void MessageNotifier::removeMessageListener(std::shared_ptr<MessageListener> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

std::vector<std::shared_ptr<MessageListener>> MessageNotifier::snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listeners_;
}

void MessageNotifier::notify(const std::string& channel, const std::vector<std::string>& values, std::string context1,
                             std::string context2, std::string context3) {
  for (const auto& listener : snapshot()) listener->notify(channel, values, context1, context2, context3);
}

void MessageNotifier::notify(const std::string& channel, const MessageIdentifier& identifier, std::string context1,
                             std::string context2, std::string context3) {
  for (const auto& listener : snapshot()) listener->notify(channel, identifier, context1, context2, context3);
}

}  // namespace atk::core
