// The kit's handle on a page's content: the engine content binding shared by every content of the page,
// the page, and the configuration manager its recognizers are configured from.
#pragma once

#include <memory>

#include "atk/core/model/page.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/document/content.h"

namespace atk::core {

class Content {
 public:
  Content() = default;
  Content(std::shared_ptr<velinor::document::Content> content, Page page,
          velinor::configurationmanager::ConfigurationManager configurationManager = {})
      : mContent(std::move(content)), mPage(std::move(page)), mConfigurationManager(std::move(configurationManager)) {}
  virtual ~Content() = default;

  const Page& page() const { return mPage; }
  velinor::document::Page _page() const { return mPage._page(); }
  velinor::document::Content _content() const { return mContent ? *mContent : velinor::document::Content(); }
  const std::shared_ptr<velinor::document::Content>& binding() const { return mContent; }
  const velinor::configurationmanager::ConfigurationManager& configurationManager() const {
    return mConfigurationManager;
  }

 private:
  std::shared_ptr<velinor::document::Content> mContent;
  Page mPage;
  velinor::configurationmanager::ConfigurationManager mConfigurationManager;
};

}  // namespace atk::core
