// Selection and highlights: the real reader service for the stored records, and a scripted
// reader service where the arguments that reach it must be seen.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include "PdfViewTesting.h"
#include "TestCommon.h"
#include "TezmonTesting.h"
#include "reader/FoxitReader.h"
#include "tezmon/BookmarkManager.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/ReadingSettings.h"
#include "tezmon/Device.h"

#include <QPainter>
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginState.h"

namespace {

using pdfhosttest::PdfHostBus;
using pdfhosttest::waitFor;

struct OpenBook {
    PluginState state;
    Volume volume;
    QWidget window;
    QWidget *parent = nullptr;
    FoxitReader *view = nullptr;

    explicit OpenBook(bool render = true)
    {
        const QString path = pdfviewtest::twelvePageBook();
        std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
        QObject::connect(parser.get(), &ParserInterface::shortcoverParsed,
                         [&](Shortcover &s) { state.shortcovers.append(s); });
        QObject::connect(parser.get(), &ParserInterface::volumeParsed,
                         [&](Volume &v, const QVariantMap &) { volume = v; });
        parser->parse(path);
        state.volumeId = volume.getId();
        state.userId = QStringLiteral("reader");
        window.resize(600, 800);
        parent = new QWidget(&window);
        parent->resize(600, 800);
        view = new FoxitReader(parent, &state);
        view->resize(600, 800);
        window.show();
        if (!render)
            return;
        QSignalSpy footer(view, &FoxitReader::footerEvent);
        view->renderVolume(volume);
        waitFor([&] { return footer.size() == 1; });
    }

    // The word "page" on the first page, as a screen point.
    QPoint wordPoint() const { return view->mapToGlobal(QPoint(int(80 * 600 / 612.0), int(396 * 600 / 612.0) + 12)); }
};

TEST(PdfViewSelection, HighlightsAndNotesAreStoredThenSentWithoutTheirText)
{
    OpenBook book;
    FoxitReader *view = book.view;
    ASSERT_TRUE(view->isReady());
    QSignalSpy changed(view, &FoxitReader::selectionChanged);
    QSignalSpy cleared(view, &FoxitReader::selectionCleared);

    view->selectAtPoint(book.wordPoint(), false);
    ASSERT_EQ(view->selectedText(), "page");
    view->highlightSelection();
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(view->selectedText().isEmpty());
    QVector<Bookmark> stored = BookmarkManager::retrieveByVolumeId(book.volume.getId(), QString());
    ASSERT_EQ(stored.size(), 1);
    const Bookmark highlight = stored[0];
    EXPECT_EQ(highlight.getType(), HIGHLIGHT_TYPE);
    EXPECT_EQ(highlight.getId().size(), 36);
    EXPECT_FALSE(highlight.getId().contains('{'));
    EXPECT_EQ(highlight.getContentId(), book.state.shortcovers[0].getId());
    EXPECT_EQ(highlight.getText(), "page");
    EXPECT_TRUE(highlight.getAnnotation().isEmpty());

    view->selectAtPoint(book.wordPoint(), false);
    view->annotateSelection("a note");
    stored = BookmarkManager::retrieveByVolumeId(book.volume.getId(), QString());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].getType(), NOTE_TYPE);
    EXPECT_EQ(stored[1].getAnnotation(), "a note");

    // A database that refuses the record: nothing is sent and the selection stays.
    BookmarkManager::setFailSaves(true);
    view->selectAtPoint(book.wordPoint(), false);
    const int clears = int(cleared.size());
    view->highlightSelection();
    BookmarkManager::setFailSaves(false);
    EXPECT_EQ(view->selectedText(), "page");
    EXPECT_EQ(cleared.size(), clears);
    EXPECT_EQ(BookmarkManager::retrieveByVolumeId(book.volume.getId(), QString()).size(), 2);
}

// The reader service as a script: answers fixed values and records what reaches it.
class ScriptedReader : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.foxit.Reader")
public:
    QMutex mutex;
    QList<QVariantList> updates;
    QList<int> colours;
    QVariantMap updateAnswer;
    QList<QVariantMap> endPoints;

public slots:
    QVariantMap updateSelection(int x, int y, bool expand, bool single, bool isStart)
    {
        QMutexLocker lock(&mutex);
        updates.append({x, y, expand, single, isStart});
        return updateAnswer;
    }
    QList<QVariantMap> selectionEndPoints()
    {
        QMutexLocker lock(&mutex);
        return endPoints;
    }
    bool setHighlightColor(int colour)
    {
        QMutexLocker lock(&mutex);
        colours.append(colour);
        return true;
    }
};

