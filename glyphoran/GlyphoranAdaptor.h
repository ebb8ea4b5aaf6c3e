#pragma once
// D-Bus face of GlyphoranService: interface "com.pelu.tezmon.Glyphoran".
#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantMap>

class GlyphoranAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.tezmon.Glyphoran")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.tezmon.Glyphoran\">\n"
"    <method name=\"start\"/>\n"
"    <method name=\"shutdown\"/>\n"
"    <method name=\"busy\">\n"
"      <arg direction=\"out\" type=\"b\" name=\"busy\"/>\n"
"    </method>\n"
"    <signal name=\"ready\"/>\n"
"    <method name=\"pathsForFont\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"name\"/>\n"
"      <arg direction=\"out\" type=\"as\" name=\"paths\"/>\n"
"    </method>\n"
"    <method name=\"downloadableFontFamilies\">\n"
"      <arg direction=\"out\" type=\"as\" name=\"fonts\"/>\n"
"    </method>\n"
"    <method name=\"fonts\">\n"
"      <arg direction=\"out\" type=\"a{sv}\" name=\"fontNameToPath\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
"    </method>\n"
"    <method name=\"hasWritingSystem\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"fontFamilyName\"/>\n"
"      <arg direction=\"in\" type=\"i\" name=\"writingSystem\"/>\n"
"      <arg direction=\"out\" type=\"b\" name=\"value\"/>\n"
"    </method>\n"
"    <method name=\"bestFontForLanguage\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"languageIso639\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"font\"/>\n"
"    </method>\n"
"    <method name=\"findFont\">\n"
"      <arg direction=\"in\" type=\"i\" name=\"writingSystem\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"font\"/>\n"
"    </method>\n"
"  </interface>\n"
        "")
public:
    explicit GlyphoranAdaptor(QObject *parent);

signals:
    void ready();

public slots:
    QString bestFontForLanguage(const QString &languageIso639);
    bool busy();
    QStringList downloadableFontFamilies();
    QString findFont(int writingSystem);
    QVariantMap fonts();
    bool hasWritingSystem(const QString &fontFamilyName, int writingSystem);
    QStringList pathsForFont(const QString &name);
    void shutdown();
    void start();
};
