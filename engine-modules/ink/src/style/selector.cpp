// Style selectors (QE_StyleSelectorMatcher 3172): one selector of a sheet with its 21 declarations.
#include "style.h"
#include "tables.h"

namespace ink::style {

namespace {
struct Element {
  const char* name;
  int32_t type;
};
const Element kElements[] = {{"stroke", kTypeStroke}, {"glyph", kTypeGlyph}, {"line", kTypeLine},
                             {"arc", kTypeArc},       {"point", kTypePoint}, {"ink", kTypeInk},
                             {"guide", kTypeGuide}};

struct SelectorMethods {
  QeMethodTableHeader header;
  int32_t (*setDeclarations)(Context*, Selector*, const QeStyleDeclaration* block);
  int32_t (*print)(Context*, const Selector*, void* formatter);
  int32_t (*printBlock)(Context*, const Selector*, void* formatter);
};

Selector* self(void* o) { return static_cast<Selector*>(o); }

void init(Selector* s, uint32_t kind, int32_t priority) {
  s->kind = kind;
  s->priority = priority;
  s->keyA = s->keyB = 0;
  s->classAtom = nullptr;
  freshBlock(s->declarations);
}

const char* internInto(Context* context, void* atoms, const char* name) {
  if (!atoms || !name) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return methodsOf<QeStringPoolMethods>(atoms)->intern(context, atoms, name, -1, nullptr);
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto n = static_cast<size_t>(size);
  if (n != sizeof(QeStyleTypeSelectorParameters) && n != sizeof(QeStyleClassSelectorParameters) &&
      n != sizeof(QeStyleTagSelectorParameters) && n != sizeof(QeStyleTypeClassSelectorParameters)) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const char* atom = nullptr;
  if (n == sizeof(QeStyleClassSelectorParameters)) {
    const auto* b = static_cast<const QeStyleClassSelectorParameters*>(parameters);
    if (!(atom = internInto(context, b->atomTable, b->className))) return 0;
  } else if (n == sizeof(QeStyleTypeClassSelectorParameters)) {
    const auto* b = static_cast<const QeStyleTypeClassSelectorParameters*>(parameters);
    if (!(atom = internInto(context, b->atomTable, b->className))) return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Selector* s = self(object);
  if (n == sizeof(QeStyleTypeSelectorParameters)) {
    const auto* b = static_cast<const QeStyleTypeSelectorParameters*>(parameters);
    init(s, kTypeSelector, b->priority);
    s->keyA = static_cast<uint32_t>(b->typeId);
  } else if (n == sizeof(QeStyleClassSelectorParameters)) {
    init(s, kClassSelector, static_cast<const QeStyleClassSelectorParameters*>(parameters)->priority);
    s->classAtom = atom;
  } else if (n == sizeof(QeStyleTagSelectorParameters)) {
    const auto* b = static_cast<const QeStyleTagSelectorParameters*>(parameters);
    init(s, kTagSelector, b->priority);
    s->keyA = static_cast<uint32_t>(static_cast<uint64_t>(b->tagId));
    s->keyB = static_cast<uint32_t>(static_cast<uint64_t>(b->tagId) >> 32);
  } else {
    const auto* b = static_cast<const QeStyleTypeClassSelectorParameters*>(parameters);
    init(s, kTypeClassSelector, b->priority);
    s->keyA = static_cast<uint32_t>(b->typeId);
    s->classAtom = atom;
  }
  return 1;
}

void destroy(Context* context, void* object) {
  freeBlock(context, self(object)->declarations);
  destroyBase(context, object, QE_UserObjectBase);
}

// The clone: own copies of every set text.
int32_t copyConstruct(Context* context, void* object, const void* source) {
  const auto* from = static_cast<const Selector*>(source);
  if (from->kind > kTypeClassSelector) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Selector* s = self(object);
  init(s, from->kind, from->priority);
  s->keyA = from->keyA;
  s->keyB = from->keyB;
  s->classAtom = from->classAtom;
  if (!copyDeclarations(context, s->declarations, from->declarations)) {
    destroy(context, object);
    return 0;
  }
  return 1;
}

int32_t setDeclarations(Context* context, Selector* s, const QeStyleDeclaration* block) {
  return copyDeclarations(context, s->declarations, block) ? 1 : 0;
}

int32_t printable(Context* context, void* object, void* formatter) {
  return printSelectorBlock(context, self(object), formatter);
}
const QePrintableImpl kPrintable = {printable};
const void* getInterface(Context*, int32_t id) { return id == QE_IPrintable ? &kPrintable : nullptr; }

uint32_t instanceSize() { return sizeof(Selector); }
const SelectorMethods kMethods = {{destroy, descriptorAt(kStyleSelectorIndex)}, setDeclarations, printSelector, printSelectorBlock};
const QeConstructorTable kConstructors = {nullptr, copyConstruct, construct, nullptr};

}  // namespace

const QeClassRecord kSelectorClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

const char* elementName(int32_t type) {
  for (const Element& e : kElements)
    if (e.type == type && type != kTypeGuide) return e.name;
  return nullptr;
}

int32_t elementType(const char* name, uint32_t length) {
  for (const Element& e : kElements)
    if (std::strlen(e.name) == length && std::memcmp(e.name, name, length) == 0) return e.type;
  return 0;
}

int32_t printSelector(Context* context, const Selector* s, void* formatter) {
  const QeOutputServices* out = services(context)->output;
  auto type = [&] {
    const char* name = elementName(typeOfSelector(s));
    return name ? out->print(context, formatter, "%s", name)
                : out->print(context, formatter, "%ld", static_cast<long>(typeOfSelector(s)));
  };
  switch (s->kind) {
    case kTypeSelector: return type();
    case kClassSelector: return out->print(context, formatter, ".%s", s->classAtom);
    case kTagSelector: return out->print(context, formatter, "#tag%lld", static_cast<long long>(tagOf(s)));
    default: return type() && out->print(context, formatter, ".%s", s->classAtom);
  }
}

int32_t printSelectorBlock(Context* context, const Selector* s, void* formatter) {
  const QeOutputServices* out = services(context)->output;
  int32_t ok = printSelector(context, s, formatter) && out->print(context, formatter, " {") &&
               out->indent(context, formatter);
  for (int i = 0; ok && i < kPropertyCount; ++i)
    if (s->declarations[i].text)
      ok = out->newLine(context, formatter) &&
           out->print(context, formatter, "%s : %s;", kProperties[i].name, s->declarations[i].text);
  return ok && out->outdent(context, formatter) && out->newLine(context, formatter) &&
         out->print(context, formatter, "}");
}

}  // namespace ink::style
