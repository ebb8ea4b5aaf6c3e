#include "DBusTypes.h"

#include <QDBusMetaType>
#include <QMetaType>

void registerPdfHostTypes()
{
    qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
    qDBusRegisterMetaType<QList<QVariantMap>>();
}
