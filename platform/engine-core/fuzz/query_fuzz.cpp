// The query (XPath subset) parser and evaluator over a small page, for each result type.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/dom.h"

namespace {

int32_t evaluate(const QeIDomQuery* query, _qeReference* engine, _qeReference* node, QeQueryType type,
                 const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t count = query->evaluateQueryV(
      engine, node, type, [](_qeReference*, int32_t, QeQueryType, QeQueryValue, void*, int32_t*) {}, nullptr, format,
      arguments);
  va_end(arguments);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  static const auto* trees = static_cast<const QeIDomTree*>(qeGetInterface(e.engine, QE_IDomTree));
  static const auto* query = static_cast<const QeIDomQuery*>(qeGetInterface(e.engine, QE_IDomQuery));
  static _qeReference* tree = [] {
    _qeReference* made = qeCreateObject(fuzz::engine().engine, QE_DomTree);
    const std::string page =
        "<page id=\"p1\" version=\"3\"><layer kind=\"ink\"><g n=\"1\">one</g><g n=\"2\">two</g></layer>"
        "<layer kind=\"text\"><t lang=\"en\">words &amp; more</t><empty/></layer></page>";
    const _qeString xml = fuzz::text(page);
    _qeReference* root = trees->parse(fuzz::engine().engine, made, nullptr, &xml);
    FUZZ_CHECK(root != nullptr);
    return root;
  }();
  // Directives would read arguments that are not there.
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('%') != std::string::npos || text.find('\0') != std::string::npos) return 0;
  for (QeQueryType type : {QE_QUERY_NODE, QE_QUERY_STRING, QE_QUERY_DOUBLE, QE_QUERY_BOOLEAN, QE_QUERY_INT64}) {
    const int32_t count = evaluate(query, e.engine, tree, type, text.c_str());
    FUZZ_CHECK(count >= -1);
    if (count < 0) FUZZ_CHECK(qeGetError(e.engine) != 0);
  }
  return 0;
}
