#include "tezmon/Content.h"

Content::~Content() = default;
Volume::~Volume() = default;
Shortcover::~Shortcover() = default;

QString Volume::getFileUrl() const
{
    const QString id = getId();
    if (id.startsWith(QLatin1String("file://")))
        return id;
    return QStringLiteral("file://") + id;
}

namespace {
// The records travel through queued connections and the meta-object system by name.
[[maybe_unused]] const int kVolumeType = qRegisterMetaType<Volume>("Volume");
[[maybe_unused]] const int kShortcoverType = qRegisterMetaType<Shortcover>("Shortcover");
} // namespace
