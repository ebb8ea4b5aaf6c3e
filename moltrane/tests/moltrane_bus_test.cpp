// moltrane as a program on a private session bus, called through Qt's D-Bus classes.
#include "sample_texts.h"
#include "TestBus.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QTextCodec>

#include <gtest/gtest.h>

using sessionservice::testbus::PrivateBus;

namespace {

const QString kName = QStringLiteral("com.pelu.tezmon.Moltrane");

class MoltraneBus : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bus = new PrivateBus;
        ASSERT_TRUE(bus->isUp());
        program = bus->startService(QStringLiteral(MOLTRANE_PROGRAM), kName).release();
        ASSERT_NE(program, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete program;
        delete bus;
    }
    void SetUp() override
    {
        ASSERT_NE(program, nullptr);
        iface = std::make_unique<QDBusInterface>(kName, QStringLiteral("/"), kName, bus->connection());
        ASSERT_TRUE(iface->isValid());
    }

    QString codec(const QByteArray &bytes)
    {
        QDBusReply<QString> reply = iface->call(QStringLiteral("codecForBytes"), bytes);
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return reply.value();
    }
    QList<int> writingSystems(const QByteArray &bytes)
    {
        QDBusReply<QList<int>> reply = iface->call(QStringLiteral("writingSystemsForUTF8Bytes"), bytes);
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return reply.value();
    }

    static PrivateBus *bus;
    static QProcess *program;
    std::unique_ptr<QDBusInterface> iface;
};

PrivateBus *MoltraneBus::bus = nullptr;
QProcess *MoltraneBus::program = nullptr;

} // namespace

TEST_F(MoltraneBus, CodecForBytes)
{
    EXPECT_EQ(codec("Hi!"), QStringLiteral("UTF-8"));
    EXPECT_EQ(codec(QByteArray()), QStringLiteral("UTF-8"));
    EXPECT_EQ(codec(kJapanese), QStringLiteral("UTF-8"));
    EXPECT_EQ(codec(kEnglish), QStringLiteral("UTF-8"));

    QTextCodec *gb2312 = QTextCodec::codecForName("GB2312");
    ASSERT_NE(gb2312, nullptr);
    const QByteArray chinese = gb2312->fromUnicode(QString::fromUtf8(kChinese).repeated(2));
    ASSERT_GE(chinese.size(), 200);
    EXPECT_EQ(codec(chinese), QStringLiteral("GB18030"));
}

TEST_F(MoltraneBus, WritingSystemsOfLongTexts)
{
    const struct {
        const char *text;
        QList<int> systems;
    } cases[] = {
        {kEnglish, {1}}, {kRussian, {3}}, {kJapanese, {27}}, {kChinese, {25}}, {kKorean, {28}}, {kKhmer, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writingSystems(c.text), c.systems) << c.text;
    EXPECT_TRUE(writingSystems("abc").isEmpty());
}

TEST_F(MoltraneBus, Languages)
{
    QDBusReply<QStringList> languages = iface->call(QStringLiteral("languageForUTF8Bytes"), QByteArray(kRussian));
    EXPECT_EQ(languages.value(), QStringList{QStringLiteral("ru")});
    languages = iface->call(QStringLiteral("languageForUTF8Bytes"), QByteArray("abc"));
    ASSERT_TRUE(languages.isValid());
    EXPECT_TRUE(languages.value().isEmpty());

    QDBusReply<QString> language = iface->call(QStringLiteral("languageForString"), QString::fromUtf8(kKorean));
    EXPECT_EQ(language.value(), QStringLiteral("ko"));
    language = iface->call(QStringLiteral("languageForString"), QStringLiteral("..."));
    EXPECT_EQ(language.value(), QStringLiteral("un"));
}

TEST_F(MoltraneBus, IntrospectionListsTheMethodsInOrder)
{
    QDBusInterface introspectable(kName, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                  bus->connection());
    QDBusReply<QString> xml = introspectable.call(QStringLiteral("Introspect"));
    ASSERT_TRUE(xml.isValid());
    const QString text = xml.value();
    const char *const fragments[] = {
        "<interface name=\"com.pelu.tezmon.Moltrane\">",
        "<method name=\"codecForBytes\">\n      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
        "      <arg direction=\"out\" type=\"s\" name=\"codec\"/>",
        "<method name=\"languageForUTF8Bytes\">\n      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
        "      <arg direction=\"out\" type=\"as\" name=\"languages\"/>",
        "<method name=\"languageForString\">\n      <arg direction=\"in\" type=\"s\" name=\"s\"/>\n"
        "      <arg direction=\"out\" type=\"s\" name=\"language\"/>",
        "<method name=\"writingSystemsForUTF8Bytes\">\n      <arg direction=\"in\" type=\"ay\" name=\"bytes\"/>\n"
        "      <arg direction=\"out\" type=\"ai\" name=\"writingSystems\"/>\n"
        "      <annotation value=\"QList&lt;int&gt;\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>",
    };
    int from = 0;
    for (const char *fragment : fragments) {
        const int at = text.indexOf(QString::fromUtf8(fragment), from);
        EXPECT_GE(at, from) << fragment << "\n" << text.toStdString();
        from = std::max(from, at);
    }
}
