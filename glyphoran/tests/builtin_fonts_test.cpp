#include "BuiltinFonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glyphoran;

namespace {

void touch(const QString &path, const QByteArray &content = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class FontFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("encrypted")));
    }
    QMap<QString, QString> listed()
    {
        QMap<QString, QString> fonts;
        addBuiltinFontsFrom(fonts, user.path(), system.path());
        return fonts;
    }
    QString sys(const char *name) const { return system.path() + QLatin1Char('/') + QLatin1String(name); }
    QString usr(const char *name) const { return user.path() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir user;
    QTemporaryDir system;
};

} // namespace

TEST(LanguageTable, MapsExactCodes)
{
    const struct {
        QByteArray code;
        QFontDatabase::WritingSystem system;
    } cases[] = {
        {"", QFontDatabase::Latin},       {"en", QFontDatabase::Latin},     {"tr", QFontDatabase::Latin},
        {"nb", QFontDatabase::Latin},     {"zh-Hant", QFontDatabase::TraditionalChinese},
        {"zh", QFontDatabase::SimplifiedChinese}, {"ja", QFontDatabase::Japanese},
        {"gr", QFontDatabase::Greek},     {"iu", QFontDatabase::Vietnamese}, {"lo", QFontDatabase::Lao},
        {"EN", QFontDatabase::Any},       {"en-US", QFontDatabase::Any},    {"en_GB", QFontDatabase::Any},
        {"zh-TW", QFontDatabase::Any},    {"zh-hant", QFontDatabase::Any},  {"el", QFontDatabase::Any},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writingSystemForLanguage(c.code), c.system) << c.code.constData();
}

