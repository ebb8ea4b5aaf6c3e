#include "DeviceRoot.h"
#include "GlyphoranService.h"
#include "TestBus.h"
#include "service/GlyphoranWorker.h"

#include "SessionService/Frame.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

struct ScanResult {
    int doneCount = 0;
    QMap<QString, QString> fonts;
    FontWritingSystemMap writingSystems;
};

class Worker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sessionservice::testbus::ensureApplication();
        g_warnings.clear();
        qInstallMessageHandler(collectWarnings);
        root.emplace();
        if (!root->separateDevices())
            GTEST_SKIP() << "no second file system for the user partition";
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        root.reset();
    }

    // One scan, run on the test's thread as the pool would run it.
    ScanResult scan(bool abortFirst = false)
    {
        ScanResult result;
        GlyphoranWorker worker;
        QObject::connect(&worker, &GlyphoranWorker::done, [&](const auto &fonts, const auto &systems) {
            ++result.doneCount;
            result.fonts = fonts;
            result.writingSystems = systems;
        });
        if (abortFirst)
            worker.abort();
        worker.run();
        return result;
    }

    // Runs statements on the database file through a connection of the test.
    QList<QVariantList> sql(const QString &statement) { return sqlIn(*root, statement); }
    QList<QVariantList> sqlIn(const DeviceRoot &in, const QString &statement)
    {
        QList<QVariantList> rows;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(in.path("/mnt/onboard/.pelu/fonts.sqlite"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                rows << row;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }
    int userVersion() { return sql(QStringLiteral("PRAGMA user_version")).value(0).value(0).toInt(); }
    // What the service stores and answers: the device path.
    static QString fontPath(const char *relative) { return QStringLiteral("/mnt/onboard/fonts/") + QLatin1String(relative); }
    // Where the test reaches the file.
    QString hostFontPath(const char *relative) const { return root->path("/mnt/onboard/fonts/") + QLatin1String(relative); }

    std::optional<DeviceRoot> root;
};

} // namespace

