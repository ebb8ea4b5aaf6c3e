#pragma once
#include <QString>

namespace LanguageUtil {

// Hiragana or katakana (full or half width) anywhere in the text.
bool hasKana(const QString &text);
// Han ideographs anywhere in the text (Chinese, unless kana say Japanese).
bool isMaybeChinese(const QString &text);

} // namespace LanguageUtil
