#pragma once
// Language and writing-system detection over cld2.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace moltrane {

// bytes with every byte that is not part of a well-formed UTF-8 sequence replaced
// by a blank, so that lengths and offsets stay as they were.
QByteArray wellFormedUtf8(const QByteArray &bytes);

// Language code of a text, "un" when none is found.
QString languageOfString(const QString &text);

// Language codes found in UTF-8 bytes, first occurrence first; empty below 4 bytes.
QStringList languagesOfUtf8(const QByteArray &bytes);

// Writing system (Qt's QFontDatabase::WritingSystem number) of the cld2 script of a
// language: kEndOfScripts for the Common script, kNoWritingSystem where none fits.
inline constexpr int kEndOfScripts = -1;
inline constexpr int kNoWritingSystem = -2;
int writingSystemForScript(int script, const QByteArray &languageCode);

// Writing systems of the languages found in UTF-8 bytes, each once, ascending.
QList<int> writingSystemsOfUtf8(const QByteArray &bytes);

} // namespace moltrane
