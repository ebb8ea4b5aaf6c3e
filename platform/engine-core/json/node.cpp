#include "kernel/alloc_seam.h"
#include "node.h"

#include "kernel/core.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <new>

namespace qecore::json {

std::recursive_mutex& jsonLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif
#else
constexpr bool kSlabs = true;
#endif

// Slabs are aligned to their size, so that a node finds its slab from its own address.
constexpr size_t kSlabBytes = 32768;

}  // namespace

struct NodeArena::Slab {
  // One count a node made in the slab and not yet released, and one for the arena while it fills it.
  std::atomic<uint32_t> live{1};
  char* next = nullptr;
  char* end = nullptr;

  static Slab* of(const QeJsonNode* node) {
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(node) & ~static_cast<uintptr_t>(kSlabBytes - 1));
  }
  static Slab* make() {
    void* block = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!block) return nullptr;
    auto* slab = new (block) Slab;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(slab + 1) + alignof(QeJsonNode) - 1) &
                            ~static_cast<uintptr_t>(alignof(QeJsonNode) - 1);
    slab->next = reinterpret_cast<char*>(first);
    slab->end = static_cast<char*>(block) + kSlabBytes;
    return slab;
  }
  void drop() {
    if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~Slab();
      std::free(this);
    }
  }
};

NodeArena::~NodeArena() {
  if (slab_) slab_->drop();
}

void* NodeArena::take() {
  if (!slab_ || static_cast<size_t>(slab_->end - slab_->next) < sizeof(QeJsonNode)) {
    Slab* fresh = Slab::make();
    if (!fresh) return nullptr;
    if (slab_) slab_->drop();
    slab_ = fresh;
  }
  void* room = slab_->next;
  slab_->next += sizeof(QeJsonNode);
  slab_->live.fetch_add(1, std::memory_order_relaxed);
  return room;
}

namespace {

void freeNode(QeJsonNode* node) {
  if (!node->pooled) {
    delete node;
    return;
  }
  NodeArena::Slab* slab = NodeArena::Slab::of(node);
  node->~QeJsonNode();
  slab->drop();
}

}  // namespace

QeJsonNode* newNode(QeJsonType type, NodeArena* arena) {
  QeJsonNode* node = nullptr;
  if (kSlabs && arena) {
    // Counted as any allocation, so that the failure walk reaches every node.
    void* room = qecore::allocationRefused() ? nullptr : arena->take();
    if (room) {
      node = new (room) QeJsonNode;
      node->pooled = true;
    }
  } else {
    node = new (qecore::seamed) QeJsonNode;
  }
  if (node) node->type = type;
  return node;
}

QeJsonNode* newInteger(int64_t value, NodeArena* arena) {
  QeJsonNode* node = newNode(QE_JSON_NUMBER, arena);
  if (node) {
    node->integer = true;
    node->integerValue = value;
  }
  return node;
}

QeJsonNode* newReal(double value, NodeArena* arena) {
  QeJsonNode* node = newNode(QE_JSON_NUMBER, arena);
  if (node) node->realValue = value;
  return node;
}

QeJsonNode* newBoolean(bool value, NodeArena* arena) {
  QeJsonNode* node = newNode(QE_JSON_BOOLEAN, arena);
  if (node) node->boolean = value;
  return node;
}

QeJsonNode* newString(std::string_view text) {
  QeJsonNode* node = newNode(QE_JSON_STRING);
  if (!node) return nullptr;
  try {
    node->text.assign(text);
  } catch (const std::bad_alloc&) {
    freeNode(node);
    return nullptr;
  }
  return node;
}

QeJsonNode* retainNode(QeJsonNode* node) {
  Lock lock(jsonLock());
  if (node) ++node->holds;
  return node;
}

void releaseNode(QeJsonNode* node) {
  Lock lock(jsonLock());
  // A work list rather than recursion: deep trees must not exhaust the stack.
  std::vector<QeJsonNode*> pending;
  if (node) pending.push_back(node);
  while (!pending.empty()) {
    QeJsonNode* current = pending.back();
    pending.pop_back();
    if (--current->holds != 0) continue;
    for (auto& member : current->members) {
      member.second->parent = nullptr;
      pending.push_back(member.second);
    }
    for (QeJsonNode* element : current->elements) {
      element->parent = nullptr;
      pending.push_back(element);
    }
    freeNode(current);
  }
}

QeJsonNode* copyNode(const QeJsonNode* node) {
  QeJsonNode* copy = newNode(node->type);
  if (!copy) return nullptr;
  try {
    copy->integer = node->integer;
    copy->boolean = node->boolean;
    if (node->integer)
      copy->integerValue = node->integerValue;
    else
      copy->realValue = node->realValue;
    copy->text = node->text;
    copy->members.reserve(node->members.size());
    for (const auto& member : node->members) {
      QeJsonNode* child = copyNode(member.second);
      if (!child) throw std::bad_alloc();
      child->parent = copy;
      copy->members.emplace_back(member.first, child);
    }
    copy->elements.reserve(node->elements.size());
    for (const QeJsonNode* element : node->elements) {
      QeJsonNode* child = copyNode(element);
      if (!child) throw std::bad_alloc();
      child->parent = copy;
      copy->elements.push_back(child);
    }
  } catch (const std::bad_alloc&) {
    releaseNode(copy);
    return nullptr;
  }
  return copy;
}

