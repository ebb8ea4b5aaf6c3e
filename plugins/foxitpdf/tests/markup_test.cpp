// Ink markup: strokes as markup commands, page annotations as strokes, and the round trip
// through the real reader service.
#include <QGraphicsPathItem>
#include <QPen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "PdfViewTesting.h"
#include "TezmonTesting.h"
#include "reader/FoxitPdfMarkupDelegate.h"
#include "reader/FoxitReader.h"
#include "tezmon/DevSettings.h"
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginState.h"
#include "tezmon/SketchNote.h"

namespace {

using pdfhosttest::PdfHostBus;
using pdfhosttest::waitFor;

class RecordingDelegate : public FoxitPdfMarkupDelegate
{
public:
    ~RecordingDelegate() { setSketchNote(nullptr); }
    void loadMarkup() override {}
    void removeMarkup(const Bookmark &) override {}
    bool isDocumentModified() override { return false; }
    void commitMarkupCommands(const QList<QVariantMap> &commands) override { sent.append(commands); }
    QList<QList<QVariantMap>> sent;
};

QVariantMap header(const QString &id, int type, uint colour = 0xff000000, int width = 3, int opacity = 100)
{
    return {{"command", 7}, {"markup_tool.id", id}, {"markup_tool.type", type}, {"markup_tool.color", colour},
            {"markup_tool.width", width}, {"markup_tool.opacity", opacity}};
}

QVariantMap point(int command, double x, double y)
{
    return {{"command", command}, {"p.x", x}, {"p.y", y}};
}

TEST(PdfViewMarkup, StrokesBecomeMarkupCommands)
{
    SketchNote note;
    RecordingDelegate delegate;
    delegate.setSketchNote(&note);
    EXPECT_FALSE(note.updateOnClear());

    QPainterPath line;
    line.moveTo(10, 20);
    line.lineTo(30, 40);
    QPen pen(QColor(0, 0, 0, 128));
    pen.setWidth(4);
    QGraphicsPathItem *item = note.drawMarkup(line, pen);
    ASSERT_EQ(delegate.sent.size(), 1);
    const QList<QVariantMap> commands = delegate.sent[0];
    ASSERT_EQ(commands.size(), 3);
    const QVariantMap head = commands[0];
    EXPECT_EQ(head["command"].toInt(), 7);
    const QString id = head["markup.id"].toString();
    EXPECT_EQ(id.size(), 38);
    EXPECT_TRUE(id.startsWith('{') && id.endsWith('}'));
    EXPECT_EQ(head["markup_tool.type"].toInt(), 2);
    EXPECT_EQ(head["markup_tool.color"].userType(), int(QMetaType::UInt));
    EXPECT_EQ(head["markup_tool.color"].toUInt() >> 24, 0x80u);
    EXPECT_EQ(head["markup_tool.width"].toInt(), 4);
    EXPECT_NEAR(head["markup_tool.opacity"].toDouble(), 128 / 255.0 * 100.0, 1e-9);
    EXPECT_EQ(commands[1], point(6, 10.0, 20.0));
    EXPECT_EQ(commands[2], point(5, 30.0, 40.0));

    // Known items are not sent twice; unknown deletions send nothing.
    delegate.onMarkupAdded(item);
    delegate.onMarkupAdded(nullptr);
    QGraphicsPathItem stranger;
    delegate.onMarkupDeleted(&stranger);
    EXPECT_EQ(delegate.sent.size(), 1);
    note.eraseMarkup(item);
    ASSERT_EQ(delegate.sent.size(), 2);
    EXPECT_EQ(delegate.sent[1], (QList<QVariantMap>{{{"command", 9}, {"markup.id", id}}}));

    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(50, 20, 60, 20, 70, 80);
    note.drawMarkup(curve, QPen(Qt::black));
    ASSERT_EQ(delegate.sent[2].size(), 3);
    const QVariantMap cubic = delegate.sent[2][2];
    EXPECT_EQ(cubic["command"].toInt(), 4);
    EXPECT_EQ(cubic["p.x"].toDouble(), 50.0);
    EXPECT_EQ(cubic["p2.x"].toDouble(), 60.0);
    EXPECT_EQ(cubic["p3.x"].toDouble(), 70.0);
    EXPECT_EQ(cubic["p3.y"].toDouble(), 80.0);

    // An empty stroke still reaches the service, as an empty list.
    note.drawMarkup(QPainterPath(), QPen(Qt::black));
    ASSERT_EQ(delegate.sent.size(), 4);
    EXPECT_TRUE(delegate.sent[3].isEmpty());
}

TEST(PdfViewMarkup, PageAnnotationsBecomeStrokes)
{
    SketchNote note;
    RecordingDelegate delegate;
    delegate.setSketchNote(&note);
    delegate.parseAndSetAnnotations({point(6, 1, 1), point(5, 3, 3)});
    EXPECT_TRUE(delegate.paths().isEmpty());

    delegate.parseAndSetAnnotations(
        {header("A", 2), point(6, 1, 1), point(5, 5, 5), header("B", 2), point(6, 9, 9)});
    ASSERT_EQ(delegate.paths().size(), 1);
    const InkPath ink = delegate.paths().first();
    EXPECT_EQ(ink.id(), "A");
    EXPECT_EQ(ink.item()->path().elementCount(), 2);
    EXPECT_EQ(note.markupItems().size(), 1);
    EXPECT_TRUE(delegate.sent.isEmpty());

    // Text markup headers and their maps draw nothing; a curve map after ink moves.
    delegate.clearAnnotations();
    EXPECT_TRUE(note.markupItems().isEmpty());
    delegate.parseAndSetAnnotations({header("H", 1), point(5, 1, 1), point(5, 8, 8), header("C", 2),
                                     point(6, 0, 0), point(4, 7, 7), point(5, 9, 9)});
    ASSERT_EQ(delegate.paths().size(), 1);
    const QPainterPath path = delegate.paths().first().item()->path();
    // The curve map moved the pen: the stroke starts at its point.
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(7, 7));

