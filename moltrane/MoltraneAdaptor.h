#pragma once
// D-Bus face of MoltraneService: interface "com.pelu.tezmon.Moltrane".
#include <QDBusAbstractAdaptor>
#include <QList>
#include <QStringList>

class MoltraneAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.tezmon.Moltrane")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.tezmon.Moltrane\">\n"
"    <method name=\"codecForBytes\">\n"
"      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"codec\"/>\n"
"    </method>\n"
"    <method name=\"languageForUTF8Bytes\">\n"
"      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
"      <arg direction=\"out\" type=\"as\" name=\"languages\"/>\n"
"    </method>\n"
"    <method name=\"languageForString\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"s\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"language\"/>\n"
"    </method>\n"
"    <method name=\"writingSystemsForUTF8Bytes\">\n"
"      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
"      <arg direction=\"out\" type=\"ai\" name=\"writingSystems\"/>\n"
"      <annotation value=\"QList&lt;int&gt;\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
"    </method>\n"
"  </interface>\n"
        "")
public:
    explicit MoltraneAdaptor(QObject *parent);

public slots:
    QString codecForBytes(const QByteArray &bytes);
    QStringList languageForUTF8Bytes(const QByteArray &bytes);
    QString languageForString(const QString &s);
    QList<int> writingSystemsForUTF8Bytes(const QByteArray &bytes);
};
