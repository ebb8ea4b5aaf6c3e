#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "atk/core/message_notifier.h"

namespace {

using namespace atk::core;

struct Recorder : MessageListener {
  Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void notify(const std::string& channel, const std::vector<std::string>& values, std::string a, std::string,
              std::string) override {
    log.push_back(name + ":" + channel + ":" + (values.empty() ? "" : values[0]) + ":" + a);
    if (onNotify) onNotify();
  }
  void notify(const std::string& channel, const MessageIdentifier& identifier, std::string, std::string,
              std::string) override {
    log.push_back(name + ":" + channel + ":#" + identifier.id);
  }
  std::string name;
  std::vector<std::string>& log;
  std::function<void()> onNotify;
};

TEST(MessageNotifier, FansOutInOrderOnce) {
  std::vector<std::string> log;
  MessageNotifier notifier;
  notifier.notify(ANALYTICS_CHANNEL, std::vector<std::string>{"Erase"}, "", "", "");  // nobody listens
  auto a = std::make_shared<Recorder>("a", log), b = std::make_shared<Recorder>("b", log);
  auto c = std::make_shared<Recorder>("c", log);
  notifier.addMessageListener(a);
  notifier.addMessageListener(b);
  notifier.addMessageListener(a);
  notifier.addMessageListener(c);
  notifier.addMessageListener(nullptr);
  notifier.removeMessageListener(std::make_shared<Recorder>("never", log));
  notifier.removeMessageListener(b);
  notifier.notify(ANALYTICS_CHANNEL, std::vector<std::string>{"Erase"}, "x", "", "");
  notifier.notify(DEBUG_CHANNEL, MessageIdentifier{"7"}, "", "", "");
  EXPECT_EQ(log, (std::vector<std::string>{"a:velinor.analytics:Erase:x", "c:velinor.analytics:Erase:x",
                                           "a:velinor.debug:#7", "c:velinor.debug:#7"}));
}

TEST(MessageNotifier, ChangesDuringANotificationCountFromTheNextOne) {
  std::vector<std::string> log;
  MessageNotifier notifier;
  auto a = std::make_shared<Recorder>("a", log), b = std::make_shared<Recorder>("b", log);
  auto late = std::make_shared<Recorder>("late", log);
  notifier.addMessageListener(a);
  notifier.addMessageListener(b);
  a->onNotify = [&] {
    notifier.removeMessageListener(a);
    notifier.addMessageListener(late);
  };
  notifier.notify(BANNER_CHANNEL, std::vector<std::string>{"1"}, "", "", "");
  a->onNotify = nullptr;
  notifier.notify(BANNER_CHANNEL, std::vector<std::string>{"2"}, "", "", "");
  EXPECT_EQ(log, (std::vector<std::string>{"a:velinor.banner:1:", "b:velinor.banner:1:", "b:velinor.banner:2:",
                                           "late:velinor.banner:2:"}));
}

TEST(MessageNotifier, AThrowingListenerStopsOneNotificationOnly) {
  std::vector<std::string> log;
  auto notifier = std::make_shared<MessageNotifier>();
  auto a = std::make_shared<Recorder>("a", log), b = std::make_shared<Recorder>("b", log);
  notifier->addMessageListener(a);
  notifier->addMessageListener(b);
  a->onNotify = [] { throw std::runtime_error("listener failed"); };
  EXPECT_THROW(notifier->notify(DEBUG_CHANNEL, std::vector<std::string>{"x"}, "", "", ""), std::runtime_error);
  a->onNotify = nullptr;
  MessageNotifier outer;  // a notifier is a listener too
  outer.addMessageListener(notifier);
  outer.notify(DEBUG_CHANNEL, std::vector<std::string>{"y"}, "", "", "");
  EXPECT_EQ(log, (std::vector<std::string>{"a:velinor.debug:x:", "a:velinor.debug:y:", "b:velinor.debug:y:"}));
}

}  // namespace
