#include "TestCommon.h"

#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace pdfhosttest;

namespace {

QString introspect(PdfHostBus &bus, const QString &word)
{
    QDBusMessage m = QDBusMessage::createMethodCall(PdfHostBus::busName(word), "/",
                                                    "org.freedesktop.DBus.Introspectable", "Introspect");
    const QDBusMessage reply = bus.connection().call(m, QDBus::Block, 60000);
    return reply.arguments().value(0).toString();
}

// The interface's block of the introspection text.
QString interfaceBlock(const QString &xml, const QString &name)
{
    const int from = xml.indexOf("<interface name=\"" + name + "\"");
    const int to = xml.indexOf("</interface>", from);
    return from < 0 ? QString() : xml.mid(from, to - from);
}

int readOomScore(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -99999;
}

TEST(PdfHostStartUp, TheTableOrderChoosesTheServiceAndNoScoreIsWritten)
{
    PdfHostBus &bus = PdfHostBus::instance();
    auto process = bus.startDirect({"search", "reader"}, "search-reader");
    QDBusConnectionInterface *names = bus.connection().interface();
    ASSERT_TRUE(waitFor([&] { return names->isServiceRegistered("com.pelu.foxit.Reader").value(); }));
    EXPECT_FALSE(names->isServiceRegistered("com.pelu.foxit.Search").value());
    EXPECT_EQ(bus.ownerPid("reader"), uint(process->processId()));
    EXPECT_EQ(readOomScore(process->processId()), readOomScore(QCoreApplication::applicationPid()));
    process->terminate();
    process->waitForFinished(10000);
}

TEST(PdfHostStartUp, WordsMustBeWholeAndExact)
{
    PdfHostBus &bus = PdfHostBus::instance();
    for (const QString &arg : {QStringLiteral("Reader"), QStringLiteral("--reader")}) {
        auto process = bus.startDirect({arg}, "odd");
        ASSERT_TRUE(waitFor([&] { return bus.log("odd").contains("Register object failed!"); }))
            << bus.log("odd").toStdString();
        EXPECT_TRUE(bus.log("odd").contains("Register service failed!"));
        QThread::msleep(300);
        EXPECT_EQ(process->state(), QProcess::Running) << "the process idles";
        for (const char *word : {"parser", "reader", "search", "thumbnailer"})
            EXPECT_EQ(bus.ownerPid(word), 0u) << word;
        process->terminate();
        process->waitForFinished(10000);
    }
}

TEST(PdfHostStartUp, ReaderInterfaceDataListsTheMembersInOrder)
{
    PdfHostBus &bus = PdfHostBus::instance();
    const QString xml = interfaceBlock(introspect(bus, "reader"), "com.pelu.foxit.Reader");
    ASSERT_FALSE(xml.isEmpty());
    QStringList members;
    QRegularExpression member("<(method|signal) name=\"([A-Za-z]+)\"");
    for (auto it = member.globalMatch(xml); it.hasNext();)
        members << it.next().captured(2);
    const QStringList expected = QString("load unload errorList selectionChanged navigateToURL repaint "
                                         "updateEnvironmentMatrix updateDspTransform naturalSize setViewport "
                                         "scheduleRepaint mimeType getMetadataValue currentPage totalPages "
                                         "previousPage nextPage navigateToLocation navigateToPage "
                                         "bookmarkForStartingPage handleBookmarkAtPoint addMarkupAnnot "
                                         "getPageAnnotations pageAnnotations setHighlightColor addHighlights "
                                         "removeHighlight removeAllHighlights highlightSearchResult "
                                         "unhighlightSearchResult hasSelection textFromSelection selectBookmark "
                                         "selectBetweenPoints selectWordAtPoint updateSelection "
                                         "selectionIntersectsSpan selectionEndPoints clearSelection "
                                         "locationsOnCurrentScreen annotations annotationsReady annotationsDeleted "
                                         "annotationDeleted preview previewReady previewFailed "
                                         "disableNativeAnnotations isModified")
                                     .split(' ');
    EXPECT_EQ(members, expected);
    EXPECT_TRUE(xml.contains("<annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;int&gt;\"/>"));
    EXPECT_TRUE(xml.contains("<annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;QVariantMap&gt;\"/>"));
    for (const char *out : {"location", "atBeginning", "atEnd"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<arg name=\"%1\" type=\"%2\" direction=\"out\"/>")
                                     .arg(QLatin1String(out), QLatin1String(out[0] == 'l' ? "s" : "b"))))
            << out;

    // Slots the service does not offer yet answer their types' empty values.
    EXPECT_EQ(bus.call("reader", "handleBookmarkAtPoint", {1, 2}).arguments().value(0), QVariant(false));
    EXPECT_EQ(bus.call("reader", "setHighlightColor", {5}).arguments().value(0), QVariant(false));
    const QDBusMessage annotations = bus.call("reader", "getPageAnnotations", {0});
    EXPECT_EQ(annotations.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(annotations.arguments().isEmpty());
    registerTypes();
    const QDBusMessage markup =
        bus.call("reader", "addMarkupAnnot", {QVariant::fromValue(QList<QVariantMap>())});
    EXPECT_EQ(markup.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(markup.arguments().value(0), QVariant(false));
}

TEST(PdfHostStartUp, ParserInterfaceDataIsTheFixedText)
{
    PdfHostBus &bus = PdfHostBus::instance();
    const QString xml = introspect(bus, "parser");
    EXPECT_TRUE(xml.contains("<annotation value=\"QList&lt;QVariantMap&gt;\" name=\"com.trolltech.QtDBus.QtTypeName.Out0\"/>\n"
                             "      <arg direction=\"out\" type=\"a{sv}\" name=\"volume\"/>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<annotation value=\"QVariant\" name=\"com.trolltech.QtDBus.QtTypeName.Out0\"/>"));
    // The reply itself is a list of records whatever the declaration says.
    const QDBusMessage reply = bus.call("parser", "parseTableOfContents", {bus.fixturePath("none.pdf")});
    EXPECT_EQ(reply.signature(), "aa{sv}");
}

TEST(PdfHostStartUp, ParserAndThumbnailerEndAfterTheIdleInterval)
{
    PdfHostBus &bus = PdfHostBus::instance();
    QProcessEnvironment env;
    env.insert("PDFHOST_IDLE_MS", "1500");
    for (const QString &word : {QStringLiteral("parser"), QStringLiteral("thumbnailer")}) {
        auto process = bus.startDirect({word}, "idle-" + word, env);
        ASSERT_TRUE(process->waitForFinished(20000)) << word.toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << bus.log("idle-" + word).toStdString();
        EXPECT_TRUE(bus.log("idle-" + word).contains("idle service exiting"));
    }

    // parseCover is no use that keeps the parser alive.
    QElapsedTimer clock;
    clock.start();
    env.insert("PDFHOST_IDLE_MS", "2500");
    auto parser = bus.startDirect({"parser"}, "idle-cover", env);
    ASSERT_TRUE(waitFor([&] { return bus.ownerPid("parser") == uint(parser->processId()); }));
    while (parser->state() == QProcess::Running && clock.elapsed() < 8000) {
        bus.call("parser", "parseCover", {bus.fixturePath("none.pdf"), 10, 10}, 2000);
        parser->waitForFinished(200);
    }
    EXPECT_EQ(parser->state(), QProcess::NotRunning);
    EXPECT_LT(clock.elapsed(), 7000);
}

} // namespace
