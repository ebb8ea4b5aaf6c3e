#include "velinor/engine/dom.h"

#include "detail.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/func_stub.h"

namespace velinor::dom {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIDomTree> treeApi{QE_IDomTree};
InterfaceSlot<QeIDomNode> nodeApi{QE_IDomNode};
InterfaceSlot<QeIDomQuery> queryApi{QE_IDomQuery};
InterfaceSlot<QeIDomQueryIterator> iteratorApi{QE_IDomQueryIterator};


template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> node(const ManagedObject& self, const char* method, Function QeIDomNode::*word,
                    Arguments... arguments) {
  return call<Kind>(nodeApi, method, word, self.reference(), arguments...);
}

template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> tree(const ManagedObject& self, const char* method, Function QeIDomTree::*word,
                    Arguments... arguments) {
  return call<Kind>(treeApi, method, word, self.reference(), arguments...);
}

// The engine calls the stub with its own arguments and the record; the stub hands them to the caller's
// callback. An exception of the callback is dropped: the query goes on.
void queryCallbackStub(_qeReference*, int32_t flag, QeQueryType type, QeQueryValue value, void* data,
                       int32_t* stop) noexcept {
  const auto* record = static_cast<const FuncStubData<QueryCallback>*>(data);
  try {
    record->callback(flag, static_cast<QueryType>(type), value, record->userParam, stop);
  } catch (...) {
  }
}

}  // namespace

std::string to_string(DomNodeType type) {
  switch (type) {
    case DomNodeType::INVALID_NODE: return "DomNodeType::INVALID_NODE";
    case DomNodeType::ELEMENT_NODE: return "DomNodeType::ELEMENT_NODE";
    case DomNodeType::ATTRIBUTE_NODE: return "DomNodeType::ATTRIBUTE_NODE";
    case DomNodeType::TEXT_NODE: return "DomNodeType::TEXT_NODE";
    case DomNodeType::DOCUMENT_NODE: return "DomNodeType::DOCUMENT_NODE";
  }
  return detail::kUnnamedValue;
}

std::string to_string(QueryType type) {
  switch (type) {
    case QueryType::INT64: return "QueryType::INT64";
    case QueryType::DOUBLE: return "QueryType::DOUBLE";
    case QueryType::BOOLEAN: return "QueryType::BOOLEAN";
    case QueryType::STRING: return "QueryType::STRING";
    case QueryType::NODE: return "QueryType::NODE";
  }
  return detail::kUnnamedValue;
}

// ---- IDomQuery

Expected<int32_t> IDomQuery::evaluateQueryV_(QueryType type, QueryCallback callback, void* userParam,
                                             const char* format, va_list arguments) const {
  FuncStubData<QueryCallback> record{userParam, callback};
  va_list copy;
  va_copy(copy, arguments);
  auto result = call<Count<>>(queryApi, "evaluateQuery_", &QeIDomQuery::evaluateQueryV, reference(),
                              static_cast<QeQueryType>(type), callback ? &queryCallbackStub : nullptr,
                              static_cast<void*>(&record), format, copy);
  va_end(copy);
  return result;
}

Expected<int32_t> IDomQuery::evaluateQuery_(QueryType type, QueryCallback callback, void* userParam,
                                            const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  auto result = evaluateQueryV_(type, callback, userParam, format, arguments);
  va_end(arguments);
  return result;
}

Expected<DomQueryIterator> IDomQuery::getQueryIteratorV_(const char* format, va_list arguments) const {
  va_list copy;
  va_copy(copy, arguments);
  auto result = call<Created<DomQueryIterator>>(queryApi, "getQueryIterator_", &QeIDomQuery::getQueryIteratorV,
                                                reference(), format, copy);
  va_end(copy);
  return result;
}

Expected<DomQueryIterator> IDomQuery::getQueryIterator_(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  auto result = getQueryIteratorV_(format, arguments);
  va_end(arguments);
  return result;
}

DomQueryIterator IDomQuery::getQueryIterator(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  auto result = getQueryIteratorV_(format, arguments);
  va_end(arguments);
  return result.get();
}

