#pragma once
// Fixtures of the comics tests, written here: ZIP files with libzip, a stored RAR 4 archive
// byte by byte, a minimal XPS document, images, and scripted outside programs.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

namespace fixtures {

using Entries = QList<QPair<QString, QByteArray>>;

QByteArray png(int width, int height, const QColor &colour = Qt::red);
QByteArray jpeg(int width, int height);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// A ZIP file of the entries (stored, in order).
void writeZip(const QString &path, const Entries &entries);
// A RAR 4 archive of stored entries.
QByteArray rar4(const Entries &entries);
// A two-page XPS document.
QByteArray xps();
// A small Word 97 document holding text, made with `gsf createole` around a WordDocument stream
// (FIB and text) and a 1Table stream (the piece table) written byte by byte; empty on failure.
QString wordDocument(const QString &folder, const QByteArray &text);
// An executable shell script.
void writeScript(const QString &path, const QString &body);

} // namespace fixtures
