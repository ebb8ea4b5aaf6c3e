// Guides of a page's content: line sets stored as children of "content/guides". The attribute names,
// defaults and omissions are read back by the page model and the layout, so they are a file format.
#include <cfloat>
#include <cstring>

#include "content/content.h"
#include "module/tables.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

const char* const kPurposes[] = {nullptr, "baseline", "midline", "ascender", "descender", "staff"};

bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

QeDomNode* guideNamed(Context* c, QeDomNode* guides, const char* id) {
  for (QeDomNode* g = dom(c)->firstChild(c, guides); g; g = dom(c)->nextSibling(c, g)) {
    if (dom(c)->nodeType(c, g) != QE_DOM_ELEMENT_NODE) continue;
    QeDomNode* a = dom(c)->getAttributeNode(c, g, "id");
    if (a && sameText(dom(c)->nodeText(c, a), id)) return g;
  }
  return nullptr;
}

bool oneOf(int32_t v, int32_t a, int32_t b, int32_t d) { return v == a || v == b || v == d; }

// Positioning of a set: line 0 along the cross axis, line ends along the lines.
bool positioningValid(const QeGuideData& data, const QeGuidePositioning& p, bool horizontal) {
  const bool zero = horizontal ? oneOf(p.zeroIndexed, 0, 1, 2) : oneOf(p.zeroIndexed, 0, 3, 4);
  const bool begin = horizontal ? oneOf(p.lineBegin, 0, 3, 4) : oneOf(p.lineBegin, 0, 1, 2);
  const bool end = horizontal ? oneOf(p.lineEnd, 0, 3, 4) : oneOf(p.lineEnd, 0, 1, 2);
  if (!zero || !begin || !end) return false;
  if (p.lineBegin != 0 && data.beginBound == -FLT_MAX) return false;
  if (p.lineEnd != 0 && data.endBound == FLT_MAX) return false;
  return true;
}

bool writeGuide(Context* c, QeDomNode* e, const QeGuideData& data, const QeGuidePositioning* positioning,
                bool horizontal) {
  const char* origin = horizontal ? "y0" : "x0";
  const char* spacing = horizontal ? "dy" : "dx";
  const char* begin = horizontal ? "x1" : "y1";
  const char* end = horizontal ? "x2" : "y2";
  bool ok = dom(c)->setFloatAttribute(c, e, origin, data.origin);
  if (ok && (data.count != 1 || data.first != 0)) ok = dom(c)->setFloatAttribute(c, e, spacing, data.spacing);
  if (ok && data.count != 1) ok = dom(c)->setInt64Attribute(c, e, "count", data.count);
  if (ok && data.first != 0) ok = dom(c)->setInt64Attribute(c, e, "first", data.first);
  if (ok && data.beginBound != -FLT_MAX) ok = dom(c)->setFloatAttribute(c, e, begin, data.beginBound);
  if (ok && data.endBound != FLT_MAX) ok = dom(c)->setFloatAttribute(c, e, end, data.endBound);
  if (ok && positioning)
    ok = dom(c)->setInt64Attribute(c, e, "zeroIndexedPos", positioning->zeroIndexed) &&
         dom(c)->setInt64Attribute(c, e, "lineBegPos", positioning->lineBegin) &&
         dom(c)->setInt64Attribute(c, e, "lineEndPos", positioning->lineEnd);
  return ok;
}

// The checks of a new guide, before the tree is touched: 0 or the error code.
int32_t refusal(const QeGuideData& data, const QeGuidePositioning* positioning) {
  if (data.type != QE_HORIZONTAL_LINE_SET && data.type != QE_VERTICAL_LINE_SET) return QE_INVALID_ARGUMENT;
  const bool horizontal = data.type == QE_HORIZONTAL_LINE_SET;
  // A negative purpose has no stored form.
  if (data.purpose < 0 || data.purpose > QE_GUIDE_MUSIC_STAFF) return QE_INVALID_ARGUMENT;
  if (!horizontal && data.purpose != QE_GUIDE_PURPOSE_NONE) return QE_INVALID_ARGUMENT;
  if (positioning && !positioningValid(data, *positioning, horizontal)) return QE_INVALID_ARGUMENT;
  if (data.purpose == QE_GUIDE_MUSIC_STAFF && data.count != 5) return QE_INVALID_ARGUMENT;
  return 0;
}

}  // namespace

