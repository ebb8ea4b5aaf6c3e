#pragma once
// D-Bus face of the reader service: forwards each method by name and relays the signals.
#include "DBusTypes.h"

#include <QDBusAbstractAdaptor>
#include <QStringList>

class FoxitReaderAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.foxit.Reader")
    Q_CLASSINFO("D-Bus Introspection", ""
"<interface name=\"com.pelu.foxit.Reader\">\n"
"  <method name=\"load\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"unload\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"errorList\">\n"
"    <arg name=\"errorList\" type=\"as\" direction=\"out\"/>\n"
"  </method>\n"
"  <signal name=\"selectionChanged\">\n"
"  </signal>\n"
"  <signal name=\"navigateToURL\">\n"
"    <arg name=\"url\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"target\" type=\"s\" direction=\"out\"/>\n"
"  </signal>\n"
"  <signal name=\"repaint\">\n"
"    <arg name=\"xMin\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"yMin\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"xMax\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"yMax\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"naturalWidth\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"naturalHeight\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"surfaceWidth\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"surfaceHeight\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"currentPage\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"totalPages\" type=\"i\" direction=\"out\"/>\n"
"  </signal>\n"
"  <method name=\"updateEnvironmentMatrix\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"targetWidth\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"targetHeight\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"isLandscape\" type=\"b\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"updateDspTransform\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"dx\" type=\"d\" direction=\"in\"/>\n"
"    <arg name=\"dy\" type=\"d\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"naturalSize\">\n"
"    <arg name=\"size\" type=\"ai\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;int&gt;\"/>\n"
"  </method>\n"
"  <method name=\"setViewport\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"width\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"height\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"scheduleRepaint\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"xMin\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"yMin\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"xMax\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"yMax\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"mimeType\">\n"
"    <arg name=\"mimeType\" type=\"s\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"getMetadataValue\">\n"
"    <arg name=\"value\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"key\" type=\"s\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"currentPage\">\n"
"    <arg name=\"currentPage\" type=\"i\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"totalPages\">\n"
"    <arg name=\"totalPages\" type=\"i\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"previousPage\">\n"
"    <arg name=\"atBeginning\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"nextPage\">\n"
"    <arg name=\"atEnd\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"navigateToLocation\">\n"
"    <arg name=\"location\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"location\" type=\"s\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"navigateToPage\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"page\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"bookmarkForStartingPage\">\n"
"    <arg name=\"bookmark\" type=\"s\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"handleBookmarkAtPoint\">\n"
"    <arg name=\"handled\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"addMarkupAnnot\">\n"
"    <arg name=\"inkAnnotAdded\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"data\" type=\"aa{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </method>\n"
"  <method name=\"getPageAnnotations\">\n"
"    <arg name=\"page\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <signal name=\"pageAnnotations\">\n"
"    <arg name=\"annotations\" type=\"aa{sv}\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"    <arg name=\"page\" type=\"i\" direction=\"out\"/>\n"
"  </signal>\n"
"  <method name=\"setHighlightColor\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"color\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"addHighlights\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"bookmarks\" type=\"aa{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </method>\n"
"  <method name=\"removeHighlight\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"bookmark\" type=\"a{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QVariantMap\"/>\n"
"  </method>\n"
"  <method name=\"removeAllHighlights\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"highlightSearchResult\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"bookmark\" type=\"a{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QVariantMap\"/>\n"
"  </method>\n"
"  <method name=\"unhighlightSearchResult\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"hasSelection\">\n"
"    <arg name=\"yes\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"textFromSelection\">\n"
"    <arg name=\"bookmark\" type=\"a{sv}\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QVariantMap\"/>\n"
"  </method>\n"
"  <method name=\"selectBookmark\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"bookmark\" type=\"a{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QVariantMap\"/>\n"
"  </method>\n"
"  <method name=\"selectBetweenPoints\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"ax\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"ay\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"bx\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"by\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"expandToWordBoundaries\" type=\"b\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"selectWordAtPoint\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"    <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"expandToWordBoundaries\" type=\"b\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"updateSelection\">\n"
"    <arg name=\"result\" type=\"a{sv}\" direction=\"out\"/>\n"
"    <arg name=\"newX\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"newY\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"expandToWordBoundaries\" type=\"b\" direction=\"in\"/>\n"
"    <arg name=\"doNotExpandSingleWords\" type=\"b\" direction=\"in\"/>\n"
"    <arg name=\"isStart\" type=\"b\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QVariantMap\"/>\n"
"  </method>\n"
"  <method name=\"selectionIntersectsSpan\">\n"
"    <arg name=\"bookmarkId\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"bookmarks\" type=\"aa{sv}\" direction=\"in\"/>\n"
"    <arg name=\"className\" type=\"s\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </method>\n"
"  <method name=\"selectionEndPoints\">\n"
"    <arg name=\"endpoints\" type=\"aa{sv}\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </method>\n"
"  <method name=\"clearSelection\">\n"
"    <arg name=\"success\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"locationsOnCurrentScreen\">\n"
"    <arg name=\"indexes\" type=\"ai\" direction=\"out\"/>\n"
"    <arg name=\"locations\" type=\"aa{sv}\" direction=\"in\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;int&gt;\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </method>\n"
"  <method name=\"annotations\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"in\"/>\n"
"  </method>\n"
"  <signal name=\"annotationsReady\">\n"
"    <arg name=\"annotations\" type=\"aa{sv}\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>\n"
"  </signal>\n"
"  <signal name=\"annotationsDeleted\">\n"
"  </signal>\n"
"  <signal name=\"annotationDeleted\">\n"
"    <arg name=\"id\" type=\"s\" direction=\"out\"/>\n"
"  </signal>\n"
"  <method name=\"preview\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"in\"/>\n"
"    <arg name=\"previewId\" type=\"s\" direction=\"in\"/>\n"
"    <arg name=\"pageNo\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"viewWidth\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"viewHeight\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"previewWidth\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"previewHeight\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"top\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <signal name=\"previewReady\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"previewId\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"preview\" type=\"ay\" direction=\"out\"/>\n"
"  </signal>\n"
"  <signal name=\"previewFailed\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"out\"/>\n"
"    <arg name=\"previewId\" type=\"s\" direction=\"out\"/>\n"
"  </signal>\n"
"  <method name=\"disableNativeAnnotations\">\n"
"    <arg name=\"disable\" type=\"b\" direction=\"in\"/>\n"
"  </method>\n"
"  <method name=\"isModified\">\n"
"    <arg name=\"modified\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"</interface>\n"
    "")
