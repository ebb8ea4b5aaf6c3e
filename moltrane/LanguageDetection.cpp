#include "LanguageDetection.h"

#include <cstdio>  // compact_lang_det.h uses FILE without including it
#include <cld2/public/compact_lang_det.h>

#include <algorithm>
#include <set>

namespace moltrane {

namespace {

constexpr int kHanScript = 24;
constexpr int kOghamScript = 28;
constexpr int kRunicScript = 29;
constexpr int kLastDirectScript = 23;  // Latin (1) to Georgian (23) keep their numbers
constexpr int kUtf8Encoding = 22;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
int sequenceLength(const unsigned char *text, int size, int i)
{
    const unsigned char lead = text[i];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > size || text[i + 1] < low || text[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!isContinuation(text[i + k]))
            return 0;
    }
    return length;
}

// First character start at or after offset.
int characterStart(const QByteArray &text, int offset)
{
    while (offset < text.size() && isContinuation(static_cast<unsigned char>(text[offset])))
        ++offset;
    return offset;
}

} // namespace

QByteArray wellFormedUtf8(const QByteArray &bytes)
{
    QByteArray text = bytes;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int size = bytes.size();
    for (int i = 0; i < size;) {
        const int length = sequenceLength(data, size, i);
        if (length == 0) {
            text[i] = ' ';
            ++i;
        } else {
            i += length;
        }
    }
    return text;
}

QString languageOfString(const QString &text)
{
    const QByteArray utf8 = wellFormedUtf8(text.toUtf8());
    // cld2's DetectLanguage answers English when it finds no language at all; the
    // extended call reports that case as unknown.
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    bool reliable = false;
    const CLD2::Language language = CLD2::ExtDetectLanguageSummary(utf8.constData(), utf8.size(), true, top3,
                                                                   percent3, &textBytes, &reliable);
    return QString::fromLatin1(CLD2::LanguageCode(language));
}

QStringList languagesOfUtf8(const QByteArray &bytes)
{
    QStringList codes;
    if (bytes.size() < 4)
        return codes;
    // cld2 trusts its input to be well-formed UTF-8.
    const QByteArray text = wellFormedUtf8(bytes);
    const int size = text.size();
    const CLD2::CLDHints hints{nullptr, nullptr, kUtf8Encoding, CLD2::UNKNOWN_LANGUAGE};
    int offset = 0;
    do {
        CLD2::Language top3[3];
        int percent3[3];
        double scores3[3];
        int textBytes = 0;
        bool reliable = false;
        const CLD2::Language top = CLD2::ExtDetectLanguageSummary(
            text.constData() + offset, size - offset, false, &hints, 0, top3, percent3, scores3,
            nullptr, &textBytes, &reliable);
        int advance = textBytes;
        if (top == CLD2::UNKNOWN_LANGUAGE) {
            advance += 1;
        } else {
            for (CLD2::Language language : top3) {
                if (language != CLD2::UNKNOWN_LANGUAGE)
                    codes << QString::fromLatin1(CLD2::LanguageCode(language));
            }
        }
        // Always move on, and never start the next pass inside a character.
        offset = characterStart(text, offset + std::max(advance, 1));
    } while (offset < size / 4);
    codes.removeDuplicates();
    return codes;
}

int writingSystemForScript(int script, const QByteArray &languageCode)
{
    if (script == 0)
        return kEndOfScripts;
    if (script >= 1 && script <= kLastDirectScript)
        return script;
    if (script == kHanScript) {
        if (languageCode == "zh-Hant")
            return 26;  // TraditionalChinese
        if (languageCode == "ja")
            return 27;  // Japanese
        if (languageCode == "ko")
            return 28;  // Korean
        return 25;      // SimplifiedChinese
    }
    if (script == kOghamScript)
        return 31;
    if (script == kRunicScript)
        return 32;
    return kNoWritingSystem;
}

QList<int> writingSystemsOfUtf8(const QByteArray &bytes)
{
    std::set<int> systems;
    for (const QString &code : languagesOfUtf8(bytes)) {
        const QByteArray latin1 = code.toLatin1();
        const CLD2::Language language = CLD2::GetLanguageFromName(latin1.constData());
        for (int n = 0; n < 4; ++n) {
            const int system = writingSystemForScript(CLD2::LanguageRecognizedScript(language, n), latin1);
            if (system == kEndOfScripts)
                break;
            if (system != kNoWritingSystem)
                systems.insert(system);
        }
    }
    return QList<int>(systems.begin(), systems.end());
}

} // namespace moltrane
