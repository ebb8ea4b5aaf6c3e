// What the document module's timing programs start from: an engine loading the built modules, a probe
// module lending the engine's module context, and a new document with one page in a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qe/document.h"
#include "qe/ids.h"
#include "qe/module.h"

namespace docbench {

inline QeModuleContext* gProbeContext = nullptr;

inline int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
inline int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gProbeContext = core->getContext(engine, 0);
  return 1;
}
inline const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "DocumentBenchmarkProbe", QE_MODULE_VERSION,
                                          QE_MODULE_VERSION, enumerateNothing,       nullptr,
                                          registerProbe,     {0, 0}};

struct Page {
  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  _qeReference* document = nullptr;
  _qeReference* page = nullptr;
  std::string folder;
};

// The page's layout as the layout code reads it: the page object, the layout node and its tree.
struct PageLayout {
  _qeReference* reference = nullptr;  // released by the caller
  void* page = nullptr;
  QeDomNode* layout = nullptr;
  void* tree = nullptr;
};
inline bool openLayout(const Page& p, PageLayout* out) {
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(p.engine, QE_IPage));
  out->reference = p.page ? pages->getLayout2(p.engine, p.page) : nullptr;
  if (!out->reference) return false;
  const QeServiceDirectory* s = qeServices(p.context);
  out->page = s->references->resolveReference(p.context, p.page);
  out->layout = s->dom->nodeOfObject(p.context, s->references->resolveReference(p.context, out->reference));
  out->tree = s->dom->ownerTree(p.context, out->layout);
  return true;
}

// Releases the page and document, destroys the engine and removes the folder.
inline void closePage(Page* p) {
  qeReleaseObject(p->engine, p->page);
  qeReleaseObject(p->engine, p->document);
  qeDestroyEngine(p->engine);
  std::filesystem::remove_all(p->folder);
}

// A page of a new document under a folder named `prefix` + a unique suffix; false when any step fails.
inline bool openPage(const char* prefix, Page* out) {
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
  out->engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!out->engine || !qeRegisterModule(out->engine, &kProbe, nullptr, nullptr) || !gProbeContext) return false;
  out->context = gProbeContext;
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return false;
  out->folder = pattern;
  const std::string path = (fs::path(pattern) / "a.mirra").string(), temporary = (fs::path(pattern) / "t").string();
  const QeDocumentParameters block{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                   static_cast<int32_t>(temporary.size()), 1, 0};
  out->document = qeCreateObjectEx(out->engine, QE_Document, &block, sizeof block);
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(out->engine, QE_IDocumentPriv));
  out->page = out->document ? docs->addPage(out->engine, out->document) : nullptr;
  return out->page != nullptr;
}

}  // namespace docbench