int32_t addGuideEx(Context* c, void* target, const char* id, const QeGuideData* data,
                   const QeGuidePositioning* positioning) {
  QeDomNode* content = target ? dom(c)->nodeOfObject(c, target) : nullptr;
  if (!content) return 0;
  if (!id || !data) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  void* history = pageHistory(c, content);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  auto fail = [&](int32_t code) {
    rollbackKeepingError(c, history);
    if (code) report(c, code);
    return 0;
  };
  QeDomNode* guides = dom(c)->getOrCreateChild(c, content, "guides", 1);
  if (!guides) return fail(0);
  if (guideNamed(c, guides, id)) return fail(QE_INVALID_STATE);
  if (const int32_t code = refusal(*data, positioning)) return fail(code);
  const bool horizontal = data->type == QE_HORIZONTAL_LINE_SET;
  void* tree = dom(c)->ownerTree(c, content);
  QeDomNode* e = dom(c)->createElement(c, tree, horizontal ? "horizontalLineSet" : "verticalLineSet");
  if (!e) return fail(0);
  bool ok = dom(c)->setTextAttribute(c, e, "id", id);
  if (ok && data->purpose != QE_GUIDE_PURPOSE_NONE)
    ok = dom(c)->setTextAttribute(c, e, "purpose", kPurposes[data->purpose]);
  ok = ok && writeGuide(c, e, *data, positioning, horizontal) && dom(c)->appendChild(c, guides, e);
  if (!ok) {
    dom(c)->freeNode(c, e);
    return fail(0);
  }
  return commitOrUndo(c, history) ? 1 : 0;
}

int32_t transformGuide(Context* c, void* target, const char* id, const QeInkTransform* t) {
  QeDomNode* content = target ? dom(c)->nodeOfObject(c, target) : nullptr;
  if (!content) return 0;
  if (!t) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  QeDomNode* guides = dom(c)->firstChildElement(c, content, "guides");
  QeDomNode* guide = guides && id ? guideNamed(c, guides, id) : nullptr;
  if (!guide) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  // Only translations and scalings keep a set of parallel lines what it is.
  if (t->b != 0.0f || t->d != 0.0f) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (t->a == 1.0f && t->c == 0.0f && t->e == 1.0f && t->f == 0.0f) return 1;
  const char* name = dom(c)->nodeName(c, guide);
  const bool horizontal = sameText(name, "horizontalLineSet");
  const bool vertical = sameText(name, "verticalLineSet");
  void* history = pageHistory(c, content);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  bool ok = true;
  if (horizontal || vertical) {
    const char* origin = horizontal ? "y0" : "x0";
    const char* spacing = horizontal ? "dy" : "dx";
    const double shift = horizontal ? t->f : t->c;
    const double scale = horizontal ? t->e : t->a;
    const double o = dom(c)->getDoubleAttribute(c, guide, origin, 0);
    const double s = dom(c)->getDoubleAttribute(c, guide, spacing, 0);
    const int64_t count = dom(c)->getInt64Attribute(c, guide, "count", 1);
    const int64_t first = dom(c)->getInt64Attribute(c, guide, "first", 0);
    clearError(c);
    ok = dom(c)->setFloatAttribute(c, guide, origin, static_cast<float>(shift + o * scale));
    if (ok && (count != 1 || first != 0)) ok = dom(c)->setFloatAttribute(c, guide, spacing, static_cast<float>(s * scale));
  }
  if (!ok) {
    rollbackKeepingError(c, history);
    return 0;
  }
  return commitOrUndo(c, history) ? 1 : 0;
}

void rollbackKeepingError(Context* c, void* history) {
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  services(c)->history->rollbackTransaction(c, history);
  services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
}

bool commitOrUndo(Context* c, void* history) {
  if (services(c)->history->commitTransaction(c, history, 0, 0)) return true;
  rollbackKeepingError(c, history);
  return false;
}

void* pageHistory(Context* c, QeDomNode* node) {
  // The tree's own history records into the page's.
  void* tree = dom(c)->ownerTree(c, node);
  void* own = tree ? services(c)->history->historyOf(c, tree) : nullptr;
  void* page = own ? services(c)->history->parentOf(c, own) : nullptr;
  return page ? page : own;
}


}  // namespace doc::content
