#pragma once
// The parser: metadata, table of contents, first-page size and cover of a PDF file.
#include "DBusTypes.h"

#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"
#include "pdfsdk/pdfsdk.h"

#include <QDBusAbstractAdaptor>
#include <QMap>
#include <QObject>

#include <functional>

class FoxitParserService : public QObject, public SyslogMixin
{
    Q_OBJECT
public:
    // Bookmarks nested deeper than this are not visited.
    static constexpr int kMaxOutlineDepth = 32;
    // Bookmarks visited at most in one walk, so that shared or cyclic items end.
    static constexpr int kMaxOutlineVisits = 100000;
    using OutlineCallback = std::function<void(const pdfsdk::Destination &, const pdfsdk::Bookmark &, int depth)>;

    explicit FoxitParserService(QObject *parent = nullptr, int idleIntervalMs = kServiceIdleIntervalMs);

    static QString getId(const QString &path);
    static QString getId(const QString &path, int page, int position);
    static void parseTableOfContentsEntry(const OutlineCallback &callback, const pdfsdk::PDFDoc &doc,
                                          pdfsdk::Bookmark bookmark, int depth);
    static QMap<int, QString> getChaptersTitleMap(const pdfsdk::PDFDoc &doc);

public slots:
    QVariantMap parseBookMetadata(const QString &localPath);
    QList<QVariantMap> parseTableOfContents(const QString &localPath);
    bool parseCoverSize(const QString &localPath, int &width, int &height);
    QString parseCover(const QString &localPath, int width, int height);

private:
    ServiceKiller m_killer;
};

class FoxitParserAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.foxit.Parser")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.foxit.Parser\">\n"
"    <method name=\"parseBookMetadata\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"localPath\"/>\n"
"      <annotation value=\"QVariantMap\" name=\"com.trolltech.QtDBus.QtTypeName.Out0\"/>\n"
"      <arg direction=\"out\" type=\"a{sv}\" name=\"volume\"/>\n"
"    </method>\n"
"    <method name=\"parseTableOfContents\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"localPath\"/>\n"
"      <annotation value=\"QList&lt;QVariantMap&gt;\" name=\"com.trolltech.QtDBus.QtTypeName.Out0\"/>\n"
"      <arg direction=\"out\" type=\"a{sv}\" name=\"volume\"/>\n"
"    </method>\n"
"    <method name=\"parseCoverSize\">\n"
"      <annotation value=\"QVariant\" name=\"com.trolltech.QtDBus.QtTypeName.Out0\"/>\n"
"      <arg direction=\"in\" type=\"s\" name=\"localPath\"/>\n"
"      <arg direction=\"out\" type=\"b\" name=\"success\"/>\n"
"      <arg direction=\"out\" type=\"i\" name=\"width\"/>\n"
"      <arg direction=\"out\" type=\"i\" name=\"height\"/>\n"
"    </method>\n"
"    <method name=\"parseCover\">\n"
"      <arg direction=\"in\" type=\"s\" name=\"localPath\"/>\n"
"      <arg direction=\"in\" type=\"i\" name=\"width\"/>\n"
"      <arg direction=\"in\" type=\"i\" name=\"height\"/>\n"
"      <arg direction=\"out\" type=\"s\" name=\"imageID\"/>\n"
"    </method>\n"
"  </interface>\n"
        "")
public:
    explicit FoxitParserAdaptor(QObject *parent);

public slots:
    QVariantMap parseBookMetadata(const QString &localPath);
    QList<QVariantMap> parseTableOfContents(const QString &localPath);
    bool parseCoverSize(const QString &localPath, int &width, int &height);
    QString parseCover(const QString &localPath, int width, int height);
};
