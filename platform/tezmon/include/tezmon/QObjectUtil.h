#pragma once
#include <QObject>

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

} // namespace QObjectUtil
