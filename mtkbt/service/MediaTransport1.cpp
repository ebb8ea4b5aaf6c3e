#include "MediaTransport1.h"

MediaTransport1::MediaTransport1(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
}

QDBusObjectPath MediaTransport1::device() const
{
    return QDBusObjectPath(m_path.left(m_path.lastIndexOf(QLatin1Char('/'))));
}
