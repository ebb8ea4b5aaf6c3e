// The guide iterator (QE_GuideIterator): a query iterator over the guides of a content, or the one with a
// given id, whose current guide reads as a line set. The content's getGuide makes one.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "content/content.h"
#include "module/tables.h"

namespace doc::content {
namespace {

constexpr int32_t kQueryIteratorType = 3022;
const QeDomServices* dom(Context* c) { return services(c)->dom; }

struct GuideIterator {
  QeDomQueryIteratorPart parent;
};

const QeIteratorImpl* parentIterator(Context* c) {
  const QeTypeDescriptor* d = services(c)->types->lookupType(c, kQueryIteratorType);
  return d && d->classRecord && d->classRecord->getInterface
             ? static_cast<const QeIteratorImpl*>(d->classRecord->getInterface(c, QE_IIterator))
             : nullptr;
}
int32_t isAtEnd(Context* c, void* object) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const int32_t end = parentIterator(c)->isAtEnd(c, object);
  services(c)->memory->exchangeError(c, saved);
  return end ? 1 : 0;
}
int32_t next(Context* c, void* object) {
  if (isAtEnd(c, object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  return parentIterator(c)->next(c, object);
}
int32_t equals(Context* c, void* object, void* other) { return parentIterator(c)->equals(c, object, other); }
QeDomNode* current(Context* c, void* object) {
  return isAtEnd(c, object) ? nullptr : dom(c)->queryIteratorCurrent(c, object);
}

float floatOf(Context* c, const QeDomNode* e, const char* name, double fallback) {
  const double d = dom(c)->getDoubleAttribute(c, e, name, fallback);
  if (std::isnan(d)) return static_cast<float>(fallback);
  return static_cast<float>(d > FLT_MAX ? FLT_MAX : d < -FLT_MAX ? -FLT_MAX : d);
}
int32_t intOf(Context* c, const QeDomNode* e, const char* name, int32_t fallback) {
  const int64_t v = dom(c)->getInt64Attribute(c, e, name, fallback);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

int32_t getLineSet(Context* c, void* object, QeGuideLineSet* out, int32_t) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  QeDomNode* guide = current(c, object);
  if (!guide) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  const char* name = dom(c)->nodeName(c, guide);
  const bool horizontal = sameText(name, "horizontalLineSet");
  if (!horizontal && !sameText(name, "verticalLineSet")) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  QeGuideLineSet set{};
  set.orientation = horizontal ? 0 : 1;
  set.origin = floatOf(c, guide, horizontal ? "y0" : "x0", 0);
  set.spacing = floatOf(c, guide, horizontal ? "dy" : "dx", 0);
  set.count = intOf(c, guide, "count", 1);
  set.first = intOf(c, guide, "first", 0);
  set.begin = floatOf(c, guide, horizontal ? "x1" : "y1", -FLT_MAX);
  set.end = floatOf(c, guide, horizontal ? "x2" : "y2", FLT_MAX);
  *out = set;
  return 1;
}

void destroy(Context* c, void* object) { destroyBase(c, object, kQueryIteratorType); }

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeGuideIteratorParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeGuideIteratorParameters*>(parameters);
  if (!block->tree || !block->content) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!block->id) return dom(c)->constructLastingQueryIterator(c, object, block->tree, block->content, "./guides/*");
  // The id goes in as a quoted literal: it is the caller's text.
  const int32_t length = dom(c)->quoteLiteral(c, block->id, nullptr, 0);
  char* literal = length >= 0 ? static_cast<char*>(allocate(c, static_cast<uint32_t>(length) + 1)) : nullptr;
  if (!literal) return 0;
  dom(c)->quoteLiteral(c, block->id, literal, length + 1);
  char* open = services(c)->text->join(c, "./guides/*[@id=", literal);
  char* query = open ? services(c)->text->join(c, open, "]") : nullptr;
  release(c, open);
  release(c, literal);
  if (!query) return 0;
  const int32_t ok = dom(c)->constructLastingQueryIterator(c, object, block->tree, block->content, query);
  release(c, query);
  return ok;
}

const QeIteratorImpl kIterator = {isAtEnd, next, equals};
const void* getInterface(Context*, int32_t id) { return id == QE_IIterator ? &kIterator : nullptr; }
uint32_t instanceSize() { return sizeof(GuideIterator); }
constexpr int kGuideIteratorDescriptor = 10;
const QeGuideIteratorMethods kMethods = {{destroy, &kDescriptors[kGuideIteratorDescriptor]}, equals, isAtEnd, next,
                                         current, getLineSet};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace

// A null id walks every guide (the content's getGuides).
void* getGuide(Context* c, void* content, const char* id) {
  // No id: an iterator over all the content's guides (what getGuides hands out).
  QeDomNode* node = content ? dom(c)->nodeOfObject(c, content) : nullptr;
  if (!node) return nullptr;
  const QeGuideIteratorParameters block{dom(c)->ownerTree(c, node), node, nullptr, id};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_GuideIterator, &block, static_cast<int32_t>(sizeof block)));
}

}  // namespace doc::content

namespace doc {
const QeClassRecord kGuideIteratorClass = {content::instanceSize, &content::kMethods, &content::kConstructors,
                                           content::getInterface, nullptr, nullptr};
}  // namespace doc
