// Small operations on content fields that other subsystems share.
#include <cstring>

#include "content/content.h"

namespace doc::content {

QeDomNode* contentOfField(Context* c, const QeDomNode* field) {
  QeDomNode* parent = field ? services(c)->dom->parent(c, field) : nullptr;
  if (!parent) return nullptr;
  const bool inArea = services(c)->dom->nodeType(c, parent) == QE_DOM_ELEMENT_NODE &&
                      std::strcmp(services(c)->dom->nodeName(c, parent), "activeArea") == 0;
  return inArea ? services(c)->dom->parent(c, parent) : parent;
}

void eraseEntry(Context* c, HeldEntry* entries, uint32_t* count, uint32_t index) {
  if (!entries || !count || index >= *count) return;
  drop(c, entries[index].held);
  std::memmove(entries + index, entries + index + 1, sizeof(HeldEntry) * (*count - index - 1));
  --*count;
}

}  // namespace doc::content
