#include "TestCommon.h"

#include "InkAnnotation.h"

#include <poppler-qt5.h>

#include <QDir>
#include <QFileInfo>
#include <QLinkedList>

#include <sys/stat.h>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

const QString kId = "{11111111-2222-3333-4444-555555555555}";

QVariantMap pick(const QString &id, int type = 2, uint color = 0xFF0000FFu, int width = 3, double opacity = 50)
{
    return {{"command", 7}, {"markup.id", id}, {"markup_tool.type", type}, {"markup_tool.color", color},
            {"markup_tool.width", width}, {"markup_tool.opacity", opacity}};
}
QVariantMap point(int command, double x, double y) { return {{"command", command}, {"p.x", x}, {"p.y", y}}; }
QVariantMap deleted(const QString &id) { return {{"command", 9}, {"markup.id", id}}; }
QList<QVariantMap> stroke(const QString &id, int type = 2)
{
    return {pick(id, type), point(6, 100, 200), point(5, 300, 200), point(5, 300, 400)};
}

struct Ink : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    QString path;
    void SetUp() override
    {
        registerTypes();
        bus.record("reader", recorder);
    }
    QVariant call(const QString &member, const QVariantList &args = {})
    {
        const QDBusMessage reply = bus.call("reader", member, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString();
        return reply.arguments().value(0);
    }
    // Waits for the expected number of the signal, then a little longer for extra ones.
    QList<QDBusMessage> signalsNamed(const QString &name, int expected = 1, int settleMs = 200)
    {
        waitFor([&] { return recorder.named(name).size() >= expected; }, 15000);
        waitFor([] { return false; }, settleMs);
        return recorder.named(name);
    }
    // Opens a fresh copy of a one-page letter document (or the given bytes) at a viewport.
    void open(const QString &name, int viewportWidth = 1224, int viewportHeight = 1584, const QByteArray &bytes = {})
    {
        path = bus.fixturePath(name);
        if (bytes.isEmpty()) {
            Document doc;
            doc.pages.resize(2);
            ASSERT_TRUE(writeCairoPdf(path, doc));
        } else {
            ASSERT_TRUE(writeFile(path, bytes));
        }
        reopen(viewportWidth, viewportHeight);
    }
    void reopen(int viewportWidth, int viewportHeight)
    {
        ASSERT_EQ(call("load", {path}), QVariant(true));
        ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
        ASSERT_EQ(call("setViewport", {viewportWidth, viewportHeight}), QVariant(true));
        ASSERT_EQ(call("updateEnvironmentMatrix", {viewportWidth, viewportHeight, false}), QVariant(true));
        signalsNamed("repaint");
        recorder.messages.clear();
    }
    QList<QVariantMap> pageAnnotations()
    {
        recorder.messages.clear();
        call("getPageAnnotations", {0});
        waitFor([&] { return !recorder.named("pageAnnotations").isEmpty(); }, 5000);
        const QList<QDBusMessage> sent = recorder.named("pageAnnotations");
        if (sent.isEmpty())
            return {};
        EXPECT_EQ(sent[0].arguments().value(1).toInt(), 0);
        return mapList(sent[0].arguments().value(0));
    }
    QStringList inkIds()
    {
        QStringList ids;
        for (const QVariantMap &m : pageAnnotations())
            if (m.value("command").toInt() == 7)
                ids << m.value("markup_tool.id").toString();
        return ids;
    }
};

TEST_F(Ink, AStrokeIsStoredAsAnInkAnnotationAndReadBackExactly)
{
    open("ink.pdf");
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke(kId))}), QVariant(true));
    EXPECT_EQ(call("isModified"), QVariant(true));
    const QList<QDBusMessage> repaints = signalsNamed("repaint");
    ASSERT_EQ(repaints.size(), 1);
    EXPECT_EQ(repaints[0].arguments().mid(0, 4), (QVariantList{0, 0, 1223, 1583}));

    const QList<QVariantMap> maps = pageAnnotations();
    ASSERT_EQ(maps.size(), 4);
    EXPECT_EQ(maps[0].value("command").toInt(), 7);
    EXPECT_EQ(maps[0].value("markup_tool.id").toString(), kId);
    EXPECT_EQ(maps[0].value("markup_tool.type").toInt(), 2);
    EXPECT_EQ(maps[0].value("markup_tool.color").toUInt() & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(maps[0].value("markup_tool.opacity").toInt(), 50);
    EXPECT_EQ(maps[0].value("markup_tool.width").toInt(), 3);
    EXPECT_EQ(maps[1], (QVariantMap{{"command", 6}, {"p.x", 100}, {"p.y", 200}}));
    EXPECT_EQ(maps[2], (QVariantMap{{"command", 5}, {"p.x", 300}, {"p.y", 200}}));
    EXPECT_EQ(maps[3], (QVariantMap{{"command", 5}, {"p.x", 300}, {"p.y", 400}}));

    struct stat before {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &before), 0);
    EXPECT_EQ(call("unload"), QVariant(true));
    struct stat after {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter("ink.pdf").size(), 1);
    EXPECT_EQ(QProcess::execute("qpdf", {"--check", path}), 0);

    // poppler itself reads the saved file.
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    ASSERT_TRUE(doc);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    QList<Poppler::Annotation *> annotations = page->annotations();
    ASSERT_EQ(annotations.size(), 1);
    ASSERT_EQ(annotations[0]->subType(), Poppler::Annotation::AInk);
    EXPECT_EQ(annotations[0]->uniqueName(), kId);
    EXPECT_DOUBLE_EQ(annotations[0]->style().opacity(), 0.5);
    EXPECT_DOUBLE_EQ(annotations[0]->style().width(), 1.5);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const QList<QLinkedList<QPointF>> inks = static_cast<Poppler::InkAnnotation *>(annotations[0])->inkPaths();
    ASSERT_EQ(inks.size(), 1);
    const QList<QPointF> points(inks[0].begin(), inks[0].end());