    // White ink is shown black on a light page.
    delegate.clearAnnotations();
    delegate.parseAndSetAnnotations({header("W", 2, 0xffffffff), point(6, 0, 0), point(5, 9, 9),
                                     header("R", 2, 0xffff0000), point(6, 0, 0), point(5, 9, 9)});
    QList<QColor> colours;
    for (const InkPath &p : delegate.paths())
        colours.append(p.item()->pen().color());
    EXPECT_TRUE(colours.contains(QColor(Qt::black)));
    EXPECT_TRUE(colours.contains(QColor(Qt::red)));

    delegate.removeMarkupById("W,R");
    EXPECT_TRUE(delegate.paths().isEmpty());
    EXPECT_TRUE(note.markupItems().isEmpty());
    EXPECT_TRUE(delegate.getTextRects().isEmpty());
    EXPECT_FALSE(delegate.canShowMarkup("x"));
    EXPECT_TRUE(delegate.isMarkupHighlightEnabled());
    EXPECT_FALSE(delegate.supportsSvg());
}

struct InkBook {
    PluginState state;
    Volume volume;
    QWidget window;
    QWidget *parent = nullptr;
    FoxitReader *view = nullptr;
    SketchNote *note = nullptr;

    explicit InkBook(const QString &path)
    {
        std::unique_ptr<ParserInterface> parser(pdfviewtest::plugin()->parser());
        QObject::connect(parser.get(), &ParserInterface::shortcoverParsed,
                         [&](Shortcover &s) { state.shortcovers.append(s); });
        QObject::connect(parser.get(), &ParserInterface::volumeParsed,
                         [&](Volume &v, const QVariantMap &) { volume = v; });
        parser->parse(path);
        window.resize(600, 800);
        parent = new QWidget(&window);
        parent->resize(600, 800);
        view = new FoxitReader(parent, &state);
        view->resize(600, 800);
        note = new SketchNote(&window);
        view->setSketchNote(note);
        window.show();
        QSignalSpy done(view, &FoxitReader::doneLoading);
        view->renderVolume(volume);
        waitFor([&] { return done.size() == 1 && !view->renderPending(); });
    }
    ~InkBook()
    {
        view->setSketchNote(nullptr);
    }
};

TEST(PdfViewMarkup, InkRoundTripThroughTheService)
{
    DevSettings::setDisabledNativePdfAnnot(true);
    const QString path = pdfviewtest::twelvePageBook();
    QString id;
    {
        InkBook book(path);
        ASSERT_TRUE(book.view->isReady());
        QPainterPath line;
        line.moveTo(100, 100);
        line.lineTo(200, 150);
        book.note->drawMarkup(line, QPen(Qt::black, 3));
        ASSERT_EQ(book.view->paths().size(), 1);
        id = book.view->paths().first().id();
        EXPECT_TRUE(book.view->isDocumentModified());

        // Away and back: the stroke comes from the document, with its id.
        book.view->goToNextPage();
        ASSERT_TRUE(waitFor([&] { return book.view->pendingAnnotationRequests() == 0; }));
        EXPECT_TRUE(book.view->paths().isEmpty());
        book.view->goToPrevPage();
        ASSERT_TRUE(waitFor([&] { return book.view->pendingAnnotationRequests() == 0 && !book.view->paths().isEmpty(); }));
        ASSERT_EQ(book.view->paths().size(), 1);
        EXPECT_EQ(book.view->paths().first().id(), id);

        // Two requests in a row: only the second answer is shown.
        book.view->fetchAnnotations(0);
        book.view->fetchAnnotations(0);
        ASSERT_TRUE(waitFor([&] { return book.view->pendingAnnotationRequests() == 0 && !book.view->paths().isEmpty(); }));
        tezmon::testing::spin(200);
        EXPECT_EQ(book.view->paths().size(), 1);

        // Erasing it removes it from the document, which is saved when it is closed.
        QGraphicsPathItem *item = const_cast<QGraphicsPathItem *>(book.view->paths().first().item());
        book.note->eraseMarkup(item);
        EXPECT_TRUE(book.view->paths().isEmpty());
        book.view->unload();
    }
    InkBook again(path);
    ASSERT_TRUE(waitFor([&] { return again.view->pendingAnnotationRequests() == 0; }));
    tezmon::testing::spin(200);
    EXPECT_TRUE(again.view->paths().isEmpty());
    DevSettings::setDisabledNativePdfAnnot(false);
}

} // namespace
