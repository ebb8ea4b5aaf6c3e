#pragma once
// Content records that the reading application passes between its stores, parsers and
// views. A record is a bag of named values; the setters name the common ones.
#include <QMetaType>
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

    // Book metadata and table-of-contents fields (the PDF plug-in's parser fills them).
    void setAccessibility(int state) { m_values[QStringLiteral("accessibility")] = state; }
    int getAccessibility() const { return value(QStringLiteral("accessibility")).toInt(); }
    void setNumPages(const QVariant &pages) { m_values[QStringLiteral("numPages")] = pages; }
    int getNumPages() const { return value(QStringLiteral("numPages")).toInt(); }
    void setAttribution(const QVariant &text) { m_values[QStringLiteral("attribution")] = text; }
    QString getAttribution() const { return value(QStringLiteral("attribution")).toString(); }
    void setPublicationDate(const QVariant &text) { m_values[QStringLiteral("publicationDate")] = text; }
    QString getPublicationDate() const { return value(QStringLiteral("publicationDate")).toString(); }
    void setPublisher(const QVariant &text) { m_values[QStringLiteral("publisher")] = text; }
    QString getPublisher() const { return value(QStringLiteral("publisher")).toString(); }
    void setDepth(const QVariant &depth) { m_values[QStringLiteral("depth")] = depth; }
    int getDepth() const { return value(QStringLiteral("depth")).toInt(); }
    QByteArray getAdobeLocation() const { return value(QStringLiteral("adobeLocation")).toByteArray(); }
    // Fields without a setter of their own, and the whole record for the stores.
    void setValue(const QString &key, const QVariant &value) { m_values[key] = value; }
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

    void setPageCount(int pages) { m_pageCount = pages; }
    int getPageCount() const { return m_pageCount; }
    void setDescription(const QVariant &text) { setValue(QStringLiteral("description"), text); }
    QString getDescription() const { return value(QStringLiteral("description")).toString(); }
    bool isInternetArchive() const { return value(QStringLiteral("internetArchive")).toBool(); }

    // The book's file as a "file://" URL: the id when it is one, else the id as a local path.
    virtual QString getFileUrl() const;

private:
    int m_pageCount = 0;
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
