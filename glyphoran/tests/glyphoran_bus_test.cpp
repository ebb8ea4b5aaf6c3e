// glyphoran as a program on a private session bus, called through Qt's D-Bus classes.
#include "DeviceRoot.h"
#include "TestBus.h"

#include "SessionService/DevicePaths.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using sessionservice::testbus::PrivateBus;
using sessionservice::testbus::waitFor;

namespace {

const QString kName = QStringLiteral("com.pelu.tezmon.Glyphoran");

class Ready : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public slots:
    void ready() { ++count; }
};

class GlyphoranBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.emplace();
        if (!root->separateDevices())
            GTEST_SKIP() << "no second file system for the user partition";
        bus.emplace();
        ASSERT_TRUE(bus->isUp());
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(sessionservice::kDeviceRootVariable), root->root());
        program = bus->startService(QStringLiteral(GLYPHORAN_PROGRAM), kName, env);
        ASSERT_NE(program, nullptr);
        iface = std::make_unique<QDBusInterface>(kName, QStringLiteral("/"), kName, bus->connection());
        ASSERT_TRUE(iface->isValid());
        ASSERT_TRUE(bus->connection().connect(kName, QStringLiteral("/"), kName, QStringLiteral("ready"), &ready,
                                              SLOT(ready())));
    }
    void TearDown() override
    {
        iface.reset();
        program.reset();
        bus.reset();
        root.reset();
    }

    template <typename T>
    T call(const QString &method, const QVariant &a = {}, const QVariant &b = {})
    {
        QList<QVariant> args;
        for (const QVariant &v : {a, b}) {
            if (v.isValid())
                args << v;
        }
        QDBusReply<T> reply = iface->callWithArgumentList(QDBus::Block, method, args);
        EXPECT_TRUE(reply.isValid()) << method.toStdString() << ": " << reply.error().message().toStdString();
        return reply.value();
    }
    bool busy() { return call<bool>(QStringLiteral("busy")); }
    // Starts a scan and waits until the worker is gone and its result, if any, is in.
    void scanAndWait(int expectedReady)
    {
        QDBusReply<void> started = iface->call(QStringLiteral("start"));
        ASSERT_TRUE(started.isValid());
        ASSERT_TRUE(waitFor([&] { return ready.count >= expectedReady && !busy(); }, 30000));
    }
    QVariant dbValue(const QString &statement)
    {
        QVariant value;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(root->path("/mnt/onboard/.pelu/fonts.sqlite"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement));
            if (query.next())
                value = query.value(0);
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    std::optional<DeviceRoot> root;
    std::optional<PrivateBus> bus;
    std::unique_ptr<QProcess> program;
    std::unique_ptr<QDBusInterface> iface;
    Ready ready;
};

} // namespace

