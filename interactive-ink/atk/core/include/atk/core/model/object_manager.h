// The store of a page's embedded object files, kept inside the document package and named by URL.
#pragma once

#include <memory>
#include <string>

#include "velinor/document/page.h"

namespace atk::core {

class IObjectManager {
 public:
  virtual ~IObjectManager() = default;
  virtual std::shared_ptr<IObjectManager> clone(velinor::document::Page page) = 0;
  // False when the URL is there already (nothing is copied then).
  virtual bool add(const std::string& url, const std::string& path) = 0;
  virtual void remove(const std::string& url) = 0;
  virtual bool contains(const std::string& url) const = 0;
  virtual void extract(const std::string& url, const std::string& path) = 0;
  virtual void trackUpdates() {}
};

// Each operation tests and acts under one model lock of the page.
class DocumentObjectManager : public IObjectManager {
 public:
  explicit DocumentObjectManager(velinor::document::Page page) : mPage(std::move(page)) {}
  std::shared_ptr<IObjectManager> clone(velinor::document::Page page) override;
  bool add(const std::string& url, const std::string& path) override;
  void remove(const std::string& url) override;
  bool contains(const std::string& url) const override;
  void extract(const std::string& url, const std::string& path) override;

 private:
  velinor::document::Page mPage;
};

}  // namespace atk::core