TEST(WritingSystemTable, FirstRowWins)
{
    ASSERT_EQ(builtinFontWritingSystems.size(), 35);
    const struct {
        int system;
        const char *family;
    } cases[] = {
        {QFontDatabase::Thai, "Noto Sans Thai Looped"}, {QFontDatabase::Lao, "Noto Sans Lao Looped"},
        {QFontDatabase::Japanese, "NQX-UDKakugo Pr6N M"}, {QFontDatabase::Korean, "Noto Serif KR"},
        {QFontDatabase::Latin, "Verolam Serif"},        {29, "Verolam Serif"},
        {QFontDatabase::Arabic, "Noto Sans Arabic"},    {QFontDatabase::SimplifiedChinese, "AR UDJingxihei"},
        {QFontDatabase::Any, ""},                       {-1, ""}, {99, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstBuiltinFamilyFor(c.system), QString::fromLatin1(c.family)) << c.system;
}

TEST(WritingSystemTable, RowByContainedName)
{
    const struct {
        const char *name;
        const char *family;  // null: no row
    } cases[] = {
        {"Noto Sans", "Noto Sans"}, {"Noto", "Noto Serif Armenian"}, {"Sans", "Verolam Sans"},
        {"", "Verolam Serif"},      {"noto sans", nullptr},          {"Delima", nullptr},
    };
    for (const auto &c : cases) {
        const FontWritingSystem *row = builtinRowContaining(QString::fromLatin1(c.name));
        if (c.family)
            EXPECT_TRUE(row && row->family == QLatin1String(c.family)) << c.name;
        else
            EXPECT_EQ(row, nullptr) << c.name;
    }
}

TEST(Downloadable, TenFamiliesInOrder)
{
    const QStringList families = downloadableFontFamilies();
    ASSERT_EQ(families.size(), 10);
    EXPECT_EQ(families.first(), QStringLiteral("Noto Sans Lao Looped"));
    EXPECT_EQ(families.last(), QStringLiteral("Noto Serif Tamil"));
}

TEST_F(FontFolders, OnlyGroupsWithoutProbeWhenNothingIsThere)
{
    const QMap<QString, QString> fonts = listed();
    ASSERT_EQ(fonts.size(), 3);
    EXPECT_EQ(fonts.value(sys("NQX-TsukuMinPr6N-RB.ttf")), QStringLiteral("NQX-TsukuMin Pr6N RB"));
    EXPECT_EQ(fonts.value(sys("NQX-UDKakugoPr6N-M.ttf")), QStringLiteral("NQX-UDKakugo Pr6N M"));
    EXPECT_EQ(fonts.value(sys("ub_arudjingxihei.ttf")), QStringLiteral("AR UDJingxihei"));
}

TEST_F(FontFolders, EveryProbePresentListsAllFiles)
{
    const char *const systemProbes[] = {
        "Amasis.ttf", "georgia.ttf", "Avenir.ttf", "Rockwell.ttf", "PeluTezmon.ttf", "OpenDyslexic-Regular.otf",
        "Bariol-Regular.otf", "Dyslexie.ttf", "Delima.ttf", "Felbridge.ttf", "TimesNewRoman.ttf",
        "VerolamSansUIApp-Regular.ttf", "VerolamSerifApp-Regular.ttf", "Bitter-Regular.ttf", "Vollkorn-Regular.ttf",
        "AtkinsonHyperlegible-Regular.ttf", "Ubuntu-Regular.ttf", "Texturina-Regular.ttf", "NotoSans-Regular.ttf",
    };
    for (const char *probe : systemProbes)
        touch(sys(probe));
    for (const char *probe : {"GillSans.ttf", "Caecilia.ttf", "Malabar.ttf"})
        touch(sys(probe), "x");
    const char *const userProbes[] = {
        "encrypted/arshuyuansongg30_bd.ttf", "encrypted/ub_arming.ttf", "STIXTwoMath-Regular.otf",
        "VelinorInter-Regular.otf", "STIXTwoText-Regular.otf", "NotoSansArabic-Regular.ttf",
        "NotoSansBengali-Regular.ttf", "NotoSansCanadianAboriginal-Regular.ttf", "NotoSerifArmenian-Regular.ttf",
        "NotoSerifDevanagari-Regular.ttf", "NotoSerifHebrew-Regular.ttf", "NotoSerifKR-Regular.otf",
        "NotoSerifTamil-Regular.ttf", "NotoSansThaiLooped-Regular.ttf", "NotoSansLaoLooped-Regular.ttf",
    };
    for (const char *probe : userProbes)
        touch(usr(probe));
    const QMap<QString, QString> fonts = listed();
    EXPECT_EQ(fonts.size(), 115);
    EXPECT_EQ(fonts.value(usr("encrypted/ub_arming.ttf")), QStringLiteral("AR Ming"));
    EXPECT_EQ(fonts.value(sys("GillSans-BoldItalic.ttf")), QStringLiteral("Gill Sans"));
    EXPECT_EQ(fonts.value(sys("georgiaz.ttf")), QStringLiteral("Georgia"));
}

TEST_F(FontFolders, ProbesDecideForTheWholeGroup)
{
    touch(sys("GillSans.ttf"));   // empty: fails the size test
    touch(sys("Amasis.ttf"));     // the other Amasis files are missing
    touch(sys("Caecilia.ttf"), "data");
    const QMap<QString, QString> fonts = listed();
    for (const char *file : {"GillSans.ttf", "GillSans-Bold.ttf", "GillSans-Italic.ttf", "GillSans-BoldItalic.ttf"})
        EXPECT_FALSE(fonts.contains(sys(file))) << file;
    for (const char *file : {"Amasis.ttf", "Amasis-Bold.ttf", "Amasis-Italic.ttf", "Amasis-BoldItalic.ttf"})
        EXPECT_EQ(fonts.value(sys(file)), QStringLiteral("Amasis")) << file;
    EXPECT_EQ(fonts.value(sys("Caecilia-Bold.ttf")), QStringLiteral("Caecilia"));
    EXPECT_EQ(fonts.size(), 3 + 4 + 4);
}

TEST_F(FontFolders, ListedFilesReplaceEntriesOfTheSamePath)
{
    QMap<QString, QString> fonts{{sys("georgia.ttf"), QStringLiteral("Other")}};
    addBuiltinFontsFrom(fonts, user.path(), system.path());
    EXPECT_EQ(fonts.value(sys("georgia.ttf")), QStringLiteral("Other"));
    touch(sys("georgia.ttf"));
    addBuiltinFontsFrom(fonts, user.path(), system.path());
    EXPECT_EQ(fonts.value(sys("georgia.ttf")), QStringLiteral("Georgia"));
}
