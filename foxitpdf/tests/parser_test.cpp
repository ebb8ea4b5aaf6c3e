#include "TestCommon.h"

#include "tezmon/FoxitPixmapSurface.h"

#include <cstring>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

struct Parser : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    void SetUp() override { registerTypes(); }
    QDBusMessage call(const QString &member, const QVariantList &args) { return bus.call("parser", member, args); }
    QList<QVariantMap> toc(const QString &path) { return mapList(call("parseTableOfContents", {path}).arguments().value(0)); }
};

QByteArray infoPdf(const QByteArray &mediaBox, const QByteArray &info)
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] >>", info},
                          "/Info 4 0 R");
}

TEST_F(Parser, MetadataHoldsTheTenKeys)
{
    const QString path = bus.fixturePath("meta.pdf");
    ASSERT_TRUE(writeFile(path, infoPdf("0 0 612.9 792.4",
                                        "<< /Title (A Title) /Author (Ann) /CreationDate (D:20200504101112+01'00') "
                                        "/Producer (hand) >>")));
    const QString url = "file://" + path;
    const QDBusMessage reply = call("parseBookMetadata", {url});
    const QVariantMap map = oneMap(reply.arguments().value(0));
    EXPECT_EQ(map.size(), 10);
    EXPECT_EQ(map.value("pelu.contentID").toString(), url);
    EXPECT_EQ(map.value("pelu.mimeType").type(), QVariant::ByteArray);
    EXPECT_EQ(map.value("pelu.mimeType").toByteArray(), "application/pdf");
    EXPECT_EQ(map.value("pelu.pageCount").toInt(), 1);
    EXPECT_EQ(map.value("title").toStringList(), QStringList{"A Title"});
    EXPECT_EQ(map.value("author").toStringList(), QStringList{"Ann"});
    EXPECT_EQ(map.value("producer").toStringList(), QStringList{"hand"});
    EXPECT_EQ(map.value("date").toStringList(), QStringList{"D:20200504101112+01'00'"});
    for (const char *key : {"keywords", "subject", "creator"}) {
        EXPECT_TRUE(map.contains(key)) << key;
        EXPECT_EQ(map.value(key).toStringList(), QStringList()) << key;
    }

    const QDBusMessage size = call("parseCoverSize", {path});
    EXPECT_EQ(size.signature(), "bii");
    EXPECT_EQ(size.arguments(), (QVariantList{true, 612, 792}));
}

TEST_F(Parser, TableOfContentsWalksTheOutlineInOrder)
{
    Document doc;
    doc.pages.resize(6);
    doc.outline = {{"first", 0, 0}, {"child", 2, 1}, {"second", 4, 0}};
    const QString path = bus.fixturePath("toc.pdf");
    ASSERT_TRUE(writeCairoPdf(path, doc));
    const QList<QVariantMap> table = toc(path);
    ASSERT_EQ(table.size(), 3);
    const struct {
        int position, depth;
        const char *title, *suffix;
    } expected[] = {{0, 1, "first", "?page=0&position=0"}, {1, 2, "child", "?page=2&position=1"},
                    {2, 1, "second", "?page=4&position=2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table[i].value("position").toInt(), expected[i].position);
        EXPECT_EQ(table[i].value("depth").toInt(), expected[i].depth);
        EXPECT_EQ(table[i].value("title").toString(), expected[i].title);
        EXPECT_EQ(table[i].value("id").toString(), path + expected[i].suffix);
        EXPECT_EQ(table[i].value("location").toString(), path + expected[i].suffix);
    }
}

TEST_F(Parser, DepthLimitFallbackAndLongTitles)
{
    Document deep;
    deep.pages.resize(2);
    for (int level = 1; level <= 34; ++level)
        deep.outline.push_back({QString("level %1").arg(level), 1, level - 1});
    deep.outline.push_back({QString::fromUtf8("after \xF0\x9F\x93\x96 emoji"), 0, 0});
    ASSERT_TRUE(writeCairoPdf(bus.fixturePath("deep.pdf"), deep));
    const QList<QVariantMap> table = toc(bus.fixturePath("deep.pdf"));
    ASSERT_EQ(table.size(), 33);
    EXPECT_EQ(table[31].value("depth").toInt(), 32);
    EXPECT_EQ(table[31].value("title").toString(), "level 32");
    EXPECT_EQ(table[32].value("title").toString(), QString::fromUtf8("after \xF0\x9F\x93\x96 emoji"));

    Document plain;
    plain.pages.resize(1);
    plain.title = "Only Title";
    ASSERT_TRUE(writeCairoPdf(bus.fixturePath("plain-toc.pdf"), plain));
    const QList<QVariantMap> fallback = toc(bus.fixturePath("plain-toc.pdf"));
    ASSERT_EQ(fallback.size(), 1);
    EXPECT_EQ(fallback[0].value("position").toInt(), 0);
    EXPECT_EQ(fallback[0].value("depth").toInt(), 1);
    EXPECT_EQ(fallback[0].value("id").toString(), bus.fixturePath("plain-toc.pdf") + "?page=0&position=1");
    EXPECT_EQ(fallback[0].value("title").toStringList(), QStringList{"Only Title"});
}

TEST_F(Parser, HostileOutlinesGiveFiniteTables)
{
    ASSERT_TRUE(writeFile(bus.fixturePath("cycle.pdf"),
                          handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                          "<< /Type /Outlines /First 5 0 R /Last 6 0 R >>",
                                          "<< /Title (a) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
                                          "<< /Title (b) /Parent 4 0 R /Next 5 0 R /Dest [3 0 R /Fit] >>"})));
    const QList<QVariantMap> cycle = toc(bus.fixturePath("cycle.pdf"));
    EXPECT_GE(cycle.size(), 1);
    EXPECT_LE(cycle.size(), 4);

    QList<QByteArray> deep = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                              "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>"};
    for (int i = 0; i < 100000; ++i) {
        const int self = 5 + i;
        QByteArray item = "<< /Title (l) /Parent " + QByteArray::number(self == 5 ? 4 : self - 1) + " 0 R /Dest [3 0 R /Fit]";
        if (i + 1 < 100000)
            item += " /First " + QByteArray::number(self + 1) + " 0 R";
        deep.append(item + " >>");
    }
    ASSERT_TRUE(writeFile(bus.fixturePath("nested.pdf"), handWrittenPdf(deep)));
    EXPECT_EQ(toc(bus.fixturePath("nested.pdf")).size(), 32);
}