bool equalNodes(const QeJsonNode* first, const QeJsonNode* second) {
  if (first == second) return true;
  if (first->type != second->type) return false;
  switch (first->type) {
    case QE_JSON_NULL: return true;
    case QE_JSON_BOOLEAN: return first->boolean == second->boolean;
    case QE_JSON_STRING: return first->text == second->text;
    case QE_JSON_NUMBER:
      if (first->integer && second->integer) return first->integerValue == second->integerValue;
      return realOf(first) == realOf(second);
    case QE_JSON_ARRAY:
      if (first->elements.size() != second->elements.size()) return false;
      for (size_t i = 0; i < first->elements.size(); ++i)
        if (!equalNodes(first->elements[i], second->elements[i])) return false;
      return true;
    case QE_JSON_OBJECT:
      // Members compare by name, whatever their order.
      if (first->members.size() != second->members.size()) return false;
      for (const auto& member : first->members) {
        const QeJsonNode* other = findMember(second, member.first);
        if (!other || !equalNodes(member.second, other)) return false;
      }
      return true;
  }
  return false;
}

void touch(QeJsonNode* node) {
  for (; node; node = node->parent) ++node->version;
}

QeJsonNode* findMember(const QeJsonNode* object, std::string_view name) {
  if (object->type != QE_JSON_OBJECT) return nullptr;
  for (const auto& member : object->members)
    if (member.first == name) return member.second;
  return nullptr;
}

size_t depthOf(const QeJsonNode* node) {
  size_t depth = 0;
  for (const QeJsonNode* above = node->parent; above; above = above->parent) ++depth;
  return depth;
}

// Every tree keeps within QE_JSON_MAX_DEPTH levels, which bounds the recursion of this walk and of copies,
// comparisons and writing.
size_t heightOf(const QeJsonNode* node) {
  size_t height = 0;
  for (const auto& member : node->members) height = std::max(height, 1 + heightOf(member.second));
  for (const QeJsonNode* element : node->elements) height = std::max(height, 1 + heightOf(element));
  return height;
}

const char* refusalToInsert(const QeJsonNode* container, const QeJsonNode* value) {
  for (const QeJsonNode* above = container; above; above = above->parent)
    if (above == value) return "a value cannot be put into itself or into one of its own members";
  return refusalToNest(depthOf(container) + 1, value);
}

const char* refusalToNest(size_t depth, const QeJsonNode* value) {
  if (depth + heightOf(value) > QE_JSON_MAX_DEPTH) return "the value would nest JSON deeper than 512 levels";
  return nullptr;
}

QeJsonNode* nodeToStore(QeJsonNode* value) {
  if (value->parent) return copyNode(value);
  ++value->holds;
  return value;
}

void setMember(QeJsonNode* object, std::string_view name, QeJsonNode* stored) {
  stored->parent = object;
  for (auto& member : object->members)
    if (member.first == name) {
      QeJsonNode* previous = member.second;
      member.second = stored;
      if (previous != stored) {
        previous->parent = nullptr;
        releaseNode(previous);
      } else {
        --stored->holds;  // the same node again: it was held already
      }
      touch(object);
      return;
    }
  object->members.emplace_back(std::string(name), stored);
  touch(object);
}

bool removeMember(QeJsonNode* object, std::string_view name) {
  for (auto it = object->members.begin(); it != object->members.end(); ++it)
    if (it->first == name) {
      QeJsonNode* removed = it->second;
      object->members.erase(it);
      removed->parent = nullptr;
      releaseNode(removed);
      touch(object);
      return true;
    }
  return false;
}

bool insertElement(QeJsonNode* array, int32_t index, QeJsonNode* stored) {
  const auto count = static_cast<int64_t>(array->elements.size());
  if (index < -1 || index > count) return false;
  stored->parent = array;
  if (index == -1)
    array->elements.push_back(stored);
  else
    array->elements.insert(array->elements.begin() + index, stored);
  touch(array);
  return true;
}

bool removeElement(QeJsonNode* array, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= array->elements.size()) return false;
  QeJsonNode* removed = array->elements[static_cast<size_t>(index)];
  array->elements.erase(array->elements.begin() + index);
  removed->parent = nullptr;
  releaseNode(removed);
  touch(array);
  return true;
}

double realOf(const QeJsonNode* node) {
  return node->integer ? static_cast<double>(node->integerValue) : node->realValue;
}

int64_t integerOf(const QeJsonNode* node) {
  return node->integer ? node->integerValue : saturatingInteger(node->realValue);
}

}  // namespace qecore::json
