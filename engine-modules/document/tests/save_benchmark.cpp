// Saving a notebook of 200 pages' worth of entries (a 20 KB page tree, 100 KB of ink bytes and a
// meta.json per page): the first save and a save after one page changed, under both storage policies,
// beside `zip -r -q` of the same files. A program to run by hand, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qe/document.h"
#include "qe/fs.h"
#include "qe/ids.h"
#include "qe/json.h"
#include "qe/module.h"

namespace {

namespace fs = std::filesystem;
QeModuleContext* gContext = nullptr;

int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "DocumentBenchmarkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,                 registerProbe,     {0, 0}};

const QeFileStoreMethods* methods(void* store) {
  return static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string pageTree(int page, int edit) {
  std::string text = "{\"page\": " + std::to_string(page) + ", \"edit\": " + std::to_string(edit) + ", \"items\": [";
  for (int i = 0; text.size() < 20000; ++i)
    text += (i ? ", " : "") + std::string("\"stroke item ") + std::to_string(i) + " of the page tree\"";
  return text + "]}";
}

void* json(const std::string& text) {
  void* value = qeServices(gContext)->json->parseValue(gContext, text.data(), static_cast<int32_t>(text.size()));
  return value ? qeServices(gContext)->holds->retainObject(gContext, value) : nullptr;
}

bool run(const fs::path& root, int32_t policy, double& first, double& again) {
  const QeServiceDirectory* s = qeServices(gContext);
  const std::string package = (root / "bench.mirra").string(), url = "zip://" + package + "!/";
  const std::string working = (root / "bench.mirra-files").string();
  const QeFileStoreParameters parameters{s->files->getDefaultFileSystem(gContext), url.c_str(), working.c_str(),
                                         s->media->getDefaultMediaManager(gContext), nullptr};
  void* store = s->types->createObjectWithParams(gContext, QE_FileStore, &parameters, sizeof parameters);
  if (!store) return false;
  s->holds->retainObject(gContext, store);
  const QeFileStoreMethods* m = methods(store);
  int32_t encoding = policy;
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  s->objects->getProperty(gContext, store, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &descriptor, &holder);
  descriptor->set(gContext, holder, &policy);
  s->objects->getProperty(gContext, store, QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY, &descriptor, &holder);
  descriptor->set(gContext, holder, &encoding);

  const std::string ink(100 * 1024, '\x5a');
  std::vector<void*> trees;
  bool ok = true;
  for (int page = 0; page < 200 && ok; ++page) {
    const std::string folder = "pages/p" + std::to_string(1000 + page) + "/";
    void* tree = json(pageTree(page, 0));
    void* meta = json("{\"page\": " + std::to_string(page) + "}");
    ok = tree && meta && m->setObject(gContext, store, (folder + "page.[xml|bdom]").c_str(), "application/json", tree) &&
         m->setObject(gContext, store, (folder + "meta.json").c_str(), "application/json", meta) &&
         m->writeData(gContext, store, (folder + "ink.bink").c_str(), nullptr, ink.data(),
                      static_cast<uint32_t>(ink.size()));
    trees.push_back(tree);
    if (meta) s->holds->releaseObject(gContext, meta);
  }
  auto start = std::chrono::steady_clock::now();
  ok = ok && m->commitAll(gContext, store, nullptr) && m->pack(gContext, store);
  first = seconds(start);
  // One page changed.
  void* changed = json(pageTree(7, 1));
  ok = ok && changed && m->setObject(gContext, store, "pages/p1007/page.[xml|bdom]", "application/json", changed);
  start = std::chrono::steady_clock::now();
  ok = ok && m->commitAll(gContext, store, nullptr) && m->pack(gContext, store);
  again = seconds(start);
  if (changed) s->holds->releaseObject(gContext, changed);
  for (void* tree : trees)
    if (tree) s->holds->releaseObject(gContext, tree);
  s->holds->releaseObject(gContext, store);
  return ok;
}

// The same files, written plainly and zipped by the zip tool.
double zipReference(const fs::path& root) {
  const fs::path folder = root / "plain";
  const std::string ink(100 * 1024, '\x5a');
  for (int page = 0; page < 200; ++page) {
    const fs::path pageFolder = folder / "pages" / ("p" + std::to_string(1000 + page));
    fs::create_directories(pageFolder);
    std::FILE* f = std::fopen((pageFolder / "page.xml").c_str(), "wb");
    const std::string tree = pageTree(page, 0);
    std::fwrite(tree.data(), 1, tree.size(), f);
    std::fclose(f);
    f = std::fopen((pageFolder / "ink.bink").c_str(), "wb");
    std::fwrite(ink.data(), 1, ink.size(), f);
    std::fclose(f);
    f = std::fopen((pageFolder / "meta.json").c_str(), "wb");
    std::fputs("{\"page\": 1}", f);
    std::fclose(f);
  }
  const std::string command = "cd '" + folder.string() + "' && zip -r -q ../plain.zip .";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  return status == 0 ? seconds(start) : -1;
}

}  // namespace

int main() {
  const QeModuleDescriptor* modules[] = {&kProbe};
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR, modules, 1, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine || !gContext) return 1;
  std::string pattern = (fs::temp_directory_path() / "qe-save-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  int result = 0;
  for (const int32_t policy : {0, 1}) {
    double first = 0, again = 0;
    fs::remove_all(root / "bench.mirra");
    fs::remove_all(root / "bench.mirra-files");
    if (!run(root, policy, first, again)) {
      std::printf("policy %d: the save failed (error 0x%08x)\n", policy, qeGetError(engine));
      result = 1;
      continue;
    }
    std::printf("policy %d: first save %.3f s, save after one page changed %.3f s, package %ju bytes\n", policy,
                first, again, static_cast<uintmax_t>(fs::file_size(root / "bench.mirra")));
  }
  const double reference = zipReference(root);
  if (reference >= 0)
    std::printf("zip -r -q of the same files: %.3f s, %ju bytes\n", reference,
                static_cast<uintmax_t>(fs::file_size(root / "plain.zip")));
  else
    std::printf("zip -r -q: not available (scripts/install-deps.sh installs it)\n");
  qeDestroyEngine(engine);
  fs::remove_all(root);
  return result;
}