TEST_F(Worker, FirstScanMigratesAndCataloguesRealFonts)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("DejaVuSans.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("sub/MATH.TTF"), QStringLiteral(DEJAVU_MATH)));
    const ScanResult result = scan();
    EXPECT_EQ(result.doneCount, 1);
    EXPECT_EQ(userVersion(), 2);
    EXPECT_EQ(result.fonts.value(fontPath("DejaVuSans.ttf")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(result.fonts.value(fontPath("sub/MATH.TTF")), QStringLiteral("DejaVu Math TeX Gyre"));
    // Qt reads no writing systems from DejaVu Sans's short OS/2 table: stored as 0 (any).
    EXPECT_EQ(result.writingSystems.value(QStringLiteral("DejaVu Sans")), QList<QFontDatabase::WritingSystem>{QFontDatabase::Any});
    const auto rows = sql(QStringLiteral("SELECT path, writingSystems FROM font WHERE family = 'dejavu math tex gyre'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("1,2,19,29"));
    EXPECT_EQ(sql(QStringLiteral("SELECT writingSystems FROM font WHERE family = 'DejaVu Sans'")).value(0).value(0),
              QVariant(QStringLiteral("0")));
}

TEST_F(Worker, UnchangedFolderInsertsNothingAndChangesAreFollowed)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("a.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("b.otf"), QStringLiteral(DEJAVU_MONO)));
    const ScanResult first = scan();
    const QVariant lastRow = sql(QStringLiteral("SELECT max(rowid) FROM font")).value(0).value(0);

    const ScanResult second = scan();
    EXPECT_EQ(second.doneCount, 1);
    EXPECT_EQ(second.fonts, first.fonts);
    EXPECT_EQ(sql(QStringLiteral("SELECT max(rowid) FROM font")).value(0).value(0), lastRow);

    ASSERT_TRUE(QFile::remove(hostFontPath("a.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("c.ttf")));
    const ScanResult third = scan();
    EXPECT_EQ(third.fonts.keys(), (QStringList{fontPath("b.otf"), fontPath("c.ttf")}));
}

TEST_F(Worker, PathsAreDevicePathsUnderAnyRoot)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("DejaVuSans.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("sub/Mono.ttf"), QStringLiteral(DEJAVU_MONO)));
    const ScanResult first = scan();
    EXPECT_EQ(first.fonts.keys(), (QStringList{fontPath("DejaVuSans.ttf"), fontPath("sub/Mono.ttf")}));
    const QString rowsQuery = QStringLiteral("SELECT rowid, path, family, writingSystems FROM font ORDER BY path");
    const auto rows = sql(rowsQuery);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), fontPath("DejaVuSans.ttf"));
    EXPECT_EQ(rows[1][1].toString(), fontPath("sub/Mono.ttf"));

    // The same partition reached under another root: nothing is purged or added.
    DeviceRoot other;
    ASSERT_TRUE(other.addFont(QStringLiteral("DejaVuSans.ttf")));
    ASSERT_TRUE(other.addFont(QStringLiteral("sub/Mono.ttf"), QStringLiteral(DEJAVU_MONO)));
    ASSERT_TRUE(QDir().mkpath(other.path("/mnt/onboard/.pelu")));
    ASSERT_TRUE(QFile::copy(root->path("/mnt/onboard/.pelu/fonts.sqlite"), other.path("/mnt/onboard/.pelu/fonts.sqlite")));
    const ScanResult second = scan();
    EXPECT_EQ(second.fonts, first.fonts);
    EXPECT_EQ(sqlIn(other, rowsQuery), rows);
}

TEST_F(Worker, BuiltinFolderIsNeverCatalogued)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("pelu/NotoSans.ttf")));
    scan();
    // A row left from before is purged too. File names with quotes stay plain data.
    sql(QStringLiteral("INSERT INTO font VALUES('%1', 'Old', '1')").arg(fontPath("pelu/Old.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("it's'); DROP TABLE font; --.ttf")));
    const ScanResult result = scan();
    EXPECT_EQ(result.fonts.keys(), QStringList{fontPath("it's'); DROP TABLE font; --.ttf")});
}

TEST_F(Worker, StoredPathInOtherCaseKeepsItsRow)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("Face.ttf")));
    scan();
    sql(QStringLiteral("UPDATE font SET path = upper(path)"));
    const ScanResult result = scan();
    EXPECT_EQ(result.fonts.keys(), QStringList{fontPath("Face.ttf").toUpper()});
    EXPECT_FALSE(g_warnings.isEmpty());  // the insert under the walked spelling fails
}

TEST_F(Worker, VersionOneOnlyEmptiesTheTable)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("a.ttf")));
    scan();
    sql(QStringLiteral("UPDATE font SET writingSystems = '77'"));
    sql(QStringLiteral("PRAGMA user_version = 1"));
    const ScanResult result = scan();
    EXPECT_EQ(userVersion(), 2);
    // The row was deleted and written again with real writing systems.
    EXPECT_NE(sql(QStringLiteral("SELECT writingSystems FROM font")).value(0).value(0).toString(), QStringLiteral("77"));
    EXPECT_EQ(result.fonts.size(), 1);
}

TEST_F(Worker, BrokenFontFileStaysOut)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("good.ttf")));
    QFile broken(hostFontPath("broken.ttf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();
    const ScanResult result = scan();
    EXPECT_EQ(result.fonts.keys(), QStringList{fontPath("good.ttf")});
    EXPECT_FALSE(g_warnings.isEmpty());
}

TEST_F(Worker, AbortedScanEmitsNothing)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("a.ttf")));
    const ScanResult result = scan(true);
    EXPECT_EQ(result.doneCount, 0);
    EXPECT_TRUE(sql(QStringLiteral("SELECT * FROM font")).isEmpty());
}

TEST(WorkerUnmounted, WritesNothing)
{
    sessionservice::testbus::ensureApplication();
    g_warnings.clear();
    qInstallMessageHandler(collectWarnings);
    DeviceRoot root(false);
    root.addFont(QStringLiteral("a.ttf"));
    int done = 0;
    {
        GlyphoranWorker worker;
        QObject::connect(&worker, &GlyphoranWorker::done, [&] { ++done; });
        worker.run();
    }
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(QFile::exists(root.path("/mnt/onboard/.pelu/fonts.sqlite")));
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_EQ(g_warnings[0], QStringLiteral("GlyphoranWorker::GlyphoranWorker() cowardly avoiding writing to unmounted /mnt/onboard"));
}