public:
    explicit FoxitReaderAdaptor(QObject *parent);

public slots:
    bool load(const QString &localPath);
    bool unload();
    QStringList errorList();
    bool updateEnvironmentMatrix(int targetWidth, int targetHeight, bool isLandscape);
    bool updateDspTransform(double dx, double dy);
    QList<int> naturalSize();
    bool setViewport(int width, int height);
    bool scheduleRepaint(int xMin, int yMin, int xMax, int yMax);
    QString mimeType();
    QString getMetadataValue(const QString &key);
    int currentPage();
    int totalPages();
    bool previousPage();
    bool nextPage();
    QString navigateToLocation(const QString &location);
    bool navigateToPage(int page);
    QString bookmarkForStartingPage();
    bool handleBookmarkAtPoint(int x, int y);
    bool addMarkupAnnot(const QList<QVariantMap> &data);
    void getPageAnnotations(int page);
    bool setHighlightColor(int color);
    bool addHighlights(const QList<QVariantMap> &bookmarks);
    bool removeHighlight(const QVariantMap &bookmark);
    bool removeAllHighlights();
    bool highlightSearchResult(const QVariantMap &bookmark);
    bool unhighlightSearchResult();
    bool hasSelection();
    QVariantMap textFromSelection();
    bool selectBookmark(const QVariantMap &bookmark);
    bool selectBetweenPoints(int ax, int ay, int bx, int by, bool expandToWordBoundaries);
    bool selectWordAtPoint(int x, int y, bool expandToWordBoundaries);
    QVariantMap updateSelection(int newX, int newY, bool expandToWordBoundaries, bool doNotExpandSingleWords, bool isStart);
    QString selectionIntersectsSpan(const QList<QVariantMap> &bookmarks, const QString &className);
    QList<QVariantMap> selectionEndPoints();
    bool clearSelection();
    QList<int> locationsOnCurrentScreen(const QList<QVariantMap> &locations);
    void annotations(const QString &localPath);
    void preview(const QString &localPath, const QString &previewId, int pageNo, int viewWidth, int viewHeight, int previewWidth, int previewHeight, int top);
    void disableNativeAnnotations(bool disable);
    bool isModified();

signals:
    void selectionChanged();
    void navigateToURL(const QString &url, const QString &target);
    void repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight, int surfaceWidth, int surfaceHeight, int currentPage, int totalPages);
    void pageAnnotations(const QList<QVariantMap> &annotations, int page);
    void annotationsReady(const QList<QVariantMap> &annotations);
    void annotationsDeleted();
    void annotationDeleted(const QString &id);
    void previewReady(const QString &localPath, const QString &previewId, const QByteArray &preview);
    void previewFailed(const QString &localPath, const QString &previewId);
};