TEST_F(GlyphoranBus, AnswersFromTheTablesBeforeAnyScan)
{
    EXPECT_FALSE(busy());
    EXPECT_EQ(call<QString>(QStringLiteral("findFont"), 6), QStringLiteral("Noto Sans Arabic"));
    for (int system : {0, -1, 99})
        EXPECT_EQ(call<QString>(QStringLiteral("findFont"), system), QString()) << system;
    const struct {
        const char *language;
        const char *font;
    } best[] = {
        {"ja", "NQX-UDKakugo Pr6N M"}, {"en", "Verolam Serif"}, {"", "Verolam Serif"}, {"iu", "Verolam Serif"},
        {"th", "Noto Sans Thai Looped"}, {"zh-Hant", "AR UDJingxihei"}, {"ko", "Noto Serif KR"}, {"xx", ""},
    };
    for (const auto &c : best)
        EXPECT_EQ(call<QString>(QStringLiteral("bestFontForLanguage"), QString::fromLatin1(c.language)),
                  QString::fromLatin1(c.font)) << c.language;
    EXPECT_FALSE(call<bool>(QStringLiteral("hasWritingSystem"), QStringLiteral("Delima"), 1));
    EXPECT_FALSE(call<bool>(QStringLiteral("hasWritingSystem"), QStringLiteral("Noto Sans"), 6));
    EXPECT_TRUE(call<bool>(QStringLiteral("hasWritingSystem"), QStringLiteral("Noto Sans Arabic"), 6));
    EXPECT_FALSE(call<bool>(QStringLiteral("hasWritingSystem"), QStringLiteral("noto sans arabic"), 6));
    EXPECT_EQ(call<QStringList>(QStringLiteral("downloadableFontFamilies")).size(), 10);
    // Only the three groups without a probe are listed on this machine.
    const QVariantMap fonts = call<QVariantMap>(QStringLiteral("fonts"));
    EXPECT_EQ(fonts.value(QStringLiteral("/usr/local/Qt-5.2.1-arm/lib/fonts/ub_arudjingxihei.ttf")).toString(),
              QStringLiteral("AR UDJingxihei"));
    EXPECT_EQ(call<QStringList>(QStringLiteral("pathsForFont"), QStringLiteral("ar udjingxihei")),
              QStringList{QStringLiteral("/usr/local/Qt-5.2.1-arm/lib/fonts/ub_arudjingxihei.ttf")});
}

TEST_F(GlyphoranBus, ScanCataloguesOnceAndRescanInsertsNothing)
{
    ASSERT_TRUE(root->addFont(QStringLiteral("DejaVuSans.ttf")));
    ASSERT_TRUE(root->addFont(QStringLiteral("pelu/NotoSansArabic-Regular.ttf")));
    // Answers hold device paths, never the root prefix.
    const QString path = QStringLiteral("/mnt/onboard/fonts/DejaVuSans.ttf");

    iface->call(QStringLiteral("start"));
    iface->call(QStringLiteral("start"));  // while busy: no second scan
    ASSERT_TRUE(waitFor([&] { return ready.count >= 1 && !busy(); }, 30000));
    EXPECT_EQ(ready.count, 1);
    EXPECT_EQ(dbValue(QStringLiteral("PRAGMA user_version")).toInt(), 2);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT count(*) FROM font")).toInt(), 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT path FROM font")).toString(), path);
    const QVariant lastRow = dbValue(QStringLiteral("SELECT max(rowid) FROM font"));

    const QVariantMap fonts = call<QVariantMap>(QStringLiteral("fonts"));
    EXPECT_EQ(fonts.value(path).toString(), QStringLiteral("DejaVu Sans"));
    // The built-in group of the user partition is listed from its table, not scanned.
    const QString arabic = QStringLiteral("/mnt/onboard/fonts/pelu/NotoSansArabic-Regular.ttf");
    EXPECT_EQ(fonts.value(arabic).toString(), QStringLiteral("Noto Sans Arabic"));
    EXPECT_EQ(call<QStringList>(QStringLiteral("pathsForFont"), QStringLiteral("dejavu sans")), QStringList{path});
    EXPECT_EQ(call<QString>(QStringLiteral("findFont"), 0), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(call<QString>(QStringLiteral("bestFontForLanguage"), QStringLiteral("xx")), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(call<bool>(QStringLiteral("hasWritingSystem"), QStringLiteral("DejaVu Sans"), 0));

    scanAndWait(2);
    EXPECT_EQ(ready.count, 2);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT max(rowid) FROM font")), lastRow);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT count(*) FROM font")).toInt(), 1);
}

TEST_F(GlyphoranBus, ShutdownEndsTheScanWithoutReady)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(root->addFont(QStringLiteral("f%1.ttf").arg(i)));
    iface->call(QStringLiteral("start"));
    iface->call(QStringLiteral("shutdown"));
    ASSERT_TRUE(waitFor([&] { return !busy(); }, 30000));
    // The scan may have finished before the request arrived; then ready came once.
    QCoreApplication::processEvents();
    EXPECT_LE(ready.count, 1);
}

#include "glyphoran_bus_test.moc"
