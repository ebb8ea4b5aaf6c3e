#pragma once
// Content records that the reading application passes between its stores, parsers and
// views. A record is a bag of named values; the setters name the common ones.
#include <QDateTime>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantMap>

enum ContentType { ContentTypeUnknown = 0, ContentTypeBook = 6, ContentTypeChapter = 9 };

class Content
{
public:
    Content() = default;
    virtual ~Content();
    Content(const Content &) = default;
    Content &operator=(const Content &) = default;

    void setId(const QVariant &id) { m_values[QStringLiteral("id")] = id; }
    void setBookId(const QVariant &id) { m_values[QStringLiteral("bookId")] = id; }
    void setTitle(const QVariant &title) { m_values[QStringLiteral("title")] = title; }
    void setUserID(const QVariant &user) { m_values[QStringLiteral("userId")] = user; }
    void setVolumeIndex(const QVariant &index) { m_values[QStringLiteral("volumeIndex")] = index; }
    void setMimeType(const QVariant &type) { m_values[QStringLiteral("mimeType")] = type; }
    void setImageId(const QVariant &id) { m_values[QStringLiteral("imageId")] = id; }
    void setContentType(ContentType type) { m_values[QStringLiteral("contentType")] = int(type); }
    void setDescription(const QVariant &text) { m_values[QStringLiteral("description")] = text; }
    void setAttribution(const QVariant &text) { m_values[QStringLiteral("attribution")] = text; }
    void setPublicationDate(const QVariant &date) { m_values[QStringLiteral("publicationDate")] = date; }
    // The language code as UTF-8 bytes.
    void setLanguage(const QByteArray &code) { m_values[QStringLiteral("language")] = code; }
    QString getDescription() const { return value(QStringLiteral("description")).toString(); }
    QString getAttribution() const { return value(QStringLiteral("attribution")).toString(); }
    QVariant getPublicationDate() const { return value(QStringLiteral("publicationDate")); }
    QByteArray getLanguage() const { return value(QStringLiteral("language")).toByteArray(); }

    QString getId() const { return value(QStringLiteral("id")).toString(); }
    QString getBookId() const { return value(QStringLiteral("bookId")).toString(); }
    QString getTitle() const { return value(QStringLiteral("title")).toString(); }
    QString getUserID() const { return value(QStringLiteral("userId")).toString(); }
    int getVolumeIndex() const { return value(QStringLiteral("volumeIndex")).toInt(); }
    QString getMimeType() const { return value(QStringLiteral("mimeType")).toString(); }
    QString getImageId() const { return value(QStringLiteral("imageId")).toString(); }
    ContentType getContentType() const
    {
        return ContentType(value(QStringLiteral("contentType")).toInt());
    }

    void setAttribute(const QString &key, const QVariant &value) { m_attributes[key] = value; }
    QVariant getAttribute(const QString &key) const { return m_attributes.value(key); }
    const QVariantMap &attributes() const { return m_attributes; }

    QVariant value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) { m_values[key] = value; }

    // The record as bytes for a store, and back.
    QByteArray serialize() const;
    void deserialize(const QByteArray &bytes);

    // Book metadata and table-of-contents fields (the PDF plug-in's parser fills them).
    void setAccessibility(int state) { m_values[QStringLiteral("accessibility")] = state; }
    int getAccessibility() const { return value(QStringLiteral("accessibility")).toInt(); }
    void setNumPages(const QVariant &pages) { m_values[QStringLiteral("numPages")] = pages; }
    int getNumPages() const { return value(QStringLiteral("numPages")).toInt(); }
    void setPublisher(const QVariant &text) { m_values[QStringLiteral("publisher")] = text; }
    QString getPublisher() const { return value(QStringLiteral("publisher")).toString(); }
    void setDepth(const QVariant &depth) { m_values[QStringLiteral("depth")] = depth; }
    int getDepth() const { return value(QStringLiteral("depth")).toInt(); }
    QByteArray getAdobeLocation() const { return value(QStringLiteral("adobeLocation")).toByteArray(); }
    // The whole record.
    const QVariantMap &values() const { return m_values; }
    void setValues(const QVariantMap &values) { m_values = values; }
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QVariantMap m_values;
    QVariantMap m_attributes;
};

inline const QString ATTRIBUTE_TITLE = QStringLiteral("Title");
inline const QString ATTRIBUTE_DESCRIPTION = QStringLiteral("Description");
inline const QString ATTRIBUTE_ATTRIBUTION = QStringLiteral("Attribution");
inline const QString ATTRIBUTE_DATE = QStringLiteral("Date");
inline const QString ATTRIBUTE_LANGUAGE = QStringLiteral("Language");
inline const QString ATTRIBUTE_MIME_TYPE = QStringLiteral("MimeType");

// A book.
class Volume : public Content
{
public:
    Volume() = default;
    ~Volume() override;
    Volume(const Volume &) = default;
    Volume &operator=(const Volume &) = default;

    void setPageCount(int pages) { setValue(QStringLiteral("pageCount"), pages); }
    int getPageCount() const { return value(QStringLiteral("pageCount")).toInt(); }