// ---- DomNode

Expected<DomTree> DomNode::getOwnerTree_() const {
  return node<Created<DomTree>>(*this, "getOwnerTree_", &QeIDomNode::getOwnerTree);
}
DomTree DomNode::getOwnerTree() const { return getOwnerTree_().get(); }
Expected<DomNodeType> DomNode::getType_() const {
  return node<Enumeration<DomNodeType>>(*this, "getType_", &QeIDomNode::getType);
}
DomNodeType DomNode::getType() const { return getType_().get(); }
Expected<std::string> DomNode::getName_() const {
  return call_text(nodeApi, "getName_", &QeIDomNode::getName, reference(), static_cast<_qeReference*>(nullptr));
}
std::string DomNode::getName() const { return getName_().get(); }
Expected<std::string> DomNode::getValue_() const {
  return call_text(nodeApi, "getValue_", &QeIDomNode::getValue, reference(), static_cast<_qeReference*>(nullptr));
}
std::string DomNode::getValue() const { return getValue_().get(); }
Expected<DomNode> DomNode::getFirstChild_() const {
  return node<Neighbour<DomNode>>(*this, "getFirstChild_", &QeIDomNode::getFirstChild);
}
DomNode DomNode::getFirstChild() const { return getFirstChild_().get(); }
Expected<DomNode> DomNode::getLastChild_() const {
  return node<Neighbour<DomNode>>(*this, "getLastChild_", &QeIDomNode::getLastChild);
}
DomNode DomNode::getLastChild() const { return getLastChild_().get(); }
Expected<DomNode> DomNode::getParent_() const {
  return node<Neighbour<DomNode>>(*this, "getParent_", &QeIDomNode::getParent);
}
DomNode DomNode::getParent() const { return getParent_().get(); }
Expected<DomNode> DomNode::getNextSibling_() const {
  return node<Neighbour<DomNode>>(*this, "getNextSibling_", &QeIDomNode::getNextSibling);
}
DomNode DomNode::getNextSibling() const { return getNextSibling_().get(); }
Expected<DomNode> DomNode::getPreviousSibling_() const {
  return node<Neighbour<DomNode>>(*this, "getPreviousSibling_", &QeIDomNode::getPreviousSibling);
}
Expected<DomNode> DomNode::getAttribute_(const std::string& name) const {
  const _qeString n = detail::engine_text(name);
  return node<Neighbour<DomNode>>(*this, "getAttribute_", &QeIDomNode::getAttribute,
                                  static_cast<_qeReference*>(nullptr), &n);
}
DomNode DomNode::getAttribute(const std::string& name) const { return getAttribute_(name).get(); }
Expected<void> DomNode::appendChild_(const DomNode& child) const {
  return node<Action>(*this, "appendChild_", &QeIDomNode::appendChild, child.reference());
}
void DomNode::appendChild(const DomNode& child) const { appendChild_(child).get(); }
Expected<void> DomNode::prependChild_(const DomNode& child) const {
  return node<Action>(*this, "prependChild_", &QeIDomNode::prependChild, child.reference());
}
Expected<void> DomNode::insertAfter_(const DomNode& other) const {
  return node<Action>(*this, "insertAfter_", &QeIDomNode::insertAfter, other.reference());
}
Expected<void> DomNode::insertBefore_(const DomNode& other) const {
  return node<Action>(*this, "insertBefore_", &QeIDomNode::insertBefore, other.reference());
}
Expected<void> DomNode::addAttribute_(const DomNode& attribute) const {
  return node<Action>(*this, "addAttribute_", &QeIDomNode::addAttribute, attribute.reference());
}
void DomNode::addAttribute(const DomNode& attribute) const { addAttribute_(attribute).get(); }
Expected<void> DomNode::remove_() const { return node<Action>(*this, "remove_", &QeIDomNode::remove); }
void DomNode::remove() const { remove_().get(); }

// ---- IDomTree

