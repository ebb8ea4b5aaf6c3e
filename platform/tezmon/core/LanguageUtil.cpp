#include "tezmon/LanguageUtil.h"

#include <QVector>

namespace LanguageUtil {

bool hasKana(const QString &text)
{
    for (const uint c : text.toUcs4()) {
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
            return true;
    }
    return false;
}

bool isMaybeChinese(const QString &text)
{
    for (const uint c : text.toUcs4()) {
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF)
            || (c >= 0xF900 && c <= 0xFAFF))
            return true;
    }
    return false;
}

} // namespace LanguageUtil
