#pragma once
// One adaptor per exported interface; each forwards to the object it serves.
#include "Adapter1.h"
#include "AgentManager1.h"
#include "BlueAlsaManager1.h"
#include "BlueAlsaPCM1.h"
#include "BtCommon.h"
#include "Device1.h"
#include "MediaTransport1.h"
#include "ObjectManager.h"

#include <QDBusAbstractAdaptor>
#include <QDBusUnixFileDescriptor>

class ObjectManagerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.freedesktop.DBus.ObjectManager\">\n"
"    <method name=\"GetManagedObjects\">\n"
"      <arg direction=\"out\" type=\"a{oa{sa{sv}}}\" name=\"objects\"/>\n"
"      <annotation value=\"DBusManagerStruct\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
"    </method>\n"
"    <signal name=\"InterfacesAdded\">\n"
"      <arg type=\"o\" name=\"object\"/>\n"
"      <arg type=\"a{sa{sv}}\" name=\"interfaces\"/>\n"
"      <annotation value=\"QVariantMapMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"    </signal>\n"
"    <signal name=\"InterfacesRemoved\">\n"
"      <arg type=\"o\" name=\"object\"/>\n"
"      <arg type=\"as\" name=\"interfaces\"/>\n"
"    </signal>\n"
"  </interface>\n"
        "")
public:
    explicit ObjectManagerAdaptor(ObjectManager *parent);
    ObjectManager *parent() const { return static_cast<ObjectManager *>(QObject::parent()); }

public slots:
    DBusManagerStruct GetManagedObjects();

signals:
    void InterfacesAdded(const QDBusObjectPath &object, const QVariantMapMap &interfaces);
    void InterfacesRemoved(const QDBusObjectPath &object, const QStringList &interfaces);
};

class BluedroidManager1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.bluetooth.BluedroidManager1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.bluetooth.BluedroidManager1\">\n"
"    <property access=\"readwrite\" type=\"b\" name=\"LimitedInquiry\"/>\n"
"    <method name=\"On\"/>\n"
"    <method name=\"Off\"/>\n"
"  </interface>\n"
        "")
    Q_PROPERTY(bool LimitedInquiry READ limitedInquiry WRITE setLimitedInquiry)
public:
    explicit BluedroidManager1Adaptor(ObjectManager *parent);
    ObjectManager *parent() const { return static_cast<ObjectManager *>(QObject::parent()); }
    bool limitedInquiry() const;
    void setLimitedInquiry(bool value);

public slots:
    void On();
    void Off();
};

class Adapter1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Adapter1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluez.Adapter1\">\n"
"    <method name=\"StartDiscovery\"/>\n"
"    <method name=\"SetDiscoveryFilter\">\n"
"      <arg direction=\"in\" type=\"a{sv}\" name=\"properties\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In0\"/>\n"
"    </method>\n"
"    <method name=\"StopDiscovery\"/>\n"
"    <method name=\"RemoveDevice\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"device\"/>\n"
"    </method>\n"
"    <method name=\"GetDiscoveryFilters\">\n"
"      <arg direction=\"out\" type=\"as\" name=\"filters\"/>\n"
"    </method>\n"
"    <property access=\"read\" type=\"s\" name=\"Address\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"AddressType\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Name\"/>\n"
"    <property access=\"readwrite\" type=\"s\" name=\"Alias\"/>\n"
"    <property access=\"read\" type=\"u\" name=\"Class\">\n"
"      <annotation value=\"adapterClass\" name=\"org.qtproject.QtDBus.PropertyGetter\"/>\n"
"    </property>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"Powered\"/>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"Discoverable\"/>\n"
"    <property access=\"readwrite\" type=\"u\" name=\"DiscoverableTimeout\"/>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"Pairable\"/>\n"
"    <property access=\"readwrite\" type=\"u\" name=\"PairableTimeout\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"Discovering\"/>\n"
"    <property access=\"read\" type=\"as\" name=\"UUIDs\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Modalias\"/>\n"
"  </interface>\n"
        "")
    Q_PROPERTY(QString Address READ address)
    Q_PROPERTY(QString AddressType READ addressType)
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(QString Alias READ alias WRITE setAlias)
    Q_PROPERTY(uint Class READ adapterClass)
    Q_PROPERTY(bool Powered READ powered WRITE setPowered)
    Q_PROPERTY(bool Discoverable READ discoverable WRITE setDiscoverable)
    Q_PROPERTY(uint DiscoverableTimeout READ discoverableTimeout WRITE setDiscoverableTimeout)
    Q_PROPERTY(bool Pairable READ pairable WRITE setPairable)
    Q_PROPERTY(uint PairableTimeout READ pairableTimeout WRITE setPairableTimeout)
    Q_PROPERTY(bool Discovering READ discovering)
    Q_PROPERTY(QStringList UUIDs READ uUIDs)
    Q_PROPERTY(QString Modalias READ modalias)
