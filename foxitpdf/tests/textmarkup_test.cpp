#include "TestCommon.h"

#include "pdfsdk/pdfsdk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

QVariantMap pick(const QString &id, int type)
{
    return {{"command", 7}, {"markup.id", id}, {"markup_tool.type", type}, {"markup_tool.color", 0xFFFFFF00u},
            {"markup_tool.width", 1}, {"markup_tool.opacity", 100}};
}
QVariantMap point(int command, double x, double y) { return {{"command", command}, {"p.x", x}, {"p.y", y}}; }

// Every "/QuadPoints" array of a dictionary whose "/Subtype" is the given name, from qpdf's JSON.
void collectQuads(const QJsonValue &value, const QString &subtype, QList<QList<double>> &out)
{
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        if (o.value("/Subtype").toString() == subtype && o.value("/QuadPoints").isArray()) {
            QList<double> numbers;
            for (const QJsonValue &n : o.value("/QuadPoints").toArray())
                numbers << n.toDouble();
            out << numbers;
        }
        for (const QJsonValue &v : o)
            collectQuads(v, subtype, out);
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            collectQuads(v, subtype, out);
    }
}

struct TextMarkup : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    QString path;
    std::vector<pdfsdk::FloatRect> lines; // page space, one per line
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
    // Three lines of text at baselines 200, 240 and 280 (y down); viewport = page size.
    void open(const QString &name)
    {
        path = bus.fixturePath(name);
        Document doc;
        doc.pages.resize(1);
        doc.pages[0].texts = {{72, 200, "First marked line here", 20}, {72, 240, "second line in between", 20},
                              {72, 280, "third and last line", 20}};
        ASSERT_TRUE(writeCairoPdf(path, doc));
        pdfsdk::PDFDoc pdf(path.toUtf8().constData());
        ASSERT_EQ(pdf.Load(), 0);
        pdfsdk::PDFPage page = pdf.GetPage(0);
        page.StartParse().Continue();
        lines = pdfsdk::TextPage(page).GetTextRectArrayByRect(pdfsdk::FloatRect(0, 0, 612, 792));
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(call("load", {path}), QVariant(true));
        ASSERT_EQ(call("navigateToPage", {0}), QVariant(true));
        ASSERT_EQ(call("setViewport", {612, 792}), QVariant(true));
    }
    QList<QVariantMap> pageAnnotations()
    {
        recorder.messages.clear();
        call("getPageAnnotations", {0});
        waitFor([&] { return !recorder.named("pageAnnotations").isEmpty(); }, 5000);
        const QList<QDBusMessage> sent = recorder.named("pageAnnotations");
        return sent.isEmpty() ? QList<QVariantMap>() : mapList(sent[0].arguments().value(0));
    }
    QList<QList<double>> savedQuads(const QString &subtype)
    {
        QProcess qpdf;
        qpdf.start("qpdf", {"--json", path});
        qpdf.waitForFinished(30000);
        QList<QList<double>> quads;
        collectQuads(QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object(), subtype, quads);
        return quads;
    }
};

TEST_F(TextMarkup, AHighlightCoversTheLineFromTheClampedStartToTheEnd)
{
    open("one.pdf");
    const pdfsdk::FloatRect line = lines[0];
    const double middle = 792 - (line.bottom + line.top) / 2; // viewport y of the line's middle
    const QList<QVariantMap> commands = {pick("hl", 1), point(0, 20, middle), point(1, 150, middle)};
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(commands)}), QVariant(true));

    const QList<QVariantMap> maps = pageAnnotations();
    ASSERT_EQ(maps.size(), 2) << bus.log("reader").toStdString();
    EXPECT_EQ(maps[0], (QVariantMap{{"command", 7}, {"markup_tool.id", "hl"}, {"markup_tool.type", 1}}));
    EXPECT_EQ(maps[1].value("command").toInt(), 8);
    EXPECT_NEAR(maps[1].value("x1").toInt(), line.left, 1);
    EXPECT_NEAR(maps[1].value("y1").toInt(), 792 - line.top, 1);
    EXPECT_NEAR(maps[1].value("x2").toInt(), 150, 1);
    EXPECT_NEAR(maps[1].value("y2").toInt(), 792 - line.bottom, 1);

    EXPECT_EQ(call("unload"), QVariant(true));
    const QList<QList<double>> quads = savedQuads("/Highlight");
    ASSERT_EQ(quads.size(), 1);
    ASSERT_EQ(quads[0].size(), 8);
    const QList<double> expected = {line.left, line.top, 150, line.top, line.left, line.bottom, 150, line.bottom};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(quads[0][i], expected[i], 0.01) << "coordinate " << i;
}

TEST_F(TextMarkup, ThreeLinesSwappedPointsAndEmptyBands)
{
    open("three.pdf");
    const double top = 792 - (lines[0].bottom + lines[0].top) / 2, bottom = 792 - (lines[2].bottom + lines[2].top) / 2;
    // The pen moved upward: the points are swapped first.
    const QList<QVariantMap> commands = {pick("three", 1), point(0, 120, bottom), point(1, 200, top)};
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(commands)}), QVariant(true));
    const QList<QVariantMap> maps = pageAnnotations();
    ASSERT_EQ(maps.size(), 4);
    EXPECT_NEAR(maps[1].value("x1").toInt(), 200, 1);              // from the upper point
    EXPECT_NEAR(maps[1].value("x2").toInt(), lines[0].right, 1);   // to the first line's end
    EXPECT_NEAR(maps[2].value("x1").toInt(), lines[1].left, 1);    // the whole middle line
    EXPECT_NEAR(maps[2].value("x2").toInt(), lines[1].right, 1);
    EXPECT_NEAR(maps[3].value("x1").toInt(), lines[2].left, 1);    // the last line's start
    EXPECT_NEAR(maps[3].value("x2").toInt(), 120, 1);              // to the lower point

    const QList<QVariantMap> empty = {pick("none", 1), point(0, 100, 600), point(1, 300, 700)};
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(empty)}), QVariant(true));
    EXPECT_TRUE(waitFor([&] {
        return bus.log("reader").contains(
            "virtual bool TextMarkupAnnotation::isValid() No Text PDF Objects between Start and End points.");
    }, 5000));
    EXPECT_EQ(pageAnnotations().size(), 4);
}

TEST_F(TextMarkup, OtherToolsStoreTheirSubtypesWhichAreNotReadBack)
{
    open("others.pdf");
    const double middle = 792 - (lines[1].bottom + lines[1].top) / 2;
    QList<QVariantMap> commands;
    int n = 0;
    for (int type : {5, 3, 4}) { // underline, strike-out, squiggly
        commands << pick(QString("t%1").arg(n++), type) << point(0, 80, middle) << point(1, 200, middle);
    }
    EXPECT_EQ(call("addMarkupAnnot", {QVariant::fromValue(commands)}), QVariant(true));
    EXPECT_TRUE(pageAnnotations().isEmpty());
    EXPECT_EQ(call("unload"), QVariant(true));
    pdfsdk::PDFDoc doc(path.toUtf8().constData());
    ASSERT_EQ(doc.Load(), 0);
    pdfsdk::PDFPage page = doc.GetPage(0);
    QList<int> types;
    for (int i = 0; i < page.GetAnnotCount(); ++i)
        types << page.GetAnnot(i).GetType();
    EXPECT_EQ(types, (QList<int>{10, 12, 11}));
    EXPECT_EQ(savedQuads("/Underline").size(), 1);
    EXPECT_EQ(savedQuads("/StrikeOut").size(), 1);
    EXPECT_EQ(savedQuads("/Squiggly").size(), 1);
}

} // namespace
