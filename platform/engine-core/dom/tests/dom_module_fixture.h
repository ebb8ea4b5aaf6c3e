// An engine with the schema test module linked in, a tree, and the DOM services as a module sees them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qe/dom.h"
#include "schema_module.h"

class DomModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&schematest::descriptor};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = schematest::contextOf(engine);
    ASSERT_NE(context, nullptr);
    services = qeServices(context);
    dom = services->dom;
    treeReference = qeCreateObject(engine, QE_DomTree);
    ASSERT_NE(treeReference, nullptr);
    tree = services->references->resolveReference(context, treeReference);
  }
  void TearDown() override {
    for (void* object : held) services->holds->releaseObject(context, object);
    qeReleaseObject(engine, treeReference);
    qeDestroyEngine(engine);
  }

  QeDomNode* parse(const std::string& xml, void* in = nullptr) {
    in = in ? in : tree;
    if (!dom->parseXml(context, in, xml.data(), static_cast<uint32_t>(xml.size()))) return nullptr;
    for (QeDomNode* n = dom->firstChild(context, dom->documentNode(context, in)); n; n = dom->nextSibling(context, n))
      if (dom->nodeType(context, n) == QE_DOM_ELEMENT_NODE) return n;
    return nullptr;
  }
  QeDomNode* at(const char* path, void* in = nullptr) {
    QeDomNode* found = nullptr;
    const int32_t n = dom->forEachMatch(
        context, in ? in : tree, nullptr,
        [](QeModuleContext*, QeDomNode* node, void* user) -> int32_t {
          *static_cast<QeDomNode**>(user) = node;
          return 0;
        },
        &found, path);
    return n == 1 ? found : nullptr;
  }
  std::string xmlOf(void* in) {
    uint32_t length = 0;
    char* text = dom->writeXml(context, in, nullptr, &length);
    std::string xml = text ? std::string(text, length) : "?";
    services->memory->freeMemory(context, text);
    return xml;
  }
  std::string className(const char* path, void** schema = nullptr) {
    QeDomNode* element = at(path);
    if (!element) return "?";
    const QeDomElementClass* cls = dom->elementClass(context, element, schema);
    return cls ? cls->name : "";
  }
  void* object(const char* path) {
    void* node = dom->nodeObject(context, tree, at(path));
    if (node) held.push_back(node);
    return node;
  }
  const void* table(const char* path, int32_t interfaceId) {
    void* node = object(path);
    const void* answer = node ? services->objects->queryInterface(context, node, interfaceId) : nullptr;
    services->memory->exchangeError(context, 0);
    return answer;
  }
  int32_t instanceOf(const char* path, int32_t typeId) {
    return services->objects->isInstanceOf(context, object(path), typeId);
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeServiceDirectory* services = nullptr;
  const QeDomServices* dom = nullptr;
  _qeReference* treeReference = nullptr;
  void* tree = nullptr;
  std::vector<void*> held;
};

