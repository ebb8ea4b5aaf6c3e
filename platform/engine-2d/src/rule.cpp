// The rule base (5031): every rule class of a grammar starts with it. It keeps the rule's name as its own
// copy: the descriptor it is made with may live in the caller's frame only.
#include "common.h"

namespace twod {
namespace {

Qe2DRule* rule(void* object) { return static_cast<Qe2DRule*>(object); }

void destroy(Context* context, void* object) {
  freeText(context, rule(object)->name);
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t construct(Context* context, void* object) { return constructBase(context, object, QE_UserObjectBase) ? 1 : 0; }

int32_t copy(Context* context, void* object, const void* source) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  if (copyText(context, rule(object)->name, static_cast<const Qe2DRule*>(source)->name)) return 1;
  destroy(context, object);
  return 0;
}

int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(Qe2DRuleParameters)) || !parameters) return 0;
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  const QeNameDescriptor* name = static_cast<const Qe2DRuleParameters*>(parameters)->name;
  const uint32_t length = name && name->characters && name->length > 0 ? static_cast<uint32_t>(name->length) : 0;
  if (appendText(context, rule(object)->name, length ? name->characters : nullptr, length)) return 1;
  destroy(context, object);
  return 0;
}

uint32_t size() { return sizeof(Qe2DRule); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kDescriptors[kRuleBaseIndex]};

}  // namespace

const QeClassRecord kRuleBaseClass = {size, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace twod
