#include "EncodingDetector.h"
#include "LanguageDetection.h"
#include "MoltraneService.h"
#include "sample_texts.h"

#include <gtest/gtest.h>

using namespace moltrane;

namespace {

class CountingDetector final : public EncodingDetector
{
public:
    explicit CountingDetector(int *calls) : m_calls(calls) {}
    QByteArray detect(const QByteArray &) override
    {
        ++*m_calls;
        return "WINDOWS-1252";
    }

private:
    int *m_calls;
};

} // namespace

TEST(CodecName, MapsDetectorAnswers)
{
    const struct {
        const char *detected;
        const char *reported;
    } cases[] = {
        {"ASCII", "UTF-8"},         {"UTF-8", "UTF-8"},       {"utf-8", "UTF-8"},
        {"GB18030", "GB18030"},     {"GB2312", "GB18030"},    {"GBK", "GB18030"},
        {"SHIFT_JIS", "SHIFT_JIS"}, {"ISO-8859-5", "ISO-8859-5"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codecNameFor(c.detected), QString::fromLatin1(c.reported)) << c.detected;
}

TEST(CodecForBytes, ShortInputIsUtf8WithoutAskingTheDetector)
{
    int calls = 0;
    MoltraneService service(nullptr, std::make_unique<CountingDetector>(&calls));
    for (const QByteArray &bytes : {QByteArray(), QByteArray("a"), QByteArray("\xff\xfe"), QByteArray("Hi!")})
        EXPECT_EQ(service.codecForBytes(bytes), QStringLiteral("UTF-8"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(service.codecForBytes("caf\xe9 au lait"), QStringLiteral("WINDOWS-1252"));
    EXPECT_EQ(calls, 1);
}

TEST(WellFormedUtf8, BlanksOnlyTheBytesOfBrokenSequences)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"plain", "plain"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"\xe6\x97\xa5\xf0\x9f\x98\x80", "\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"a\x80z", "a z"},                 // stray continuation byte
        {"a\xc3", "a "},                   // cut at the end
        {"\xe6\x97z", "  z"},              // cut in the middle
        {"\xc0\xaf", "  "},                // overlong form
        {"\xed\xa0\x80", "   "},           // surrogate
        {"\xf4\x90\x80\x80", "    "},      // above U+10FFFF
        {"\xff\xfe", "  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wellFormedUtf8(c.in), c.out) << c.in.toHex().constData();
}

TEST(WritingSystemForScript, FollowsTheScriptTable)
{
    const struct {
        int script;
        const char *code;
        int system;
    } cases[] = {
        {0, "en", kEndOfScripts}, {1, "en", 1},  {3, "ru", 3},   {23, "ka", 23},
        {24, "zh-Hant", 26},      {24, "ja", 27}, {24, "ko", 28}, {24, "zh", 25},
        {24, "ZH-HANT", 25},      {25, "am", kNoWritingSystem},   {27, "iu", kNoWritingSystem},
        {28, "sga", 31},          {29, "non", 32}, {30, "km", kNoWritingSystem}, {40, "xx", kNoWritingSystem},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writingSystemForScript(c.script, c.code), c.system) << c.script << " " << c.code;
}

TEST(Languages, ShortInputGivesNothing)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("abc")}) {
        EXPECT_TRUE(languagesOfUtf8(bytes).isEmpty());
        EXPECT_TRUE(writingSystemsOfUtf8(bytes).isEmpty());
    }
}

TEST(Languages, RepeatedPassesListEachCodeOnce)
{
    // Long stretches without letters make the summary come back several times.
    QByteArray mixed;
    for (int i = 0; i < 4; ++i)
        mixed += QByteArray(400, '7') + ' ' + QByteArray(kEnglish);
    EXPECT_EQ(languagesOfUtf8(mixed), QStringList{QStringLiteral("en")});
}

// Input without text, and broken UTF-8 at every offset, still ends and answers.
TEST(Languages, NoTextAndBrokenInputEnd)
{
    EXPECT_TRUE(languagesOfUtf8(QByteArray(5000, '.')).isEmpty());
    EXPECT_TRUE(languagesOfUtf8(QByteArray(5000, '\xff')).isEmpty());
    QByteArray broken(kRussian);
    for (int i = 1; i < broken.size(); i += 7)
        broken[i] = '\x80';
    broken += QByteArray(2000, '\xc3');
    QStringList codes = languagesOfUtf8(broken);
    EXPECT_EQ(codes.removeDuplicates(), 0);
}

TEST(Languages, OfAString)
{
    EXPECT_EQ(languageOfString(QString::fromUtf8(kRussian)), QStringLiteral("ru"));
    EXPECT_EQ(languageOfString(QString()), QStringLiteral("un"));
    EXPECT_EQ(languageOfString(QStringLiteral("12345 !!")), QStringLiteral("un"));
}