Expected<DomNode> IDomTree::getRootNode_() const {
  return tree<Created<DomNode>>(*this, "getRootNode_", &QeIDomTree::getRootNode);
}
DomNode IDomTree::getRootNode() const { return getRootNode_().get(); }
Expected<DomNode> IDomTree::createElement_(const std::string& name) const {
  const _qeString n = detail::engine_text(name);
  return tree<Created<DomNode>>(*this, "createElement_", &QeIDomTree::createElement,
                                static_cast<_qeReference*>(nullptr), &n);
}
DomNode IDomTree::createElement(const std::string& name) const { return createElement_(name).get(); }
Expected<DomNode> IDomTree::createAttribute_(const std::string& name, const std::string& value) const {
  const _qeString n = detail::engine_text(name), v = detail::engine_text(value);
  return tree<Created<DomNode>>(*this, "createAttribute_", &QeIDomTree::createAttribute,
                                static_cast<_qeReference*>(nullptr), &n, &v);
}
DomNode IDomTree::createAttribute(const std::string& name, const std::string& value) const {
  return createAttribute_(name, value).get();
}
Expected<DomNode> IDomTree::createEmptyAttribute_(const std::string& name) const {
  const _qeString n = detail::engine_text(name);
  return tree<Created<DomNode>>(*this, "createEmptyAttribute_", &QeIDomTree::createEmptyAttribute,
                                static_cast<_qeReference*>(nullptr), &n);
}
Expected<DomNode> IDomTree::createTextNode_(const std::string& content) const {
  const _qeString t = detail::engine_text(content);
  return tree<Created<DomNode>>(*this, "createTextNode_", &QeIDomTree::createTextNode,
                                static_cast<_qeReference*>(nullptr), &t);
}
DomNode IDomTree::createTextNode(const std::string& content) const { return createTextNode_(content).get(); }
Expected<DomNode> IDomTree::cloneNode_(const DomNode& source, bool deep) const {
  return tree<Created<DomNode>>(*this, "cloneNode_", &QeIDomTree::cloneNode, source.reference(),
                                static_cast<int32_t>(deep ? 1 : 0));
}
DomNode IDomTree::cloneNode(const DomNode& source, bool deep) const { return cloneNode_(source, deep).get(); }
Expected<DomNode> IDomTree::parse_(const std::string& xml) const {
  const _qeString x = detail::engine_text(xml);
  return tree<Created<DomNode>>(*this, "parse_", &QeIDomTree::parse, static_cast<_qeReference*>(nullptr), &x);
}

// Interface 168 through the versioning family.
Expected<HistoryManager> IDomTree::getHistoryManager_() const { return IVersionable(*this).getHistoryManager_(); }
Expected<void> IDomTree::lock_() const { return IVersionable(*this).lock_(); }
Expected<void> IDomTree::unlock_() const { return IVersionable(*this).unlock_(); }
Expected<bool> IDomTree::isLocked_() const { return IVersionable(*this).isLocked_(); }

DomTree::DomTree() : IDomTree(adopt_reference, create_object("DomTree", QE_DomTree)) {}

// ---- DomQueryIterator

Expected<bool> DomQueryIterator::isAtEnd_() const {
  return call<Truth>(iteratorApi, "isAtEnd_", &QeIDomQueryIterator::isAtEnd, reference());
}
Expected<void> DomQueryIterator::next_() const {
  return call<Action>(iteratorApi, "next_", &QeIDomQueryIterator::next, reference());
}
Expected<bool> DomQueryIterator::equals_(const Iterator& other) const {
  return call<Truth>(iteratorApi, "equals_", &QeIDomQueryIterator::equals, reference(), other.reference());
}
Expected<DomNode> DomQueryIterator::get_() const {
  return call<Created<DomNode>>(iteratorApi, "get_", &QeIDomQueryIterator::get, reference());
}
Expected<int32_t> DomQueryIterator::getIndex_() const {
  return call<Count<>>(iteratorApi, "getIndex_", &QeIDomQueryIterator::getIndex, reference());
}

}  // namespace velinor::dom