#pragma GCC diagnostic pop
    const QList<QPointF> expected = {{50, 692}, {150, 692}, {150, 592}};
    ASSERT_EQ(points.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x() * 612, expected[i].x(), 1e-3);
        EXPECT_NEAR((1 - points[i].y()) * 792, expected[i].y(), 1e-3);
    }
    const QRectF box = annotations[0]->boundary();
    EXPECT_LE(box.left() * 612, 50);
    EXPECT_GE(box.right() * 612, 150);
    EXPECT_LE((1 - box.bottom()) * 792, 592);
    EXPECT_GE((1 - box.top()) * 792, 692);
    qDeleteAll(annotations);

    // A larger view reads the width in its own pixels.
    reopen(2448, 3168);
    const QList<QVariantMap> bigger = pageAnnotations();
    ASSERT_FALSE(bigger.isEmpty());
    EXPECT_EQ(bigger[0].value("markup_tool.width").toInt(), 6);
    EXPECT_EQ(bigger[1], (QVariantMap{{"command", 6}, {"p.x", 200}, {"p.y", 400}}));
}

TEST_F(Ink, NoRepaintWithNativeAnnotationsDisabled)
{
    open("quiet.pdf");
    call("disableNativeAnnotations", {true});
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke(kId))}), QVariant(true));
    EXPECT_TRUE(signalsNamed("repaint", 0).isEmpty());
    EXPECT_EQ(inkIds(), QStringList{kId});
}

TEST_F(Ink, CommandListsAddAndDeleteByTheirIds)
{
    const struct {
        const char *name;
        QList<QVariantMap> commands;
        QStringList ids;
    } cases[] = {
        {"empty", {}, {}},
        {"no tool", {point(5, 10, 10)}, {}},
        {"two tools", stroke("A") + stroke("B"), {"A", "B"}},
        {"added and deleted", stroke("A") + QList<QVariantMap>{deleted("A")}, {}},
        {"deleted twice", stroke("A") + stroke("B") + QList<QVariantMap>{deleted("A"), deleted("A")}, {"B"}},
        {"tool without data", {pick("A"), pick("B"), point(6, 1, 1), point(5, 2, 2)}, {"B"}},
        {"type 0", stroke("A", 0), {"A"}},
        {"type 6", stroke("A", 6), {"A"}},
        {"type 99", stroke("A", 99), {"A"}},
        {"stops at data after a deletion", stroke("A") + QList<QVariantMap>{deleted("Z"), point(5, 1, 1)} + stroke("B"), {"A"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        open(QStringLiteral("case%1.pdf").arg(n++));
        EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(c.commands)}), QVariant(true)) << c.name;
        EXPECT_EQ(inkIds(), c.ids) << c.name;
    }
    EXPECT_TRUE(bus.log("reader").contains(
        "static void MarkupAnnotation::processAnnotations(foxit::pdf::PDFPage&, const QList<QMap<QString, QVariant> >&, "
        "const Matrix&) Fatal Error, Annotation Tool is not Picked."));

    // An id already on the page: a second annotation, and a deletion removes only the new one.
    open("twice.pdf");
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke("A"))}), QVariant(true));
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke("A") + QList<QVariantMap>{point(6, 5, 5)})}),
              QVariant(true));
    ASSERT_EQ(inkIds(), (QStringList{"A", "A"}));
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke("A") + QList<QVariantMap>{deleted("A")})}),
              QVariant(true));
    const QList<QVariantMap> maps = pageAnnotations();
    EXPECT_EQ(maps.size(), 4 + 5); // the first two strokes stay
}