public:
    explicit Adapter1Adaptor(Adapter1 *parent);
    Adapter1 *parent() const { return static_cast<Adapter1 *>(QObject::parent()); }

    QString address() const { return parent()->address(); }
    QString addressType() const { return parent()->addressType(); }
    QString name() const { return parent()->name(); }
    QString alias() const { return parent()->alias(); }
    void setAlias(const QString &value) { parent()->setAlias(value); }
    uint adapterClass() const { return parent()->adapterClass(); }
    bool powered() const { return parent()->powered(); }
    void setPowered(bool value) { parent()->setPowered(value); }
    bool discoverable() const { return parent()->discoverable(); }
    void setDiscoverable(bool value) { parent()->setDiscoverable(value); }
    uint discoverableTimeout() const { return parent()->discoverableTimeout(); }
    void setDiscoverableTimeout(uint value) { parent()->setDiscoverableTimeout(value); }
    bool pairable() const { return parent()->pairable(); }
    void setPairable(bool value) { parent()->setPairable(value); }
    uint pairableTimeout() const { return parent()->pairableTimeout(); }
    void setPairableTimeout(uint value) { parent()->setPairableTimeout(value); }
    bool discovering() const { return parent()->discovering(); }
    QStringList uUIDs() const { return parent()->uUIDs(); }
    QString modalias() const { return parent()->modalias(); }

public slots:
    void StartDiscovery() { parent()->StartDiscovery(); }
    void SetDiscoveryFilter(const QVariantMap &properties) { parent()->SetDiscoveryFilter(properties); }
    void StopDiscovery() { parent()->StopDiscovery(); }
    void RemoveDevice(const QDBusObjectPath &device) { parent()->RemoveDevice(device); }
    QStringList GetDiscoveryFilters() { return parent()->GetDiscoveryFilters(); }
};

class Media1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Media1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluez.Media1\">\n"
"    <method name=\"RegisterEndpoint\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"endpoint\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"      <arg direction=\"in\" type=\"a{sv}\" name=\"properties\"/>\n"
"    </method>\n"
"    <method name=\"UnregisterEndpoint\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"endpoint\"/>\n"
"    </method>\n"
"    <method name=\"RegisterPlayer\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"player\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"      <arg direction=\"in\" type=\"a{sv}\" name=\"properties\"/>\n"
"    </method>\n"
"    <method name=\"UnregisterPlayer\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"player\"/>\n"
"    </method>\n"
"    <method name=\"RegisterApplication\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"root\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"      <arg direction=\"in\" type=\"a{sv}\" name=\"options\"/>\n"
"    </method>\n"
"    <method name=\"UnregisterApplication\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"root\"/>\n"
"    </method>\n"
"  </interface>\n"
        "")
public:
    explicit Media1Adaptor(Adapter1 *parent);
    Adapter1 *parent() const { return static_cast<Adapter1 *>(QObject::parent()); }

public slots:
    void RegisterEndpoint(const QDBusObjectPath &endpoint, const QVariantMap &properties)
    {
        parent()->RegisterEndpoint(endpoint, properties);
    }
    void UnregisterEndpoint(const QDBusObjectPath &endpoint) { parent()->UnregisterEndpoint(endpoint); }
    void RegisterPlayer(const QDBusObjectPath &player, const QVariantMap &properties)
    {
        parent()->RegisterPlayer(player, properties);
    }
    void UnregisterPlayer(const QDBusObjectPath &player) { parent()->UnregisterPlayer(player); }
    void RegisterApplication(const QDBusObjectPath &root, const QVariantMap &options)
    {
        parent()->RegisterApplication(root, options);
    }
    void UnregisterApplication(const QDBusObjectPath &root) { parent()->UnregisterApplication(root); }
};

