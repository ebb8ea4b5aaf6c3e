#include "doc_engine.h"

#include "qe/ink.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace doctest {
namespace {

std::map<_qeReference*, QeModuleContext*>& contexts() {
  static std::map<_qeReference*, QeModuleContext*> map;
  return map;
}

int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  contexts()[engine] = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "DocumentTestProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,            registerProbe,     {0, 0}};

}  // namespace

const QeJsonDocumentMethods* documentMethods(QeModuleContext* context) {
  return static_cast<const QeJsonDocumentMethods*>(qeServices(context)->types->getMethodTable(context, QE_JsonDocument));
}

namespace {

}  // namespace

QeModuleContext* probeContext(_qeReference* engine) {
  if (!contexts().count(engine) && !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return nullptr;
  return contexts()[engine];
}

std::vector<std::string> listFiles(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code code;
  if (!fs::exists(folder, code)) return found;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) found.push_back(fs::relative(item.path(), folder).generic_string());
  std::sort(found.begin(), found.end());
  return found;
}

void DocEngineTest::SetUp() {
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
  engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  context = probeContext(engine);
  ASSERT_NE(context, nullptr);
  fileSystem = qeServices(context)->files->getDefaultFileSystem(context);
  mediaManager = qeServices(context)->media->getDefaultMediaManager(context);
  ASSERT_TRUE(fileSystem && mediaManager);
  std::string pattern = (fs::temp_directory_path() / "qe-doc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root = pattern;
}

void DocEngineTest::TearDown() {
  contexts().erase(engine);
  qeDestroyEngine(engine);
  std::error_code code;
  fs::remove_all(root, code);
}

void* DocEngineTest::makeStore(const std::string& package, const std::string& working) const {
  const std::string url = "zip://" + package + "!/";
  const QeFileStoreParameters parameters{fileSystem, package.empty() ? nullptr : url.c_str(),
                                         working.empty() ? nullptr : working.c_str(), mediaManager, nullptr};
  void* object = qeServices(context)->types->createObjectWithParams(context, QE_FileStore, &parameters,
                                                                     sizeof parameters);
  return object ? qeServices(context)->holds->retainObject(context, object) : nullptr;
}

void DocEngineTest::setPolicies(void* object, int32_t policy, int32_t encoding) const {
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, object, QE_DOCUMENT_PROPERTY_STORAGE_POLICY,
                                                        &descriptor, &holder));
  descriptor->set(context, holder, &policy);
  ASSERT_TRUE(qeServices(context)->objects->getProperty(
      context, object, QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY, &descriptor, &holder));
  descriptor->set(context, holder, &encoding);
}

void* DocEngineTest::json(const std::string& text) const {
  void* value = qeServices(context)->json->parseValue(context, text.data(), static_cast<int32_t>(text.size()));
  return value ? qeServices(context)->holds->retainObject(context, value) : nullptr;
}

void DocEngineTest::setNumber(void* value, const char* key, int64_t number) const {
  void* document = nullptr;
  QeJsonNode* node = nullptr;
  ASSERT_TRUE(qeServices(context)->json->unwrap(context, value, &document, &node));
  const QeJsonDocumentMethods* methods = documentMethods(context);
  QeJsonNode* made = methods->createInteger(context, document, number);
  ASSERT_TRUE(methods->setMember(context, document, node, key, -1, made));
  methods->releaseNode(context, document, made);
}

int64_t DocEngineTest::numberOf(void* value, const char* key) const {
  void* document = nullptr;
  QeJsonNode* node = nullptr;
  if (!value || !qeServices(context)->json->unwrap(context, value, &document, &node)) return -1;
  const QeJsonDocumentMethods* methods = documentMethods(context);
  QeJsonNode* member = methods->findMember(context, document, node, key, -1);
  int64_t number = -1;
  if (!member || !methods->getInteger(context, document, member, &number)) return -1;
  return number;
}

int64_t DocEngineTest::numberIn(const std::string& path, const char* key) const {
  void* value = qeServices(context)->media->load(context, mediaManager, path.c_str(), "application/json", nullptr);
  if (!value) {
    clearError();
    return -1;
  }
  const int64_t number = numberOf(value, key);
  dropObject(value);
  return number;
}

}  // namespace doctest

namespace doctest {

_qeReference* DocEngineTest::newStroke(float x, float dx, float y, float dy) const {
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  bool ok = formatBuilder != nullptr;
  for (const char* channel : {"X", "Y"}) {
    const _qeString c{channel, 1};
    ok = ok && formats->addChannel(engine, formatBuilder, nullptr, &c);
  }
  _qeReference* format = ok ? formats->createStrokeFormat(engine, formatBuilder) : nullptr;
  const QeInkStrokeBuilderParameters block{format};
  _qeReference* builder = format ? qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block) : nullptr;
  for (int k = 0; builder && k < 10; ++k) builders->addSampleXY(engine, builder, x + k * dx, y + k * dy);
  _qeReference* stroke = builder ? builders->createStroke(engine, builder) : nullptr;
  for (_qeReference* r : {builder, format, formatBuilder})
    if (r) qeReleaseObject(engine, r);
  return stroke;
}

}  // namespace doctest
