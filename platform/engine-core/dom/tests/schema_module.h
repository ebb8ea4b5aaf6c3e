// A module linked into the schema tests: an index-like schema, a page-like schema with element types and
// interface tables, and an extension of the page namespace.
#pragma once

#include "qe/dom.h"

namespace schematest {

inline constexpr const char* kIndexNamespace = "http://example.test/ns/velinor/document";
inline constexpr const char* kPageNamespace = "http://example.test/ns/velinor/page";

enum : int32_t {
  kIndexSchema = 9252,
  kPageSchema = 9253,
  kContentElement = 9203,  // abstract: what "content" nodes report
  kFieldElement = 9204,    // abstract: what "mathField" nodes report (through the extension)
  kMathSchema = 9049,      // extension of the page namespace
  kContentInterface = 9223,
  kAttributeInterface = 9287,
  kFieldInterface = 9224,
};

// Tables the schemas hand out: tests compare addresses.
extern const int kContentTable, kAnyElementTable, kFieldTable;

extern const QeModuleDescriptor descriptor;
QeModuleContext* contextOf(_qeReference* engine);

}  // namespace schematest
