// The kit's handle on a page's content: the engine content binding shared by every content of the page,
// the page, and the configuration manager its recognizers are configured from.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/document/content.h"
#include "velinor/document/enumerations.h"
#include "velinor/engine/user_object.h"
#include "qe/document.h"

namespace atk::core {

class Content;

// Told of a content's configuration, recognition, results, removals and cancellation.
class ContentListener {
 public:
  virtual ~ContentListener() = default;
  virtual void configurationStart(const Content& content, const std::string& fieldId) = 0;
  virtual void configurationEnd(const Content& content, const std::string& fieldId) = 0;
  virtual void recognitionStart(const Content& content, const std::string& fieldId) = 0;
  virtual void recognitionEnd(const Content& content, const std::string& fieldId) = 0;
  virtual void recognitionStart(const Content& content, const velinor::document::ActiveArea& area) = 0;
  virtual void recognitionEnd(const Content& content, const velinor::document::ActiveArea& area) = 0;
  virtual void recognitionStart(const Content& content, const Page& page) = 0;
  virtual void recognitionEnd(const Content& content, const Page& page) = 0;
  virtual void recognitionUpdate(const Content& content, const std::string& fieldId,
                                 velinor::document::ContentFieldType type) = 0;
  virtual void onError(const Content& content, const std::string& fieldId, int code, const std::string& message) = 0;
  virtual void onRemoved(const std::string& fieldId) = 0;
  virtual void onDetached(const std::string& fieldId) = 0;
  virtual void onLayoutGroupChanged(const std::string& groupId, velinor::document::LayoutGroupStatus status) = 0;
  virtual void onLayoutGroupAttributeChanged(const std::string& groupId, const std::string& attribute) = 0;
  virtual void onCancel() = 0;
};

class Content {
 public:
  // One per engine content, bound to it; the processing part comes with the content processor.
  struct Data {
    std::atomic<bool> autoProcessEnabled{true};
    std::atomic<float> mathRecognizerTimeout{0.0f};
    // Guards the listeners, the processor and its listener object.
    std::mutex listenersMutex;
    std::weak_ptr<ContentListener> priorityListener;
    std::vector<std::weak_ptr<ContentListener>> listeners;
    // Empty until the content makes it (the binding's default constructor would make one).
    velinor::document::ContentProcessor contentProcessor{velinor::engine::adopt_reference, nullptr};
    velinor::engine::UserObject processorListenerObject;
    bool registered = false;

    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    // Stops listening to the processor; a late callback finds no record.
    ~Data();
    static const QeIContentProcessorListener iContentProcessorListener;
  };

  Content() = default;
  // Finds or makes the content's record (kept with the page's).
  Content(std::shared_ptr<velinor::document::Content> content, Page page,
          velinor::configurationmanager::ConfigurationManager configurationManager = {});
  virtual ~Content() = default;

  // Throws the engine's error when the content has no record (an empty content, or a page without one).
  static Data* user_data(const Content* content);
  bool autoProcess() const;
  void enableAutoProcess();
  void disableAutoProcess();
  // With `cancel`, also cancelProcessing().
  void disableAutoProcess(bool cancel);
  bool isProcessPending(const velinor::document::ContentField& field) const;
  bool isProcessPending(const std::string& id) const;
  bool isProcessPendingOnPage() const;
  // Cancels the processor's work, then tells each live listener, the priority one last, onCancel().
  void cancelProcessing();
  void setMathRecognizerTimeOut(float seconds);
  velinor::document::ContentProcessor _content_processor() const;

  // Listeners, held weakly, each once. The priority listener hears starts first and ends last. The engine's
  // processor is listened to while any listener is registered.
  void addListener(std::shared_ptr<ContentListener> listener);
  void removeListener(std::shared_ptr<ContentListener> listener);
  void setPriorityListener(std::shared_ptr<ContentListener> listener);
  void unsetPriorityListener();

  const Page& page() const { return mPage; }
  velinor::document::Page _page() const { return mPage._page(); }
  velinor::document::Content _content() const { return mContent ? *mContent : velinor::document::Content(); }
  const std::shared_ptr<velinor::document::Content>& binding() const { return mContent; }
  const velinor::configurationmanager::ConfigurationManager& configurationManager() const {
    return mConfigurationManager;
  }

  bool valid() const { return mContent != nullptr; }

  // Fields by id ("field" or "area/field"). Lookups of a missing id throw unless said otherwise.
  void addContentField(const std::string& id, velinor::document::ContentFieldType type);
  // Never throws for a missing id.
  bool hasContentField(const std::string& id) const;
  // One ghost step; false when the engine has no such field.
  bool removeContentField(const std::string& id);
  velinor::document::ContentField field(velinor::document::ContentFieldType type, int index) const;
  int fieldCount(velinor::document::ContentFieldType type) const;
  std::string fieldName(velinor::document::ContentFieldType type, int index) const;
  velinor::document::IContentField_getConfiguration_result_t fieldConfiguration(const std::string& id) const;
  // A missing field: false and no change. Otherwise one ghost step.
  bool addItems(const std::string& id, const Selection& selection);
  bool removeItems(const std::string& id, const Selection& selection);
  bool clearField(const std::string& id);
  // The field's input as a new selection of the page; empty for a missing field.
  Selection fieldInput(const velinor::document::ContentField& field) const;
  Selection fieldInput(const std::string& id) const;
  // The ink tag the page associates with the field; -1 for a missing field or none.
  long long tagId(const std::string& id) const;

 private:
  std::shared_ptr<velinor::document::Content> mContent;
  Page mPage;
  velinor::configurationmanager::ConfigurationManager mConfigurationManager;
};

}  // namespace atk::core
