#include "tezmon/FoxitProxies.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>

namespace {
void registerTypes()
{
    static const bool done = [] {
        if (QMetaType::type("QList<QVariantMap>") == QMetaType::UnknownType)
            qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    (void)done;
}

QString objectPath() { return QStringLiteral("/"); }
} // namespace

FoxitReaderProxyFacade::FoxitReaderProxyFacade(QObject *parent)
    : QDBusAbstractInterface(QString::fromLatin1(kName), objectPath(), kName, QDBusConnection::sessionBus(), parent)
{
    registerTypes();
}
FoxitReaderProxyFacade::~FoxitReaderProxyFacade() = default;

FoxitSearchProxyFacade::FoxitSearchProxyFacade(QObject *parent)
    : QDBusAbstractInterface(QString::fromLatin1(kName), objectPath(), kName, QDBusConnection::sessionBus(), parent)
{
    registerTypes();
}
FoxitSearchProxyFacade::~FoxitSearchProxyFacade() = default;

FoxitThumbnailerProxyFacade::FoxitThumbnailerProxyFacade(QObject *parent)
    : QDBusAbstractInterface(QString::fromLatin1(kName), objectPath(), kName, QDBusConnection::sessionBus(), parent)
{
    registerTypes();
}
FoxitThumbnailerProxyFacade::~FoxitThumbnailerProxyFacade() = default;

FoxitParserProxyFacade::FoxitParserProxyFacade(QObject *parent)
    : QDBusAbstractInterface(QString::fromLatin1(kName), objectPath(), kName, QDBusConnection::sessionBus(), parent)
{
    registerTypes();
}
FoxitParserProxyFacade::~FoxitParserProxyFacade() = default;

namespace tezmon {

QVariantMap replyMap(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantMap out;
        value.value<QDBusArgument>() >> out;
        return out;
    }
    return value.toMap();
}

QList<QVariantMap> replyMapList(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QList<QVariantMap> out;
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::ArrayType)
            return out;
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariantMap map;
            argument >> map;
            out.append(map);
        }
        argument.endArray();
        return out;
    }
    if (value.userType() == qMetaTypeId<QList<QVariantMap>>())
        return value.value<QList<QVariantMap>>();
    QList<QVariantMap> out;
    if (value.canConvert<QVariantList>())
        for (const QVariant &item : value.toList())
            out.append(item.toMap());
    return out;
}

} // namespace tezmon