class ScriptedBus
{
public:
    ScriptedBus()
    {
        PdfHostBus::instance();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        thread.start();
        reader.moveToThread(&thread);
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("scripted")));
        connection->registerObject(QStringLiteral("/"), &reader, QDBusConnection::ExportAllSlots);
        connection->registerService(QStringLiteral("com.pelu.foxit.Reader"));
    }
    ~ScriptedBus()
    {
        connection->unregisterService(QStringLiteral("com.pelu.foxit.Reader"));
        connection->unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("scripted"));
        thread.quit();
        thread.wait();
        reader.moveToThread(QThread::currentThread());
    }
    ScriptedReader reader;
    QThread thread;
    std::unique_ptr<QDBusConnection> connection;
};

TEST(PdfViewSelection, ScriptedServiceSeesModesPointsAndColours)
{
    ScriptedBus bus;
    OpenBook book(false);
    FoxitReader *view = book.view;
    ScriptedReader &reader = bus.reader;

    struct Mode {
        FoxitReader::ExpandingMode mode;
        bool expand, single;
    };
    const Mode modes[] = {{FoxitReader::NoExpanding, false, false},
                          {FoxitReader::ExpandKeepSingleWords, true, true},
                          {FoxitReader::ExpandToWords, true, false}};
    reader.updateAnswer = {{"updated", true}, {"flipped", false}};
    for (const Mode &m : modes)
        EXPECT_EQ(view->updateSelection(view->mapToGlobal(QPoint(100, 200)), m.mode, true),
                  FoxitReader::SelectionUpdated);
    ASSERT_EQ(reader.updates.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.updates[i][0].toInt(), 101);
        EXPECT_EQ(reader.updates[i][1].toInt(), 195);
        EXPECT_EQ(reader.updates[i][2].toBool(), modes[i].expand) << i;
        EXPECT_EQ(reader.updates[i][3].toBool(), modes[i].single) << i;
        EXPECT_TRUE(reader.updates[i][4].toBool());
    }
    reader.updateAnswer = {{"updated", true}, {"flipped", true}};
    EXPECT_EQ(view->updateSelection(QPoint(), FoxitReader::NoExpanding, false), FoxitReader::SelectionFlipped);
    reader.updateAnswer = {{"updated", false}, {"flipped", true}};
    EXPECT_EQ(view->updateSelection(QPoint(), FoxitReader::NoExpanding, false), FoxitReader::SelectionUnchanged);

    reader.endPoints = {{{"xMin", 10.4}, {"xMax", 50.0}, {"yMin", 20.5}, {"yMax", 40.4}},
                        {{"xMin", 60.0}, {"xMax", 90.6}, {"yMin", 100.0}, {"yMax", 110.0}}};
    QPair<QRect, QRect> ends = view->selectionEndPoints();
    EXPECT_EQ(ends.first, QRect(view->mapToGlobal(QPoint(10, 21)), view->mapToGlobal(QPoint(10, 40))));
    EXPECT_EQ(ends.second, QRect(view->mapToGlobal(QPoint(91, 100)), view->mapToGlobal(QPoint(91, 109))));
    reader.endPoints = {};
    ends = view->selectionEndPoints();
    EXPECT_TRUE(ends.first.isNull() && ends.second.isNull());
    EXPECT_EQ(ends.first, QRect(0, 0, 0, 0) | QRect());
    reader.endPoints = {{{"xMin", 1.0}, {"xMax", 2.0}, {"yMin", 3.0}, {"yMax", 9.0}}};
    ends = view->selectionEndPoints();
    EXPECT_FALSE(ends.first.isNull());
    EXPECT_TRUE(ends.second.isNull());

    view->setAutoHighlightStyle(true);
    view->setAutoHighlightStyle(false);
    EXPECT_EQ(reader.colours, (QList<int>{13027014, 0}));

    EXPECT_EQ(view->selectToStartOfPage(true), FoxitReader::SelectionUnchanged);
    EXPECT_EQ(view->selectToEndOfPage(false), FoxitReader::SelectionUnchanged);
    EXPECT_TRUE(view->selectionEndPointsInPage().first.isNull());
    EXPECT_TRUE(view->selectionEndPointsInPage().second.isNull());
}

