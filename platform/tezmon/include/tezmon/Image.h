#pragma once
#include <QString>

namespace Image {

// An image-cache id for a content id: letters, digits, '-' and '_' kept, every other
// character '_', so that the id is a safe file name.
QString cleanId(const QString &id);

} // namespace Image