class AgentManager1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.AgentManager1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluez.AgentManager1\">\n"
"    <method name=\"RegisterAgent\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"agent\"/>\n"
"      <arg direction=\"in\" type=\"s\" name=\"capability\"/>\n"
"    </method>\n"
"    <method name=\"UnregisterAgent\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"agent\"/>\n"
"    </method>\n"
"    <method name=\"RequestDefaultAgent\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"agent\"/>\n"
"    </method>\n"
"  </interface>\n"
        "")
public:
    explicit AgentManager1Adaptor(AgentManager1 *parent);
    AgentManager1 *parent() const { return static_cast<AgentManager1 *>(QObject::parent()); }

public slots:
    void RegisterAgent(const QDBusObjectPath &agent, const QString &capability)
    {
        parent()->RegisterAgent(agent, capability);
    }
    void UnregisterAgent(const QDBusObjectPath &agent) { parent()->UnregisterAgent(agent); }
    void RequestDefaultAgent(const QDBusObjectPath &agent) { parent()->RequestDefaultAgent(agent); }
};

class BroadcastAgentManager1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.bluetooth.BroadcastAgentManager1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.bluetooth.BroadcastAgentManager1\">\n"
"    <method name=\"RegisterAgent\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"agent\"/>\n"
"      <arg direction=\"in\" type=\"s\" name=\"capability\"/>\n"
"    </method>\n"
"    <method name=\"UnregisterAgent\">\n"
"      <arg direction=\"in\" type=\"o\" name=\"agent\"/>\n"
"    </method>\n"
"    <signal name=\"DisplayPinCode\">\n"
"      <arg direction=\"out\" type=\"o\" name=\"device\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"pincode\"/>\n"
"    </signal>\n"
"    <signal name=\"RequestConfirmation\">\n"
"      <arg direction=\"out\" type=\"o\" name=\"device\"/>\n"
"      <arg direction=\"out\" type=\"u\" name=\"passkey\"/>\n"
"    </signal>\n"
"  </interface>\n"
        "")
public:
    explicit BroadcastAgentManager1Adaptor(AgentManager1 *parent);
    AgentManager1 *parent() const { return static_cast<AgentManager1 *>(QObject::parent()); }

public slots:
    void RegisterAgent(const QDBusObjectPath &agent, const QString &capability)
    {
        parent()->RegisterAgent(agent, capability);
    }
    void UnregisterAgent(const QDBusObjectPath &agent) { parent()->UnregisterAgent(agent); }

signals:
    void DisplayPinCode(const QDBusObjectPath &device, const QString &pincode);
    void RequestConfirmation(const QDBusObjectPath &device, uint passkey);
};

class BlueAlsaManager1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluealsa.Manager1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluealsa.Manager1\">\n"
"    <method name=\"GetPCMs\">\n"
"      <arg direction=\"out\" type=\"a{oa{sv}}\" name=\"PCMs\"/>\n"
"      <annotation value=\"QDBusObjectVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
"    </method>\n"
"    <signal name=\"PCMAdded\">\n"
"      <arg type=\"o\" name=\"path\"/>\n"
"      <arg type=\"a{sv}\" name=\"props\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"    </signal>\n"
"    <signal name=\"PCMRemoved\">\n"
"      <arg type=\"o\" name=\"path\"/>\n"
"    </signal>\n"
"  </interface>\n"
        "")
public:
    explicit BlueAlsaManager1Adaptor(BlueAlsaManager1 *parent);
    BlueAlsaManager1 *parent() const { return static_cast<BlueAlsaManager1 *>(QObject::parent()); }

public slots:
    QDBusObjectVariantMap GetPCMs() { return parent()->GetPCMs(); }

signals:
    void PCMAdded(const QDBusObjectPath &path, const QVariantMap &props);
    void PCMRemoved(const QDBusObjectPath &path);
};