    // Reading state: 0 unread, 1 reading, 2 finished.
    void setReadStatus(int status) { setValue(QStringLiteral("readStatus"), status); }
    int getReadStatus() const { return value(QStringLiteral("readStatus")).toInt(); }
    // The stored reading position: its chapter's id and the percentage read.
    void setChapterIdBookmarked(const QByteArray &id) { setValue(QStringLiteral("chapterIdBookmarked"), id); }
    QByteArray getChapterIdBookmarked() const { return value(QStringLiteral("chapterIdBookmarked")).toByteArray(); }
    void setPercentRead(double percent) { setValue(QStringLiteral("percentRead"), percent); }
    double getPercentRead() const { return value(QStringLiteral("percentRead")).toDouble(); }
    bool isInternetArchive() const { return value(QStringLiteral("internetArchive")).toBool(); }

    // The book's file as a "file://" URL: the id when it is one, else the id as a local path.
    virtual QString getFileUrl() const;

};
Q_DECLARE_METATYPE(Volume)

// A chapter of a book.
class Shortcover : public Content
{
public:
    Shortcover() = default;
    ~Shortcover() override;
    Shortcover(const Shortcover &) = default;
    Shortcover &operator=(const Shortcover &) = default;
    void setBookTitle(const QVariant &title) { setValue(QStringLiteral("bookTitle"), title); }
    QString getBookTitle() const { return value(QStringLiteral("bookTitle")).toString(); }
};
Q_DECLARE_METATYPE(Shortcover)

inline const QString BOOKMARK_CURRENT = QStringLiteral("BOOKMARK_CURRENT");

enum BookmarkType { BOOKMARK_TYPE = 0, HIGHLIGHT_TYPE = 1, NOTE_TYPE = 2, MARKUP_TYPE = 3, DOGEAR_TYPE = 4 };
enum BookmarkOrigin { BookmarkOriginUser = 0, BookmarkOriginSearch = 1 };

// A place in a book: its chapter (content id), its book and a free-form extra value.
class Bookmark : public Content
{
public:
    Bookmark() = default;
    ~Bookmark() override;
    Bookmark(const Bookmark &) = default;
    Bookmark &operator=(const Bookmark &) = default;

    void setContentId(const QString &id) { setValue(QStringLiteral("contentId"), id); }
    QString getContentId() const { return value(QStringLiteral("contentId")).toString(); }
    void setVolumeId(const QString &id) { setValue(QStringLiteral("volumeId"), id); }
    QString getVolumeId() const { return value(QStringLiteral("volumeId")).toString(); }
    void setExtraData(const QVariant &extra) { setValue(QStringLiteral("extraData"), extra); }
    QVariant getExtraData() const { return value(QStringLiteral("extraData")); }
    bool isNull() const { return getId().isEmpty(); }

    // Highlights, notes, markups and search hits (the PDF plug-in's view and search).
    void setStartContainerPath(const QString &path) { setValue(QStringLiteral("startPath"), path); }
    QString getStartContainerPath() const { return value(QStringLiteral("startPath")).toString(); }
    void setStartOffset(int offset) { setValue(QStringLiteral("startOffset"), offset); }
    int getStartOffset() const { return value(QStringLiteral("startOffset")).toInt(); }
    void setEndContainerPath(const QString &path) { setValue(QStringLiteral("endPath"), path); }
    QString getEndContainerPath() const { return value(QStringLiteral("endPath")).toString(); }
    void setEndOffset(int offset) { setValue(QStringLiteral("endOffset"), offset); }
    int getEndOffset() const { return value(QStringLiteral("endOffset")).toInt(); }
    void setText(const QString &text) { setValue(QStringLiteral("text"), text); }
    QString getText() const { return value(QStringLiteral("text")).toString(); }
    void setAnnotation(const QString &text) { setValue(QStringLiteral("annotation"), text); }
    QString getAnnotation() const { return value(QStringLiteral("annotation")).toString(); }
    void setChapterIndex(int index) { setValue(QStringLiteral("chapterIndex"), index); }
    int getChapterIndex() const { return value(QStringLiteral("chapterIndex")).toInt(); }
    void setChapterProgress(double progress) { setValue(QStringLiteral("chapterProgress"), progress); }
    double getChapterProgress() const { return value(QStringLiteral("chapterProgress")).toDouble(); }
    void setOrigin(BookmarkOrigin origin) { setValue(QStringLiteral("origin"), int(origin)); }
    int getOrigin() const { return value(QStringLiteral("origin")).toInt(); }
    // BOOKMARK_TYPE when no type was set.
    void setType(BookmarkType type) { setValue(QStringLiteral("type"), int(type)); }
    BookmarkType getType() const { return BookmarkType(value(QStringLiteral("type")).toInt()); }
    bool hasType() const { return !value(QStringLiteral("type")).isNull(); }
    bool isMarkup() const { return getType() == MARKUP_TYPE; }
    void setGeometry(const QRect &rect) { setValue(QStringLiteral("geometry"), rect); }
    QRect getGeometry() const { return value(QStringLiteral("geometry")).toRect(); }
    void setDateCreated(const QDateTime &date) { m_dateCreated = date; }
    const QDateTime &getDateCreated() const { return m_dateCreated; }
    void setDateModified(const QDateTime &date) { m_dateModified = date; }
    const QDateTime &getDateModified() const { return m_dateModified; }

private:
    QDateTime m_dateCreated;
    QDateTime m_dateModified;
};
Q_DECLARE_METATYPE(Bookmark)

// The null record of a kind.
template <typename T>
struct HasNull
{
    static T null() { return T(); }
};

enum ReadingNavigationType { NavigationNone = 0, NavigationPage = 1, NavigationBookmark = 2 };
Q_DECLARE_METATYPE(ReadingNavigationType)
