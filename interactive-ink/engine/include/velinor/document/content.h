// A page's content and its recognition fields (interfaces 3223 and 3224), with their private halves; the
// processor and typeset data as handles.
#pragma once

#include <string>

#include "qe/document.h"
#include "velinor/document/custom_attributes.h"
#include "velinor/document/enumerations.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/recognition_result_trait.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::analyzer {
class AnalyzerResult;
}  // namespace velinor::analyzer

namespace velinor::document {

class Page;

// Named ruling lines of a content (its own reads come with the layout's guides).
class GuideIterator : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  GuideIterator() noexcept = default;
};

class ContentField;

// The reads and changes of one active area (interface 3245).
template <typename Base>
class ActiveAreaOperations : public Base {
 public:
  using Base::Base;
  ActiveAreaOperations() noexcept = default;

  engine::Expected<std::string> getId_() const noexcept;
  engine::Expected<int> getIndex_() const noexcept;
  engine::Expected<void> setIndex_(int index) const noexcept;
  // The pointer is passed on as it is.
  engine::Expected<void> setExtent_(const ink::Extent* extent) const noexcept;
  engine::Expected<ink::Extent> getExtent_() const noexcept;
  engine::Expected<int> getFieldCount_(ContentFieldType type) const noexcept;
  engine::Expected<ContentField> getFieldAt_(ContentFieldType type, int index) const noexcept;
  // `selection`: the engine object of a selection that receives the input of the area's fields.
  engine::Expected<void> selectFieldsInput_(const engine::ManagedObject& selection, int modifier) const noexcept;
};

// A region of a content, named and numbered, that holds fields of its own. Only the content makes them.
class ActiveArea : public ActiveAreaOperations<CustomAttributeOperations<engine::ManagedObject>> {
 public:
  using ActiveAreaOperations::ActiveAreaOperations;
  ActiveArea() noexcept = default;

  ink::Extent getExtent() const;
  int getFieldCount(ContentFieldType type) const;
  ContentField getFieldAt(ContentFieldType type, int index) const;
  void selectFieldsInput(const engine::ManagedObject& selection, int modifier) const;
};

class IActiveArea : public ActiveAreaOperations<engine::ManagedObject> {
 public:
  using ActiveAreaOperations::ActiveAreaOperations;
  IActiveArea() noexcept = default;
  explicit IActiveArea(const engine::ManagedObject& object)
      : ActiveAreaOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

using GuideData = QeGuideData;
using GuidePositioning = QeGuidePositioning;

struct IContentField_getConfiguration_result_t {
  std::string bundle;
  std::string name;
  std::string script;
};
using IContent_getGestureConfiguration_result_t = IContentField_getConfiguration_result_t;

class ContentField;

class Content : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Content() noexcept = default;

  // Ids are "field" or "area/field"; a field in an area that does not exist yet creates the area.
  engine::Expected<ContentField> addNewField_(ContentFieldType type, const std::string& id) const noexcept;
  engine::Expected<ContentField> getField_(const std::string& id) const noexcept;
  engine::Expected<void> removeField_(const std::string& id) const noexcept;
  // Counted and indexed per type.
  engine::Expected<int> getFieldCount_(ContentFieldType type) const noexcept;
  engine::Expected<ContentField> getFieldAt_(ContentFieldType type, int index) const noexcept;
  engine::Expected<void> addGuide_(const std::string& id, const GuideData* data) const noexcept;
  engine::Expected<GuideIterator> getGuide_(const std::string& id) const noexcept;
  engine::Expected<GuideIterator> getGuides_() const noexcept;

  ContentField addNewField(ContentFieldType type, const std::string& id) const;
  ContentField getField(const std::string& id) const;
  void removeField(const std::string& id) const;
  int getFieldCount(ContentFieldType type) const;
  ContentField getFieldAt(ContentFieldType type, int index) const;
  void addGuide(const std::string& id, const GuideData* data) const;
  GuideIterator getGuide(const std::string& id) const;
  GuideIterator getGuides() const;
};

