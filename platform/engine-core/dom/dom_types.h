// Instances of the DOM's engine types, for the client interfaces and the services.
#pragma once

#include "dom_core.h"

namespace qecore::dom {

struct TreeHandleObject {
  QeObjectHeader header;
  ObjectRecord* tree;   // held
  ObjectRecord* owner;  // held, may be null
};

struct NodeObject {
  QeObjectHeader header;
  ObjectRecord* tree;  // held: a tree or a tree handle
  Node* node;
};

struct IteratorObject {
  QeObjectHeader header;
  ObjectRecord* tree;  // held
  std::vector<Node*>* nodes;
  size_t index;
  uint64_t changes;
};

// What a new query iterator is made from.
struct IteratorSource {
  ObjectRecord* treeObject;
  std::vector<Node*> nodes;
  uint64_t changes;
};

// The `changes` word of a module iterator whose matches last across edits of the tree.
constexpr uint64_t kLastingIterator = ~uint64_t{0};
bool iteratorValid(Engine& engine, IteratorObject* iterator);  // reported when the tree changed
// The constructors of the query iterator type, for the parts of module types derived from it.
const QeConstructorTable* kQueryIteratorConstructors();

// The node's handle, held for the caller: the live one when there is one, else a new one over `treeObject`
// (a tree or a tree handle).
ObjectRecord* nodeObject(Engine& engine, ObjectRecord* treeObject, Node* node);

}  // namespace qecore::dom
