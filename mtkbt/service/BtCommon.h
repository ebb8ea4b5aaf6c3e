#pragma once
// Value types, the service's bus connection, property-change announcements and
// the intervals shared by the Bluetooth service's objects.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QVariantMap>

typedef QList<QVariantMap> QVariantMapList;
typedef QMap<QString, QVariantMap> QVariantMapMap;
typedef QMap<QDBusObjectPath, QVariantMapMap> DBusManagerStruct;
typedef QMap<QDBusObjectPath, QVariantMap> QDBusObjectVariantMap;

Q_DECLARE_METATYPE(QVariantMapList)
Q_DECLARE_METATYPE(QVariantMapMap)
Q_DECLARE_METATYPE(DBusManagerStruct)
Q_DECLARE_METATYPE(QDBusObjectVariantMap)

Q_DECLARE_LOGGING_CATEGORY(btserviceCategory)
// The "btservice" category: the stack daemon's output.
const QLoggingCategory &btservice();

namespace btnames {
inline const QString kServiceName = QStringLiteral("com.pelu.mtk.bluedroid");
inline const QString kAdapterPath = QStringLiteral("/org/bluez/hci0");
inline const QString kAgentManagerPath = QStringLiteral("/org/bluez");
inline const QString kBlueAlsaPath = QStringLiteral("/org/bluealsa");
inline const QString kBlueAlsaDevicesBase = QStringLiteral("/org/bluealsa/hci0");
inline const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString kBluedroidManager = QStringLiteral("com.pelu.bluetooth.BluedroidManager1");
inline const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
inline const QString kMedia = QStringLiteral("org.bluez.Media1");
inline const QString kAgentManager = QStringLiteral("org.bluez.AgentManager1");
inline const QString kBroadcastAgentManager = QStringLiteral("com.pelu.bluetooth.BroadcastAgentManager1");
inline const QString kBroadcastAgent = QStringLiteral("com.pelu.bluetooth.BroadcastAgent1");
inline const QString kAlsaManager = QStringLiteral("org.bluealsa.Manager1");
inline const QString kDevice = QStringLiteral("org.bluez.Device1");
inline const QString kTransport = QStringLiteral("org.bluez.MediaTransport1");
inline const QString kPcm = QStringLiteral("org.bluealsa.PCM1");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace btnames

// Intervals of the service; tests pass shorter ones.
struct BtTimings {
    int initPauseMs = 3000;      // after the stack client starts
    int scanIntervalMs = 7000;   // between inquiries while discovering
    int rssiIntervalMs = 10000;  // RSSI polls while connected and paired
    int connectTimeoutMs = 15000;
    int promptTimeoutMs = 60000; // bound on the wait for the agent's answer
};

namespace btbus {
// The one connection every object of the service talks on (the system bus in
// the program; tests hand their private bus).
void setConnection(const QDBusConnection &connection);
QDBusConnection connection();
} // namespace btbus

// Registers the composite value types with Qt and the D-Bus marshaller.
void registerBtTypes();

// One PropertiesChanged signal from path for interface.
void emitChanged(const QString &path, const QString &interface, const QVariantMap &changed);
void emitChanged(const QString &path, const QString &interface, const QString &name, const QVariant &value);

// The properties that the object's own class declares, read now.
QVariantMap propertySnapshot(const QObject *object);

// True for six two-digit hexadecimal bytes separated by ':'.
bool isWellFormedAddress(const QString &address);

// Address text of a fixed-size record field: read up to its NUL or the field's end.
QString recordText(const char *field, size_t size);