// Entries 8-18 of 3223 on any object answering it.
class IContentPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IContentPriv() noexcept = default;
  explicit IContentPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // Translations and scalings only.
  engine::Expected<void> transformGuide_(const std::string& id, const ink::Transform* transform) const noexcept;
  engine::Expected<void> renameField_(const std::string& srcId, const std::string& dstId) const noexcept;
  engine::Expected<ActiveArea> addActiveArea_(const ink::Extent* extent, const std::string& id) const noexcept;
  // Fails whenever the engine answers null: callers test an area's presence by the success alone.
  engine::Expected<ActiveArea> getActiveArea_(const std::string& id) const noexcept;
  engine::Expected<void> removeActiveArea_(const std::string& id) const noexcept;
  engine::Expected<int> getActiveAreaCount_() const noexcept;
  engine::Expected<ActiveArea> getActiveAreaAt_(int index) const noexcept;
  engine::Expected<void> addGuideEx_(const std::string& id, const GuideData* data,
                                     const GuidePositioning* positioning) const noexcept;
  engine::Expected<Page> getPage_() const noexcept;
  // An empty id names the content itself; an empty bundle removes the configuration.
  engine::Expected<void> setGestureConfiguration_(const std::string& id, const std::string& bundle,
                                                  const std::string& name, const std::string& script) const noexcept;
  engine::Expected<IContent_getGestureConfiguration_result_t> getGestureConfiguration_(
      const std::string& id) const noexcept;
};

class ContentField : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ContentField() noexcept = default;

  engine::Expected<ContentFieldType> getType_() const noexcept;
  engine::Expected<std::string> getId_() const noexcept;
  engine::Expected<void> clear_() const noexcept;
  // `items`: the engine object of a page selection.
  engine::Expected<void> addItems_(const engine::ManagedObject& items) const noexcept;
  engine::Expected<void> removeItems_(const engine::ManagedObject& items) const noexcept;
  // Wraps the current result as T without checking its type; a field without a result fails.
  template <typename T>
    requires engine::recognition_result_trait<T>::value
  engine::Expected<T> getResult_() const noexcept {
    const engine::Expected<_qeReference*> found = result_();
    if (!found.valid) return engine::Expected<T>::fromErrorCode(found.engineError);
    return engine::success<T>(engine::adopt_reference, found.value);
  }
  engine::Expected<void> addGuide_(const std::string& id) const noexcept;
  engine::Expected<GuideIterator> getGuide_(const std::string& id) const noexcept;
  engine::Expected<GuideIterator> getGuides_() const noexcept;
  engine::Expected<void> setConfiguration_(const std::string& bundle, const std::string& name,
                                           const std::string& script) const noexcept;
  engine::Expected<IContentField_getConfiguration_result_t> getConfiguration_() const noexcept;

  ContentFieldType getType() const;
  std::string getId() const;
  void clear() const;
  void addItems(const engine::ManagedObject& items) const;
  void removeItems(const engine::ManagedObject& items) const;
  template <typename T>
    requires engine::recognition_result_trait<T>::value
  T getResult() const {
    return getResult_<T>().get();
  }
  void addGuide(const std::string& id) const;
  GuideIterator getGuide(const std::string& id) const;
  GuideIterator getGuides() const;
  void setConfiguration(const std::string& bundle, const std::string& name, const std::string& script) const;
  IContentField_getConfiguration_result_t getConfiguration() const;

 private:
  // A new reference the caller adopts.
  engine::Expected<_qeReference*> result_() const noexcept;
};

// Entries 11-16 of 3224 on any object answering it.
class IContentFieldPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IContentFieldPriv() noexcept = default;
  explicit IContentFieldPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> selectInput_(const engine::ManagedObject& selection, int modifier) const noexcept;
  engine::Expected<void> setLineSpacing_(float spacing) const noexcept;
  engine::Expected<bool> hasLineSpacing_() const noexcept;
  // -1.0 is the failure answer.
  engine::Expected<float> getLineSpacing_() const noexcept;
  engine::Expected<void> removeLineSpacing_() const noexcept;
  engine::Expected<void> clearResult_() const noexcept;

  void setLineSpacing(float spacing) const;
  bool hasLineSpacing() const;
  float getLineSpacing() const;
};

