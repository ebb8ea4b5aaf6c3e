#pragma once
#include <QObject>
#include <QVariant>

namespace QObjectUtil {

// Depth first over obj and its descendants: the first that is also a T (a class outside
// QObject's hierarchy), or null.
template <typename T>
T findNonQObjectChild(QObject *obj)
{
    if (obj == nullptr)
        return nullptr;
    if (T found = dynamic_cast<T>(obj))
        return found;
    for (QObject *child : obj->children()) {
        if (T found = findNonQObjectChild<T>(child))
            return found;
    }
    return nullptr;
}

// True when obj or one of its ancestors has the dynamic property name equal to value.
inline bool ancestralPropertyCheck(const QObject *obj, const char *name, const QVariant &value)
{
    for (const QObject *o = obj; o != nullptr; o = o->parent()) {
        if (o->property(name) == value)
            return true;
    }
    return false;
}

} // namespace QObjectUtil