TEST_F(Parser, CoverStretchesPageZeroOntoTheCallersSurface)
{
    Document doc;
    doc.pages.resize(1);
    doc.pages[0].blackRects.push_back(QRectF(0, 0, 306, 396)); // upper left quarter
    const QString path = bus.fixturePath("cover.pdf");
    ASSERT_TRUE(writeCairoPdf(path, doc));
    FoxitPixmapSurface cover("cover", QSize(100, 200), true);
    ASSERT_TRUE(cover.isValid());
    std::memset(cover.data(), 0x55, size_t(cover.byteCount()));
    const QDBusMessage reply = call("parseCover", {path, 100, 200});
    EXPECT_EQ(reply.arguments().value(0).toString(), path);
    const QImage image = cover.getImage();
    EXPECT_EQ(qGray(image.pixel(10, 10)), 0);
    EXPECT_EQ(qGray(image.pixel(45, 95)), 0);
    EXPECT_EQ(qGray(image.pixel(55, 10)), 255);
    EXPECT_EQ(qGray(image.pixel(10, 105)), 255);
    EXPECT_EQ(qGray(image.pixel(99, 199)), 255);
}

TEST_F(Parser, MissingOrSmallerCoverSurfacesAreNeverWritten)
{
    Document doc;
    doc.pages.resize(1);
    const QString path = bus.fixturePath("cover2.pdf");
    ASSERT_TRUE(writeCairoPdf(path, doc));
    EXPECT_EQ(call("parseCover", {path, 50, 50}).arguments().value(0).toString(), path); // no surface at all
    FoxitPixmapSurface small("cover", QSize(20, 20), true);
    std::memset(small.data(), 0x55, size_t(small.byteCount()));
    EXPECT_EQ(call("parseCover", {path, 50, 50}).arguments().value(0).toString(), path);
    EXPECT_EQ(small.data()[0], 0x55);
    EXPECT_EQ(small.data()[small.byteCount() - 1], 0x55);
}

TEST_F(Parser, BadFilesAnswerEmptyAndTheNextCallIsServed)
{
    writeBadFiles(bus);
    const struct {
        const char *member;
        const char *signature;
    } calls[] = {
        {"parseBookMetadata", "QVariantMap FoxitParserService::parseBookMetadata(const QString&) couldn't load"},
        {"parseTableOfContents",
         "QList<QMap<QString, QVariant> > FoxitParserService::parseTableOfContents(const QString&) couldn't load"},
        {"parseCoverSize", "bool FoxitParserService::parseCoverSize(const QString&, int&, int&) couldn't load"},
        {"parseCover", "QString FoxitParserService::parseCover(const QString&, int, int) couldn't load"},
    };
    for (const char *name : kBadFiles) {
        const QString path = bus.fixturePath(name);
        for (const auto &c : calls) {
            QVariantList args{path};
            if (QByteArray(c.member) == "parseCover")
                args << 10 << 10;
            const QDBusMessage reply = call(c.member, args);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name << " " << c.member;
            const QString expectedLog = QString::fromLatin1(c.signature) + " \"" + path + "\"";
            EXPECT_TRUE(waitFor([&] { return bus.log("parser").contains(expectedLog); }, 5000))
                << expectedLog.toStdString();
            const QByteArray member(c.member);
            if (member == "parseBookMetadata")
                EXPECT_TRUE(oneMap(reply.arguments().value(0)).isEmpty()) << name;
            else if (member == "parseTableOfContents")
                EXPECT_TRUE(mapList(reply.arguments().value(0)).isEmpty()) << name;
            else if (member == "parseCoverSize")
                EXPECT_EQ(reply.arguments().value(0), QVariant(false)) << name;
            else
                EXPECT_EQ(reply.arguments().value(0).toString(), path) << name;
        }
    }
    EXPECT_EQ(call("parseCoverSize", {bus.fixturePath("owner.pdf")}).arguments(), (QVariantList{true, 612, 792}));
}

} // namespace