// Runs recognition on fields and tells its listeners (user objects carrying the listener table 3238).
// Interface 3237, entries 0-5.
class ContentProcessor : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  // A processor of the engine's own (with a configuration manager of its own); throws
  // "<CODE>: ContentProcessor: <text>" when refused.
  ContentProcessor();

  engine::Expected<void> addListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<void> removeListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<configurationmanager::ConfigurationManager> getConfigurationManager_() const noexcept;
  engine::Expected<void> process_(const ContentField& field, ContentProcessorAction action) const noexcept;
  // Waits for the pending work.
  engine::Expected<void> sync_() const noexcept;
  engine::Expected<void> cancel_() const noexcept;

  void addListener(const engine::UserObject& listener) const;
  void removeListener(const engine::UserObject& listener) const;
  configurationmanager::ConfigurationManager getConfigurationManager() const;
  void process(const ContentField& field, ContentProcessorAction action) const;
  void sync() const;
  void cancel() const;
};

// Entries 6-12 of 3237 on any object answering it.
class IContentProcessorPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IContentProcessorPriv() noexcept = default;
  explicit IContentProcessorPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<bool> isCanceling_() const noexcept;
  engine::Expected<bool> isProcessPending_(const ContentField& field) const noexcept;
  engine::Expected<bool> isProcessPendingOnPage_(const Page& page) const noexcept;
  engine::Expected<void> configure_(const ContentField& field, ContentProcessorAction action) const noexcept;
  engine::Expected<void> monitorPage_(const Page& page) const noexcept;
  engine::Expected<void> unMonitorPage_(const Page& page) const noexcept;
  engine::Expected<void> refreshResources_(const ContentField& field) const noexcept;
};

// Makes the engine's content processor. `flag` goes to the engine as one byte (every caller passes true);
// without a manager the processor makes its own. Without a configured context these throw
// std::runtime_error "Context not configured" before any engine call; a refusal throws
// "<CODE>: createContentProcessor: <text>".
struct DocumentFactories {
  static ContentProcessor createContentProcessor(bool flag);
  static ContentProcessor createContentProcessor(bool flag, const configurationmanager::ConfigurationManager& manager);
};

class TypesetData : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  TypesetData() noexcept = default;
};

// The fields a check or a query lists (interface 3296).
template <typename Base>
class ContentFieldIteratorOperations : public Base {
 public:
  using Base::Base;
  ContentFieldIteratorOperations() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  // True when both are at their end (a null iterator counts as ended) or on the same field.
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<ContentField> getField_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  ContentField getField() const;
};

class ContentFieldIterator : public ContentFieldIteratorOperations<engine::Iterator> {
 public:
  using ContentFieldIteratorOperations::ContentFieldIteratorOperations;
  ContentFieldIterator() noexcept = default;
};

class IContentFieldIterator : public ContentFieldIteratorOperations<engine::Iterator> {
 public:
  using ContentFieldIteratorOperations::ContentFieldIteratorOperations;
  IContentFieldIterator() noexcept = default;
  explicit IContentFieldIterator(const engine::ManagedObject& object)
      : ContentFieldIteratorOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// A processor of fields (a recognizer, a beautifier): interface 3230 on whatever object answers it.
class IContentFieldProcessor : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IContentFieldProcessor() noexcept = default;
  explicit IContentFieldProcessor(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // Synchronous. The processor may report progress while the call runs; a false answer (or a throw, which
  // answers false) asks it to stop. A null function is passed on as a null one.
  engine::Expected<void> process_(const ContentField& field, bool (*progress)(unsigned, unsigned, void*),
                                  void* userData) const noexcept;
};

extern template class ContentFieldIteratorOperations<engine::Iterator>;
extern template class ActiveAreaOperations<engine::ManagedObject>;
extern template class ActiveAreaOperations<CustomAttributeOperations<engine::ManagedObject>>;

}  // namespace velinor::document

namespace velinor::engine {
template <>
struct recognition_result_trait<EngineObject> {
  static constexpr bool value = true;
};
template <>
struct recognition_result_trait<document::ContentField> {
  static constexpr bool value = true;
};
template <>
struct recognition_result_trait<analyzer::AnalyzerResult> {
  static constexpr bool value = true;
};
}  // namespace velinor::engine
