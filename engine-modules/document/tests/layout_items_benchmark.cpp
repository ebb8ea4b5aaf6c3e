// An item-iterator walk over one layer, reading every item's record and extent: the time per walk and per
// item. The layer holds 10,000 objects, each under one of 100 transforms. A program to run by hand, not a
// test. (Stroke runs are not part of this layer.)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qe/document.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ids.h"
#include "qe/module.h"

namespace {

QeModuleContext* gContext = nullptr;

int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "LayoutBenchmarkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,               registerProbe,     {0, 0}};

}  // namespace

int main() {
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr) || !gContext) return 1;
  const QeServiceDirectory* s = qeServices(gContext);
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "qe-layout-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::string path = (fs::path(pattern) / "a.mirra").string(), temporary = (fs::path(pattern) / "t").string();
  const QeDocumentParameters block{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                   static_cast<int32_t>(temporary.size()), 1, 0};
  _qeReference* document = qeCreateObjectEx(engine, QE_Document, &block, sizeof block);
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* pageRef = document ? docs->addPage(engine, document) : nullptr;
  _qeReference* layoutRef = pageRef ? pages->getLayout2(engine, pageRef) : nullptr;
  if (!layoutRef) return 1;
  void* page = s->references->resolveReference(gContext, pageRef);
  QeDomNode* layout = s->dom->nodeOfObject(gContext, s->references->resolveReference(gContext, layoutRef));
  void* tree = s->dom->ownerTree(gContext, layout);

  // The layer, built apart and stored in one modification.
  QeDomNode* layers = s->dom->createElement(gContext, tree, "layers");
  QeDomNode* layer = s->dom->createElement(gContext, tree, "layer");
  s->dom->setTextAttribute(gContext, layer, "id", "L");
  s->dom->appendChild(gContext, layers, layer);
  QeDomNode* transforms = s->dom->createElement(gContext, tree, "transforms");
  char id[32];
  for (int t = 0; t < 100; ++t) {
    QeDomNode* transform = s->dom->createElement(gContext, tree, "transform");
    std::snprintf(id, sizeof id, "tr%d", t);
    s->dom->setTextAttribute(gContext, transform, "id", id);
    s->dom->setDoubleAttribute(gContext, transform, "a", 0.5 + t * 0.01);
    s->dom->setDoubleAttribute(gContext, transform, "b", 0.25);
    s->dom->setDoubleAttribute(gContext, transform, "c", t);
    s->dom->appendChild(gContext, transforms, transform);
  }
  for (int k = 0; k < 10000; ++k) {
    QeDomNode* object = s->dom->createElement(gContext, tree, "object");
    std::snprintf(id, sizeof id, "objects/%d.png", k);
    s->dom->setTextAttribute(gContext, object, "url", id);
    s->dom->setFloatAttribute(gContext, object, "x", static_cast<float>(k % 100));
    s->dom->setFloatAttribute(gContext, object, "y", static_cast<float>(k / 100));
    s->dom->setFloatAttribute(gContext, object, "width", 10);
    s->dom->setFloatAttribute(gContext, object, "height", 5);
    std::snprintf(id, sizeof id, "tr%d", k % 100);
    s->dom->setTextAttribute(gContext, object, "transform", id);
    s->dom->appendChild(gContext, layer, object);
  }
  void* history = s->history->historyOf(gContext, page);
  s->history->beginTransaction(gContext, history);
  s->dom->appendChild(gContext, layout, transforms);
  s->dom->appendChild(gContext, layout, layers);
  s->history->commitTransaction(gContext, history, 0, 0);

  const auto* walker = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  const int runs = 20;
  long items = 0;
  double total = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const QeLayoutItemIteratorParameters iteratorBlock{page, layout, layer, 0, {0, 0}};
    void* object = s->types->createObjectWithParams(gContext, QE_LayoutItemIterator, &iteratorBlock,
                                                    static_cast<int32_t>(sizeof iteratorBlock));
    _qeReference* it = object ? s->references->newReference(gContext, object, 0) : nullptr;
    if (!it) return 1;
    QeExtent all{3.4e38f, 3.4e38f, -3.4e38f, -3.4e38f};
    while (walker->isAtEnd(engine, it) == 0) {
      QeLayoutItemData data;
      QeExtent e;
      if (!walker->getData(engine, it, &data) || !extents->getExtent(engine, it, &e)) return 2;
      if (e.xmin < all.xmin) all.xmin = e.xmin;
      if (e.xmax > all.xmax) all.xmax = e.xmax;
      ++items;
      walker->next(engine, it);
    }
    qeReleaseObject(engine, it);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0) std::printf("extent x %.1f .. %.1f\n", static_cast<double>(all.xmin), static_cast<double>(all.xmax));
  }
  std::printf("%d walks of %ld items: %.2f ms per walk, %.2f us per item (record + extent)\n", runs, items / runs,
              total / runs * 1e3, total / static_cast<double>(items) * 1e6);
  qeReleaseObject(engine, layoutRef);
  qeReleaseObject(engine, pageRef);
  qeReleaseObject(engine, document);
  qeDestroyEngine(engine);
  fs::remove_all(pattern);
  return 0;
}