class Device1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.Device1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluez.Device1\">\n"
"    <method name=\"Disconnect\"/>\n"
"    <method name=\"Connect\"/>\n"
"    <method name=\"ConnectProfile\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"UUID\"/>\n"
"    </method>\n"
"    <method name=\"DisconnectProfile\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"UUID\"/>\n"
"    </method>\n"
"    <method name=\"Pair\"/>\n"
"    <method name=\"CancelPairing\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Address\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Name\"/>\n"
"    <property access=\"readwrite\" type=\"s\" name=\"Alias\"/>\n"
"    <property access=\"read\" type=\"u\" name=\"Class\">\n"
"      <annotation value=\"deviceClass\" name=\"org.qtproject.QtDBus.PropertyGetter\"/>\n"
"    </property>\n"
"    <property access=\"read\" type=\"q\" name=\"Appearance\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Icon\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"Paired\"/>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"Trusted\"/>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"Blocked\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"LegacyPairing\"/>\n"
"    <property access=\"read\" type=\"n\" name=\"RSSI\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"Connected\"/>\n"
"    <property access=\"read\" type=\"as\" name=\"UUIDs\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Modalias\"/>\n"
"    <property access=\"read\" type=\"o\" name=\"Adapter\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"ServicesResolved\"/>\n"
"  </interface>\n"
        "")
    Q_PROPERTY(QString Address READ address)
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(QString Alias READ alias WRITE setAlias)
    Q_PROPERTY(uint Class READ deviceClass)
    Q_PROPERTY(quint16 Appearance READ appearance)
    Q_PROPERTY(QString Icon READ icon)
    Q_PROPERTY(bool Paired READ paired)
    Q_PROPERTY(bool Trusted READ trusted WRITE setTrusted)
    Q_PROPERTY(bool Blocked READ blocked WRITE setBlocked)
    Q_PROPERTY(bool LegacyPairing READ legacyPairing)
    Q_PROPERTY(qint16 RSSI READ rSSI)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(QStringList UUIDs READ uUIDs)
    Q_PROPERTY(QString Modalias READ modalias)
    Q_PROPERTY(QDBusObjectPath Adapter READ adapter)
    Q_PROPERTY(bool ServicesResolved READ servicesResolved)
public:
    explicit Device1Adaptor(Device1 *parent);
    Device1 *parent() const { return static_cast<Device1 *>(QObject::parent()); }

    QString address() const { return parent()->address(); }
    QString name() const { return parent()->name(); }
    QString alias() const { return parent()->alias(); }
    void setAlias(const QString &value) { parent()->setAlias(value); }
    uint deviceClass() const { return parent()->deviceClass(); }
    quint16 appearance() const { return parent()->appearance(); }
    QString icon() const { return parent()->icon(); }
    bool paired() const { return parent()->paired(); }
    bool trusted() const { return parent()->trusted(); }
    void setTrusted(bool value) { parent()->setTrusted(value); }
    bool blocked() const { return parent()->blocked(); }
    void setBlocked(bool value) { parent()->setBlocked(value); }
    bool legacyPairing() const { return parent()->legacyPairing(); }
    qint16 rSSI() const { return parent()->rSSI(); }
    bool connected() const { return parent()->connected(); }
    QStringList uUIDs() const { return parent()->uUIDs(); }
    QString modalias() const { return parent()->modalias(); }
    QDBusObjectPath adapter() const { return parent()->adapter(); }
    bool servicesResolved() const { return parent()->servicesResolved(); }

public slots:
    void Disconnect() { parent()->Disconnect(); }
    void Connect() { parent()->Connect(); }
    void ConnectProfile(const QString &UUID) { parent()->ConnectProfile(UUID); }
    void DisconnectProfile(const QString &UUID) { parent()->DisconnectProfile(UUID); }
    void Pair() { parent()->Pair(); }
    void CancelPairing() { parent()->CancelPairing(); }
};

class MediaTransport1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.MediaTransport1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluez.MediaTransport1\">\n"
"    <property access=\"read\" type=\"o\" name=\"Device\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"UUID\"/>\n"
"    <property access=\"read\" type=\"b\" name=\"Connected\"/>\n"
"    <property access=\"read\" type=\"ay\" name=\"Configuration\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"State\"/>\n"
"    <property access=\"read\" type=\"q\" name=\"Delay\"/>\n"
"    <property access=\"read\" type=\"q\" name=\"Volume\"/>\n"
"  </interface>\n"
        "")
    Q_PROPERTY(QDBusObjectPath Device READ device)
    Q_PROPERTY(QString UUID READ uUID)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(QByteArray Configuration READ configuration)
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(quint16 Delay READ delay)
    Q_PROPERTY(quint16 Volume READ volume)