// A reader service that answers every member from a table and records every call.
class RecordingReader : public QDBusVirtualObject
{
public:
    QMutex mutex;
    QList<QPair<QString, QVariantList>> calls;
    QMap<QString, QVariant> answers;

    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        QVariant answer;
        {
            QMutexLocker lock(&mutex);
            calls.append({message.member(), message.arguments()});
            answer = answers.value(message.member(), true);
        }
        if (!message.isReplyRequired())
            return true;
        connection.send(answer.isValid() ? message.createReply(answer) : message.createReply());
        return true;
    }
    QStringList members()
    {
        QMutexLocker lock(&mutex);
        QStringList out;
        for (const auto &c : calls)
            out.append(c.first);
        return out;
    }
    QVariantList argumentsOf(const QString &member)
    {
        QMutexLocker lock(&mutex);
        for (const auto &c : calls)
            if (c.first == member)
                return c.second;
        return {};
    }
};

class RecordingBus
{
public:
    RecordingBus()
    {
        PdfHostBus::instance();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        reader.answers.insert("naturalSize", QVariant::fromValue(QList<int>{612, 792}));
        // The view blocks the main thread on its calls: the script answers from its own.
        thread.start();
        reader.moveToThread(&thread);
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("recording")));
        connection->registerVirtualObject(QStringLiteral("/"), &reader);
        connection->registerService(QStringLiteral("com.pelu.foxit.Reader"));
    }
    ~RecordingBus()
    {
        connection->unregisterService(QStringLiteral("com.pelu.foxit.Reader"));
        connection->unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(QStringLiteral("recording"));
        thread.quit();
        thread.wait();
        reader.moveToThread(QThread::currentThread());
    }
    void repaint(int w, int h, int page)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/", "com.pelu.foxit.Reader", "repaint");
        signal << 0 << 0 << w - 1 << h - 1 << 612 << 792 << w << h << page << 12;
        connection->send(signal);
    }
    RecordingReader reader;
    QThread thread;
    std::unique_ptr<QDBusConnection> connection;
};

void paintSquare(FoxitPixmapSurface &surface, QColor colour)
{
    ASSERT_TRUE(surface.lock());
    QImage image = surface.getImage();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(100, 100, 100, 100), colour);
    painter.end();
    surface.unlock();
}

TEST(PdfViewSurface, InitOrderAndTheSurfaceShownThroughTheDisplayTransform)
{
    RecordingBus bus;
    OpenBook book(false);
    FoxitReader *view = book.view;
    QSignalSpy done(view, &FoxitReader::doneLoading);
    view->renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return done.size() == 1; }));
    const QStringList expected{"load", "disableNativeAnnotations", "setViewport", "addHighlights",
                               "navigateToPage", "naturalSize", "updateEnvironmentMatrix"};
    ASSERT_EQ(bus.reader.members().mid(0, expected.size()), expected) << bus.reader.members().join(' ').toStdString();
    EXPECT_EQ(bus.reader.argumentsOf("setViewport"), (QVariantList{600, 800}));
    EXPECT_EQ(bus.reader.argumentsOf("navigateToPage"), (QVariantList{0}));
    EXPECT_EQ(bus.reader.argumentsOf("updateEnvironmentMatrix"), (QVariantList{600, 776, false}));
    // The page sits 12 pixels down in the view: the service hears of it.
    EXPECT_EQ(bus.reader.argumentsOf("updateDspTransform"), (QVariantList{0.0, 12.0}));
    const QVariantList highlights = bus.reader.argumentsOf("addHighlights");
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_TRUE(pdfhosttest::mapList(highlights[0]).isEmpty());

    // Before any repaint there is no surface and nothing is painted.
    EXPECT_EQ(view->surfaceSize(), QSize(-1, -1));
    FoxitPixmapSurface surface("reader", QSize(600, 776), true);
    paintSquare(surface, Qt::black);
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    bus.repaint(600, 776, 0);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
    EXPECT_EQ(footer[0], (QVariantList{QString(), 1, 12}));
    EXPECT_EQ(view->surfaceSize(), QSize(600, 776));
    QImage shot = view->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 0);
    EXPECT_EQ(qGray(shot.pixel(50, 50 + 12)), 255);

    // The same size again: the view keeps the surface it has (a new segment is not seen).
    FoxitPixmapSurface newer("reader", QSize(600, 776), true);
    paintSquare(newer, Qt::white);
    bus.repaint(600, 776, 0);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 2; }));
    shot = view->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 0);

    // Dark mode shows the page inverted.
    ReadingSettings settings(Device::getCurrentDevice());
    settings.setDarkMode(true);
    shot = view->grab().toImage();
    settings.setDarkMode(false);
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 255);
    EXPECT_EQ(qGray(shot.pixel(50, 50 + 12)), 0);
}

