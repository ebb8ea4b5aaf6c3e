#include "BtCommon.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaProperty>
#include <QMutex>

#include <cstring>

Q_LOGGING_CATEGORY(btserviceCategory, "btservice", QtWarningMsg)

const QLoggingCategory &btservice()
{
    return btserviceCategory();
}

namespace btbus {
namespace {
QMutex gMutex;
QString gName;
bool gSet = false;
} // namespace

void setConnection(const QDBusConnection &connection)
{
    QMutexLocker lock(&gMutex);
    gName = connection.name();
    gSet = true;
}

QDBusConnection connection()
{
    QMutexLocker lock(&gMutex);
    return gSet ? QDBusConnection(gName) : QDBusConnection::systemBus();
}
} // namespace btbus

void registerBtTypes()
{
    qRegisterMetaType<QVariantMap>("QVariantMap");
    qDBusRegisterMetaType<QVariantMap>();
    qRegisterMetaType<QVariantMapList>("QVariantMapList");
    qDBusRegisterMetaType<QVariantMapList>();
    qRegisterMetaType<QVariantMapMap>("QVariantMapMap");
    qDBusRegisterMetaType<QVariantMapMap>();
    qRegisterMetaType<DBusManagerStruct>("DBusManagerStruct");
    qDBusRegisterMetaType<DBusManagerStruct>();
    qRegisterMetaType<QDBusObjectVariantMap>("QDBusObjectVariantMap");
    qDBusRegisterMetaType<QDBusObjectVariantMap>();
}

void emitChanged(const QString &path, const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, btnames::kProperties, QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    btbus::connection().send(signal);
}

void emitChanged(const QString &path, const QString &interface, const QString &name, const QVariant &value)
{
    QVariantMap changed;
    changed.insert(name, value);
    emitChanged(path, interface, changed);
}

QVariantMap propertySnapshot(const QObject *object)
{
    QVariantMap snapshot;
    if (!object)
        return snapshot;
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        snapshot.insert(QString::fromLatin1(property.name()), property.read(object));
    }
    return snapshot;
}

bool isWellFormedAddress(const QString &address)
{
    if (address.size() != 17)
        return false;
    for (int i = 0; i < 17; ++i) {
        const QChar c = address.at(i);
        if (i % 3 == 2) {
            if (c != QLatin1Char(':'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

QString recordText(const char *field, size_t size)
{
    return QString::fromLatin1(field, int(strnlen(field, size)));
}
