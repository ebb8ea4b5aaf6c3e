// Messages that components report (usage events, failures), and the notifier that fans them out.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace atk::core {

// Names a message for the identifier form; the notifier only passes it on.
struct MessageIdentifier {
  std::string id;
};

extern const std::string ANALYTICS_CHANNEL;  // "velinor.analytics"
extern const std::string DEBUG_CHANNEL;      // "velinor.debug"
extern const std::string BANNER_CHANNEL;     // "velinor.banner"

class MessageListener {
 public:
  virtual ~MessageListener() = default;
  virtual void notify(const std::string& channel, const std::vector<std::string>& values, std::string context1,
                      std::string context2, std::string context3) = 0;
  virtual void notify(const std::string& channel, const MessageIdentifier& identifier, std::string context1,
                      std::string context2, std::string context3) = 0;
};

// Forwards every message to its listeners in registration order. Listeners run outside the lock, on a copy
// of the list: changes made during a notification count from the next one.
class MessageNotifier : public MessageListener {
 public:
  // An empty pointer or a listener already present is not added.
  void addMessageListener(std::shared_ptr<MessageListener> listener);
  void removeMessageListener(std::shared_ptr<MessageListener> listener);

  void notify(const std::string& channel, const std::vector<std::string>& values, std::string context1,
              std::string context2, std::string context3) override;
  void notify(const std::string& channel, const MessageIdentifier& identifier, std::string context1,
              std::string context2, std::string context3) override;

 private:
  std::vector<std::shared_ptr<MessageListener>> snapshot();

  std::vector<std::shared_ptr<MessageListener>> listeners_;
  std::mutex mutex_;
};

}  // namespace atk::core
