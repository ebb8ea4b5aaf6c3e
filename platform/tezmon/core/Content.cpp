#include "tezmon/Content.h"

#include <QDataStream>

Content::~Content() = default;
Volume::~Volume() = default;
Shortcover::~Shortcover() = default;
Bookmark::~Bookmark() = default;

QByteArray Content::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << m_values << m_attributes;
    return bytes;
}

void Content::deserialize(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    QVariantMap values;
    QVariantMap attributes;
    in >> values >> attributes;
    if (in.status() == QDataStream::Ok) {
        m_values = values;
        m_attributes = attributes;
    }
}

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
[[maybe_unused]] const int kBookmarkType = qRegisterMetaType<Bookmark>("Bookmark");
[[maybe_unused]] const int kNavigationType = qRegisterMetaType<ReadingNavigationType>("ReadingNavigationType");
} // namespace
