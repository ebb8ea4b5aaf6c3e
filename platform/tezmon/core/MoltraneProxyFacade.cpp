#include "tezmon/MoltraneProxyFacade.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

namespace {

QDBusInterface &service()
{
    static QDBusInterface interface(QStringLiteral("com.pelu.tezmon.Moltrane"), QStringLiteral("/"),
                                    QStringLiteral("com.pelu.tezmon.Moltrane"), QDBusConnection::sessionBus());
    return interface;
}

} // namespace

MoltraneProxyFacade::MoltraneProxyFacade()
{
    static const int registered = qDBusRegisterMetaType<QList<int>>();
    Q_UNUSED(registered);
}

QString MoltraneProxyFacade::codecForBytes(const QByteArray &bytes)
{
    QDBusPendingReply<QString> reply =
        service().asyncCallWithArgumentList(QStringLiteral("codecForBytes"), {QVariant(bytes)});
    reply.waitForFinished();
    return reply.isValid() ? reply.value() : QString();
}

QList<int> MoltraneProxyFacade::writingSystemsForUTF8Bytes(const QByteArray &utf8)
{
    QDBusPendingReply<QList<int>> reply =
        service().asyncCallWithArgumentList(QStringLiteral("writingSystemsForUTF8Bytes"), {QVariant(utf8)});
    reply.waitForFinished();
    return reply.isValid() ? reply.value() : QList<int>();
}
