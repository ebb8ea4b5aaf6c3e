// XML DOM trees of the engine core: trees, nodes and the iterators of XPath queries.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "qe/dom.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/history.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/null_on_failure.h"

namespace velinor::dom {

using velinor::engine::Expected;

enum class DomNodeType : uint32_t {
  INVALID_NODE = 0,
  ELEMENT_NODE = 1,
  ATTRIBUTE_NODE = 2,
  TEXT_NODE = 3,
  DOCUMENT_NODE = 9,
};

enum class QueryType : uint32_t { INT64 = 0, DOUBLE = 1, BOOLEAN = 2, STRING = 3, NODE = 4 };

std::string to_string(DomNodeType type);
std::string to_string(QueryType type);

using QueryValue = QeQueryValue;
// Called per result with the engine's flag (1 for the last result); setting *stop ends the query.
using QueryCallback = void (*)(int32_t flag, QueryType type, QueryValue value, void* userParam, int32_t* stop);

class DomNode;
class DomTree;
class DomQueryIterator;

// Queries over a tree or below a node (interface 3032). Formats are printf-like; "%s" arguments are
// quoted as XPath literals by the engine.
class IDomQuery : public velinor::engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IDomQuery() noexcept = default;
  explicit IDomQuery(const ManagedObject& object) : ManagedObject(object) {}

  // The number of results. A callback that throws does not fail the query.
  Expected<int32_t> evaluateQuery_(QueryType type, QueryCallback callback, void* userParam, const char* format,
                                   ...) const;
  Expected<int32_t> evaluateQueryV_(QueryType type, QueryCallback callback, void* userParam, const char* format,
                                    va_list arguments) const;
  Expected<DomQueryIterator> getQueryIterator_(const char* format, ...) const;
  Expected<DomQueryIterator> getQueryIteratorV_(const char* format, va_list arguments) const;
  DomQueryIterator getQueryIterator(const char* format, ...) const;
};

class DomNode : public IDomQuery {
 public:
  using IDomQuery::IDomQuery;
  DomNode() noexcept = default;

  Expected<DomTree> getOwnerTree_() const;
  DomTree getOwnerTree() const;
  // INVALID_NODE is a failure.
  Expected<DomNodeType> getType_() const;
  DomNodeType getType() const;
  Expected<std::string> getName_() const;
  std::string getName() const;
  Expected<std::string> getValue_() const;
  std::string getValue() const;
  // Neighbours: a valid null node when there is none.
  Expected<DomNode> getFirstChild_() const;
  DomNode getFirstChild() const;
  Expected<DomNode> getLastChild_() const;
  DomNode getLastChild() const;
  Expected<DomNode> getParent_() const;
  DomNode getParent() const;
  Expected<DomNode> getNextSibling_() const;
  DomNode getNextSibling() const;
  Expected<DomNode> getPreviousSibling_() const;
  Expected<DomNode> getAttribute_(const std::string& name) const;
  DomNode getAttribute(const std::string& name) const;
  Expected<void> appendChild_(const DomNode& child) const;
  void appendChild(const DomNode& child) const;
  Expected<void> prependChild_(const DomNode& child) const;
  // The argument goes after (before) this node.
  Expected<void> insertAfter_(const DomNode& node) const;
  Expected<void> insertBefore_(const DomNode& node) const;
  Expected<void> addAttribute_(const DomNode& attribute) const;
  void addAttribute(const DomNode& attribute) const;
  Expected<void> remove_() const;
  void remove() const;
};

// Any object that implements interface 3030.
class IDomTree : public IDomQuery {
 public:
  using IDomQuery::IDomQuery;
  IDomTree() noexcept = default;

  Expected<DomNode> getRootNode_() const;
  DomNode getRootNode() const;
  Expected<DomNode> createElement_(const std::string& name) const;
  DomNode createElement(const std::string& name) const;
  Expected<DomNode> createAttribute_(const std::string& name, const std::string& value) const;
  DomNode createAttribute(const std::string& name, const std::string& value) const;
  Expected<DomNode> createEmptyAttribute_(const std::string& name) const;
  Expected<DomNode> createTextNode_(const std::string& text) const;
  DomNode createTextNode(const std::string& text) const;
  Expected<DomNode> cloneNode_(const DomNode& node, bool deep) const;
  DomNode cloneNode(const DomNode& node, bool deep) const;
  // Parses the XML text into the tree's document; the root element.
  Expected<DomNode> parse_(const std::string& xml) const;

  // Interface 168.
  Expected<velinor::engine::HistoryManager> getHistoryManager_() const;
  Expected<void> lock_() const;
  Expected<void> unlock_() const;
  Expected<bool> isLocked_() const;
};

// A tree of type 3020; the default constructor makes an empty one.
class DomTree : public IDomTree {
 public:
  using IDomTree::IDomTree;
  DomTree();
};

}  // namespace velinor::dom

VELINOR_NULL_ON_FAILURE(velinor::dom::DomTree);

namespace velinor::dom {

class DomQueryIterator : public velinor::engine::Iterator {
 public:
  using Iterator::Iterator;
  DomQueryIterator() noexcept = default;

  Expected<bool> isAtEnd_() const;
  Expected<void> next_() const;
  Expected<bool> equals_(const velinor::engine::Iterator& other) const;
  Expected<DomNode> get_() const;
  Expected<int32_t> getIndex_() const;
};

}  // namespace velinor::dom
