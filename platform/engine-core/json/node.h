// JSON nodes: counted, with at most one parent, ordered object members and integers kept apart from reals.
// Every tree is guarded by one process-wide lock (jsonLock); functions here expect the caller to hold it,
// except release, which takes it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe/json.h"

// Kept within 120 bytes: a node then comes from the allocator's quick small-block lists, which matters
// when a document of a million values is read or released.
struct QeJsonNode {
  uint32_t holds = 1;
  QeJsonType type = QE_JSON_NULL;
  QeJsonNode* parent = nullptr;
  bool integer = false;  // a number made from or read as a 64-bit integer
  bool boolean = false;
  bool pooled = false;  // lives in a reader's slab (see NodeArena), not on the heap of its own
  // A number's value: integerValue when `integer` is set, else realValue.
  union {
    int64_t integerValue = 0;
    double realValue;
  };
  std::string text;
  std::vector<std::pair<std::string, QeJsonNode*>> members;
  std::vector<QeJsonNode*> elements;
  uint64_t version = 0;
};
static_assert(sizeof(QeJsonNode) <= 120, "a JSON node grew past the allocator's quick sizes");

namespace qecore::json {

class NodeArena;

std::recursive_mutex& jsonLock();
using Lock = std::lock_guard<std::recursive_mutex>;

// New nodes carry one hold for the caller; null when memory runs out.
// Given an arena, the node is made in it.
QeJsonNode* newNode(QeJsonType type, NodeArena* arena = nullptr);
QeJsonNode* newInteger(int64_t value, NodeArena* arena = nullptr);
QeJsonNode* newReal(double value, NodeArena* arena = nullptr);
QeJsonNode* newBoolean(bool value, NodeArena* arena = nullptr);
QeJsonNode* newString(std::string_view text);

// Nodes made through an arena come from slabs: a document read in one go takes a few large blocks instead
// of a heap block a value, and its nodes lie together. A slab goes back to the heap when its last node is
// released, so a document never holds more than it took when read. Sanitizer builds keep a heap block a
// node, so that a stale node is still caught.
class NodeArena {
 public:
  NodeArena() = default;
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Room for one node, or null when memory runs out.
  void* take();

  struct Slab;

 private:
  Slab* slab_ = nullptr;
};

QeJsonNode* retainNode(QeJsonNode* node);
// Drops one hold; the last frees the node and drops the holds it has on its children.
void releaseNode(QeJsonNode* node);

// A deep copy with no parent, or null when memory runs out.
QeJsonNode* copyNode(const QeJsonNode* node);
bool equalNodes(const QeJsonNode* first, const QeJsonNode* second);
// Counts a change of the node and of every node above it.
void touch(QeJsonNode* node);

QeJsonNode* findMember(const QeJsonNode* object, std::string_view name);
// Why a value cannot go into a container, or null when it can: a container never goes into itself, and no
// tree nests deeper than QE_JSON_MAX_DEPTH levels.
const char* refusalToInsert(const QeJsonNode* container, const QeJsonNode* value);
// Why a value cannot stand at that depth below its root, or null when it can.
const char* refusalToNest(size_t depth, const QeJsonNode* value);
// Levels above the node, up to its root.
size_t depthOf(const QeJsonNode* node);
// The node to store for a value: the value itself with a new hold, or a copy when it has a parent already.
// Null when memory runs out.
QeJsonNode* nodeToStore(QeJsonNode* value);
// Replaces or adds; the container takes over the hold of `stored`.
void setMember(QeJsonNode* object, std::string_view name, QeJsonNode* stored);
bool removeMember(QeJsonNode* object, std::string_view name);
// index -1 or the count appends; false when the index is outside.
bool insertElement(QeJsonNode* array, int32_t index, QeJsonNode* stored);
bool removeElement(QeJsonNode* array, int32_t index);

double realOf(const QeJsonNode* node);
int64_t integerOf(const QeJsonNode* node);

}  // namespace qecore::json
