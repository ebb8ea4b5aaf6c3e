// The kit's handle on one page of a document: a cheap value over the engine page. State shared by every
// handle on one engine page lives in `Page::Data`, bound to the engine page as a user object.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "atk/core/model/object_manager.h"
#include "qe/document.h"
#include "velinor/document/page.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"

namespace atk::core {

class Document;
class Layout;
class Content;

// Answers the engine's text structure about one content field: its geometry, whether list items are hidden
// and the deepest indentation. Held by its owner; the page refers to it weakly.
class TextStructureProvider {
 public:
  virtual ~TextStructureProvider() = default;
  virtual _qeTextStructureGeometry getGeometry(const Content& content, const std::string& fieldId) = 0;
  virtual bool getHideListItems(const Content& content, const std::string& fieldId) = 0;
  virtual int getMaxIndentationLevel(const Content& content, const std::string& fieldId) = 0;
};

class Page {
 public:
  // The per-engine-page record; the engine frees it with the page.
  struct Data {
    std::mutex mutex;  // guards the provider, its user object, metadataOverride and the two caches
    std::weak_ptr<velinor::document::Layout> layout;
    std::weak_ptr<velinor::document::Content> content;
    std::weak_ptr<TextStructureProvider> textStructureProvider;
    velinor::engine::UserObject providerObject;
    velinor::json::Json metadataOverride;
    // The content's record (a Content::Data): the module binds one user object per page tree, which the
    // layout's record already takes, so the content's lives here, one per page as the content is.
    std::shared_ptr<void> contentData;

    static void destroy(_qeReference* engine, _qeReference* userObject);
    static const QeITextStructureProvider iTextStructureProvider;
  };

  Page() = default;
  Page(const Page&) = default;
  Page& operator=(const Page&) = default;
  virtual ~Page();

  Page(std::shared_ptr<Document> document, const std::string& id);
  Page(std::shared_ptr<Document> document, int index);
  explicit Page(const velinor::document::Page& page);

  bool isNull() const { return page.isNull(); }
  std::string id() const;
  velinor::document::Page _page() const { return page; }
  std::shared_ptr<Document> document() const { return mDocument; }

  // "<document file>;<index>"; empty without a document.
  std::string serializePath();
  // Any failure to open or find the page gives the empty page; a malformed index throws "stoi".
  static Page loadFromSerializedPath(const std::string& text);

  Layout layout() const;
  Content content() const;
  Content content(velinor::configurationmanager::ConfigurationManager configurationManager) const;
  velinor::ink::Ink ink();
  // A detached copy of this page, with a deep copy of the metadata override.
  Page createTemporaryClone() const;

  bool preventUndo();
  bool canUndo() const;
  bool undo();
  bool canRedo() const;
  bool redo();

  std::string styleSheet() const;
  void setStyleSheetFromFile(const std::string& path);
  void setStyleSheetFromString(const std::string& text);

  velinor::json::Json metadata() const;
  void setMetadata(const velinor::json::Json& metadata);
  // A null JSON clears the override.
  void setMetadataOverride(const velinor::json::Json& metadata);

  // A live provider already registered is only replaced; a null one unregisters the engine's.
  void setTextStructureProvider(std::shared_ptr<TextStructureProvider> provider);
  std::shared_ptr<TextStructureProvider> getTextStructureProvider() const;

  void setObjectManager(std::shared_ptr<IObjectManager> manager) { objectManager = std::move(manager); }
  std::shared_ptr<IObjectManager> getObjectManager() const { return objectManager; }

  static Data* user_data(const Page* page);

 private:
  void attachData();

  velinor::document::Page page;
  std::shared_ptr<Document> mDocument;
  std::shared_ptr<IObjectManager> objectManager;
};

}  // namespace atk::core
