#pragma once
// PDF files written by the tests themselves: real documents through cairo, and exact or
// hostile objects through a tiny hand-written writer.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

namespace pdffixtures {

struct Text {
    double x = 72;    // left of the first glyph, points from the page's left edge
    double y = 100;   // baseline, points from the page's top edge
    QString text;
    double size = 12;
};

struct Page {
    double width = 612;
    double height = 792;
    std::vector<Text> texts;
    std::vector<QRectF> blackRects; // points, y down from the top edge
};

struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    int parent = 0; // 0: top level; else the 1-based index of an earlier entry
};

struct Document {
    std::vector<Page> pages;
    std::vector<OutlineEntry> outline;
    QString title, author, subject, keywords, creator;
    QString creationDate; // ISO 8601, e.g. "2020-05-04T10:11:12"
};

// A document of these pages without outline or metadata.
Document pagesOnly(std::vector<Page> pages);

// Writes the document with cairo; false when cairo reports an error.
bool writeCairoPdf(const QString &path, const Document &doc);

// A PDF from raw object bodies (object 1 first) and the trailer's extra entries; the
// catalogue is object 1. The cross-reference table is computed.
QByteArray handWrittenPdf(const QList<QByteArray> &objects, const QByteArray &trailerExtra = QByteArray());

// A one-page document whose page has the given MediaBox text, e.g. "0 0 0 0".
QByteArray pdfWithMediaBox(const QByteArray &mediaBox);

bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace pdffixtures