public:
    explicit MediaTransport1Adaptor(MediaTransport1 *parent);
    MediaTransport1 *parent() const { return static_cast<MediaTransport1 *>(QObject::parent()); }

    QDBusObjectPath device() const { return parent()->device(); }
    QString uUID() const { return parent()->uUID(); }
    bool connected() const { return parent()->connected(); }
    QByteArray configuration() const { return parent()->configuration(); }
    QString state() const { return parent()->state(); }
    quint16 delay() const { return parent()->delay(); }
    quint16 volume() const { return parent()->volume(); }
};

class BlueAlsaPCM1Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluealsa.PCM1")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"org.bluealsa.PCM1\">\n"
"    <method name=\"Open\">\n"
"      <arg direction=\"out\" type=\"h\" name=\"fd\"/>\n"
"      <arg direction=\"out\" type=\"h\" name=\"fd\"/>\n"
"    </method>\n"
"    <method name=\"GetCodecs\">\n"
"      <arg direction=\"out\" type=\"a{sa{sv}}\" name=\"codecs\"/>\n"
"      <annotation value=\"QVariantMapMap\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
"    </method>\n"
"    <method name=\"SelectCodec\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"codec\"/>\n"
"      <arg direction=\"in\" type=\"a{sv}\" name=\"props\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
"    </method>\n"
"    <property access=\"read\" type=\"o\" name=\"Device\"/>\n"
"    <property access=\"read\" type=\"u\" name=\"Sequence\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Transport\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Mode\"/>\n"
"    <property access=\"read\" type=\"q\" name=\"Format\"/>\n"
"    <property access=\"read\" type=\"y\" name=\"Channels\"/>\n"
"    <property access=\"read\" type=\"u\" name=\"Sampling\"/>\n"
"    <property access=\"read\" type=\"s\" name=\"Codec\"/>\n"
"    <property access=\"read\" type=\"q\" name=\"Delay\"/>\n"
"    <property access=\"readwrite\" type=\"b\" name=\"SoftVolume\"/>\n"
"    <property access=\"readwrite\" type=\"q\" name=\"Volume\"/>\n"
"  </interface>\n"
        "")
    Q_PROPERTY(QDBusObjectPath Device READ device)
    Q_PROPERTY(uint Sequence READ sequence)
    Q_PROPERTY(QString Transport READ transport)
    Q_PROPERTY(QString Mode READ mode)
    Q_PROPERTY(quint16 Format READ format)
    Q_PROPERTY(quint8 Channels READ channels)
    Q_PROPERTY(uint Sampling READ sampling)
    Q_PROPERTY(QString Codec READ codec)
    Q_PROPERTY(quint16 Delay READ delay)
    Q_PROPERTY(bool SoftVolume READ softVolume WRITE setSoftVolume)
    Q_PROPERTY(quint16 Volume READ volume WRITE setVolume)
public:
    explicit BlueAlsaPCM1Adaptor(BlueAlsaPCM1 *parent);
    BlueAlsaPCM1 *parent() const { return static_cast<BlueAlsaPCM1 *>(QObject::parent()); }

    QDBusObjectPath device() const { return parent()->devicePath(); }
    uint sequence() const { return parent()->sequence(); }
    QString transport() const { return parent()->transport(); }
    QString mode() const { return parent()->mode(); }
    quint16 format() const { return parent()->format(); }
    quint8 channels() const { return parent()->channels(); }
    uint sampling() const { return parent()->sampling(); }
    QString codec() const { return parent()->codec(); }
    quint16 delay() const { return parent()->delay(); }
    bool softVolume() const { return parent()->softVolume(); }
    void setSoftVolume(bool value) { parent()->setSoftVolume(value); }
    quint16 volume() const { return parent()->volume(); }
    void setVolume(quint16 value) { parent()->setVolume(value); }

public slots:
    QDBusUnixFileDescriptor Open(QDBusUnixFileDescriptor &fd) { return parent()->Open(fd); }
    QVariantMapMap GetCodecs() { return parent()->GetCodecs(); }
    void SelectCodec(const QString &codec, const QVariantMap &props) { parent()->SelectCodec(codec, props); }
};