TEST(PdfViewSurface, PanningPaintsAOneBitCopyRebuiltAfterEachNotice)
{
    RecordingBus bus;
    OpenBook book(false);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->renderVolume(book.volume);
    FoxitPixmapSurface surface("reader", QSize(600, 776), true);
    paintSquare(surface, Qt::black);
    bus.repaint(600, 776, 0);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
    EXPECT_EQ(view->imageRect(), QRect(0, 0, 600, 776));

    // Outside panning the full image is drawn and no copy is made.
    view->grab();
    EXPECT_TRUE(view->panningImage().isNull());

    view->setProperty("panning-mode", true);
    QImage shot = view->grab().toImage();
    ASSERT_FALSE(view->panningImage().isNull());
    EXPECT_EQ(view->panningImage().format(), QImage::Format_Mono);
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 0);
    EXPECT_EQ(qGray(shot.pixel(50, 50 + 12)), 255);

    // A new notice makes the copy stale: the next paint shows the new pixels.
    paintSquare(surface, Qt::white);
    bus.repaint(600, 776, 0);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 2; }));
    shot = view->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 255);

    // Without a notice the copy is reused as it is.
    paintSquare(surface, Qt::black);
    shot = view->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 255);

    // Dark mode never paints the copy: the surface itself, inverted.
    ReadingSettings settings(Device::getCurrentDevice());
    settings.setDarkMode(true);
    shot = view->grab().toImage();
    settings.setDarkMode(false);
    EXPECT_EQ(qGray(shot.pixel(150, 150 + 12)), 255);
    EXPECT_EQ(qGray(shot.pixel(50, 50 + 12)), 0);
    view->setProperty("panning-mode", false);
}

TEST(PdfViewSurface, NoSurfaceOfThatSizePaintsNothing)
{
    RecordingBus bus;
    OpenBook book(false);
    FoxitReader *view = book.view;
    QSignalSpy footer(view, &FoxitReader::footerEvent);
    view->renderVolume(book.volume);
    bus.repaint(300, 300, 0);
    ASSERT_TRUE(waitFor([&] { return footer.size() == 1; }));
    // Nothing attached: the view answers no size rather than the one announced.
    EXPECT_EQ(view->surfaceSize(), QSize(-1, -1));
    EXPECT_EQ(view->imageRect(), QRect(0, 0, -1, -1));
    const QImage shot = view->grab().toImage();
    EXPECT_NE(qGray(shot.pixel(150, 150)), 0);
}

TEST(PdfViewSurface, AHighlightGoesToTheServiceWithoutItsText)
{
    RecordingBus bus;
    bus.reader.answers.insert("textFromSelection",
                              QVariantMap{{"text", "word"}, {"start", "12"}, {"end", "16"}});
    OpenBook book(false);
    FoxitReader *view = book.view;
    QSignalSpy done(view, &FoxitReader::doneLoading);
    view->renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return done.size() == 1; }));
    QSignalSpy cleared(view, &FoxitReader::selectionCleared);
    view->highlightSelection();
    EXPECT_EQ(cleared.size(), 1);
    QVariantList sent;
    {
        QMutexLocker lock(&bus.reader.mutex);
        for (const auto &c : bus.reader.calls)
            if (c.first == "addHighlights")
                sent = c.second;
    }
    ASSERT_EQ(sent.size(), 1);
    const QList<QVariantMap> maps = pdfhosttest::mapList(sent[0]);
    ASSERT_EQ(maps.size(), 1);
    EXPECT_FALSE(maps[0].contains("text"));
    EXPECT_EQ(maps[0].value("start").toString(), "12");
    const QVector<Bookmark> stored = BookmarkManager::retrieveByVolumeId(book.volume.getId(), QString());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].getStartContainerPath(), "12");
    EXPECT_EQ(stored[0].getEndContainerPath(), "16");

    // A second view of the book sends the stored highlight as a range.
    QWidget parent(&book.window);
    parent.resize(600, 800);
    FoxitReader second(&parent, &book.state);
    second.resize(600, 800);
    QSignalSpy done2(&second, &FoxitReader::doneLoading);
    {
        QMutexLocker lock(&bus.reader.mutex);
        bus.reader.calls.clear();
    }
    second.renderVolume(book.volume);
    ASSERT_TRUE(waitFor([&] { return done2.size() == 1; }));
    const QList<QVariantMap> ranges = pdfhosttest::mapList(bus.reader.argumentsOf("addHighlights").value(0));
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0], (QVariantMap{{"start", "12"}, {"end", "16"}}));
}

} // namespace

#include "selection_test.moc"