TEST_F(Ink, MarkupDeletedRemovesLinksAndNotesByName)
{
    const QByteArray bytes = handWrittenPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /URI /URI (https://example.org/a) >> /NM (l1) >>",
         "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /NM (n1) >>"});
    open("named.pdf", 1224, 1584, bytes);
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(QList<QVariantMap>{deleted("l1"), deleted("n1")})}),
              QVariant(true));
    EXPECT_EQ(call("unload"), QVariant(true));
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    ASSERT_TRUE(doc);
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    const QList<Poppler::Annotation *> left = page->annotations();
    EXPECT_TRUE(left.isEmpty());
    qDeleteAll(left);
}

TEST(InkPaths, FiguresAndPointTypes)
{
    // Rectangles and ellipses are closed figures of plain points; Bezier points map to CubicBezier.
    pdfsdk::Path path;
    path.AppendRect(pdfsdk::FloatRect(10, 20, 30, 40));
    ASSERT_EQ(path.GetPointCount(), 5);
    float x = 0, y = 0;
    path.GetPoint(0, x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(10, 20));
    path.GetPoint(2, x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(30, 40));
    path.GetPoint(4, x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(10, 20));
    EXPECT_EQ(path.GetPointType(4), pdfsdk::Path::kTypeLineToCloseFigure);

    pdfsdk::Path ellipse;
    ellipse.AppendEllipse(pdfsdk::FloatRect(10, 20, 30, 40));
    ASSERT_EQ(ellipse.GetPointCount(), 13);
    float sx = 0, sy = 0, ex = 0, ey = 0;
    ellipse.GetPoint(0, sx, sy);
    ellipse.GetPoint(12, ex, ey);
    EXPECT_EQ(QPointF(sx, sy), QPointF(ex, ey));

    const struct {
        int type;
        MarkupCommand command;
    } table[] = {{2, Line}, {3, Line}, {4, CubicBezier}, {5, CubicBezier}, {6, MoveTo}, {1, MoveTo}, {0, MoveTo}, {99, MoveTo}};
    for (const auto &row : table)
        EXPECT_EQ(InkAnnotation::getMarkupCommand(row.type), row.command) << row.type;
}

TEST_F(Ink, RectanglesAndEllipsesReadBackAsPoints)
{
    open("shapes.pdf", 612, 792);
    const QList<QVariantMap> commands = {pick("R"), {{"command", 3}, {"p1.x", 10}, {"p1.y", 20}, {"p2.x", 30}, {"p2.y", 40}},
                                         pick("E"), {{"command", 2}, {"p1.x", 100}, {"p1.y", 100}, {"p2.x", 200}, {"p2.y", 160}}};
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(commands)}), QVariant(true));
    const QList<QVariantMap> maps = pageAnnotations();
    QList<int> commandsBack;
    for (const QVariantMap &m : maps)
        commandsBack << m.value("command").toInt();
    // The rectangle's five points, then the ellipse's start and its twelve Bezier points as lines.
    EXPECT_EQ(commandsBack, (QList<int>{7, 6, 5, 5, 5, 5, 7, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
    ASSERT_GE(maps.size(), 6);
    EXPECT_EQ(maps[1], (QVariantMap{{"command", 6}, {"p.x", 10}, {"p.y", 20}}));
    EXPECT_EQ(maps[5], (QVariantMap{{"command", 5}, {"p.x", 10}, {"p.y", 20}}));
}

} // namespace

namespace {

TEST_F(Ink, OpacitiesOutsidePercentAreClampedAndLayerFailuresAreAnswered)
{
    open("opacity.pdf", 612, 792);
    QList<QVariantMap> commands = {pick("hi", 2, 0xFF000000u, 2, 250), point(6, 10, 10), point(5, 20, 20),
                                   pick("lo", 2, 0xFF000000u, 2, -20), point(6, 30, 30), point(5, 40, 40)};
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(commands)}), QVariant(true));
    QList<int> opacities;
    for (const QVariantMap &m : pageAnnotations())
        if (m.value("command").toInt() == 7)
            opacities << m.value("markup_tool.opacity").toInt();
    EXPECT_EQ(opacities, (QList<int>{100, 0}));

    // A page that was never parsed: the layer's failure is logged and answered, the document stays.
    Document other;
    other.pages.resize(2);
    ASSERT_TRUE(writeCairoPdf(bus.fixturePath("unparsed.pdf"), other));
    ASSERT_EQ(call("load", {bus.fixturePath("unparsed.pdf")}), QVariant(true));
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(stroke("x"))}), QVariant(false));
    EXPECT_TRUE(waitFor([&] {
        const QString log = bus.log("reader");
        return log.contains("FoxitReaderService::addMarkupAnnot(") && log.contains("\"page is not parsed\"");
    }, 5000));
    EXPECT_EQ(call("totalPages").toInt(), 2);
    EXPECT_EQ(call("navigateToPage", {1}), QVariant(true));
}

} // namespace
