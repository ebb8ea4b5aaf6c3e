#include "wikipediareaderparser.h"

#include "zimbridge.h"

namespace {
const QString kMimeType = QStringLiteral("application/wikipedia");
const QString kUser = QStringLiteral("wikipedia_user");
} // namespace

WikipediaReaderParser::WikipediaReaderParser() : ParserInterface(nullptr) {}

void WikipediaReaderParser::parse(const QString &path)
{
    Volume book;
    book.setId(path);
    book.setPageCount(1);
    book.setContentType(ContentTypeBook);
    ZimBridge bridge(QString(path).remove(QStringLiteral("file://")));
    const QString title = bridge.getTitle();
    book.setAttribute(ATTRIBUTE_TITLE, title);
    book.setAttribute(ATTRIBUTE_DESCRIPTION, bridge.getDescription());
    book.setAttribute(ATTRIBUTE_ATTRIBUTION, bridge.getAuthor());
    book.setAttribute(ATTRIBUTE_MIME_TYPE, kMimeType);
    book.setAttribute(ATTRIBUTE_DATE, bridge.getDate());
    book.setAttribute(ATTRIBUTE_LANGUAGE, bridge.getLanguage());
    book.setUserID(kUser);

    Shortcover chapter;
    chapter.setId(path + QStringLiteral("/shortcover"));
    chapter.setContentType(ContentTypeChapter);
    chapter.setVolumeIndex(0);
    chapter.setBookId(path);
    chapter.setAttribute(ATTRIBUTE_MIME_TYPE, kMimeType);
    chapter.setUserID(kUser);
    chapter.setTitle(title);
    emit shortcoverParsed(chapter);
    emit volumeParsed(book, QMap<QString, QVariant>());
}

void WikipediaReaderParser::parseCoverImage(const Volume &) {}

bool WikipediaReaderParser::prefers(const QString &) const
{
    return false;
}
