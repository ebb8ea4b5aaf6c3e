#pragma once
// The application's client of the encoding and language detection service ("moltrane") on
// the session bus. An unreachable service answers empty.
#include <QByteArray>
#include <QList>
#include <QString>

class MoltraneProxyFacade
{
public:
    MoltraneProxyFacade();

    // The codec name of the bytes ("UTF-8", "windows-1252", ...); empty without the service.
    QString codecForBytes(const QByteArray &bytes);
    // The writing systems (QFontDatabase numbering) of UTF-8 text; empty without the service.
    QList<int> writingSystemsForUTF8Bytes(const QByteArray &utf8);
};
