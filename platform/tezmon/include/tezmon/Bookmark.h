#pragma once
// A reader's mark in a book: a bookmark, a highlight, a note, a markup or a search hit.
// Records are bags of named values like the content records.
#include <QDateTime>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

enum BookmarkType { BOOKMARK_TYPE = 0, HIGHLIGHT_TYPE = 1, NOTE_TYPE = 2, MARKUP_TYPE = 3, DOGEAR_TYPE = 4 };
enum BookmarkOrigin { BookmarkOriginUser = 0, BookmarkOriginSearch = 1 };

class Bookmark
{
public:
    Bookmark() = default;

    void setId(const QString &id) { m_values[QStringLiteral("id")] = id; }
    QString getId() const { return text(QStringLiteral("id")); }
    void setContentId(const QString &id) { m_values[QStringLiteral("contentId")] = id; }
    QString getContentId() const { return text(QStringLiteral("contentId")); }
    void setVolumeId(const QString &id) { m_values[QStringLiteral("volumeId")] = id; }
    QString getVolumeId() const { return text(QStringLiteral("volumeId")); }
    void setStartContainerPath(const QString &path) { m_values[QStringLiteral("startPath")] = path; }
    QString getStartContainerPath() const { return text(QStringLiteral("startPath")); }
    void setStartOffset(int offset) { m_values[QStringLiteral("startOffset")] = offset; }
    int getStartOffset() const { return m_values.value(QStringLiteral("startOffset")).toInt(); }
    void setEndContainerPath(const QString &path) { m_values[QStringLiteral("endPath")] = path; }
    QString getEndContainerPath() const { return text(QStringLiteral("endPath")); }
    void setEndOffset(int offset) { m_values[QStringLiteral("endOffset")] = offset; }
    int getEndOffset() const { return m_values.value(QStringLiteral("endOffset")).toInt(); }
    void setText(const QString &text) { m_values[QStringLiteral("text")] = text; }
    QString getText() const { return text(QStringLiteral("text")); }
    bool hasText() const { return m_values.contains(QStringLiteral("text")); }
    void setAnnotation(const QString &text) { m_values[QStringLiteral("annotation")] = text; }
    QString getAnnotation() const { return text(QStringLiteral("annotation")); }
    void setExtraData(const QString &data) { m_values[QStringLiteral("extraData")] = data; }
    QString getExtraData() const { return text(QStringLiteral("extraData")); }
    void setChapterIndex(int index) { m_values[QStringLiteral("chapterIndex")] = index; }
    int getChapterIndex() const { return m_values.value(QStringLiteral("chapterIndex")).toInt(); }
    void setChapterProgress(double progress) { m_values[QStringLiteral("chapterProgress")] = progress; }
    double getChapterProgress() const { return m_values.value(QStringLiteral("chapterProgress")).toDouble(); }
    void setOrigin(BookmarkOrigin origin) { m_values[QStringLiteral("origin")] = int(origin); }
    int getOrigin() const { return m_values.value(QStringLiteral("origin")).toInt(); }
    void setType(BookmarkType type) { m_values[QStringLiteral("type")] = int(type); }
    // BOOKMARK_TYPE when no type was set.
    BookmarkType getType() const { return BookmarkType(m_values.value(QStringLiteral("type")).toInt()); }
    bool hasType() const { return m_values.contains(QStringLiteral("type")); }
    void setGeometry(const QRect &rect) { m_values[QStringLiteral("geometry")] = rect; }
    QRect getGeometry() const { return m_values.value(QStringLiteral("geometry")).toRect(); }
    void setDateCreated(const QDateTime &date) { m_dateCreated = date; }
    const QDateTime &getDateCreated() const { return m_dateCreated; }
    void setDateModified(const QDateTime &date) { m_dateModified = date; }
    const QDateTime &getDateModified() const { return m_dateModified; }

    // The whole record for the store.
    const QVariantMap &values() const { return m_values; }
    void setValues(const QVariantMap &values) { m_values = values; }
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QString text(const QString &key) const { return m_values.value(key).toString(); }
    QVariantMap m_values;
    QDateTime m_dateCreated;
    QDateTime m_dateModified;
};
Q_DECLARE_METATYPE(Bookmark)
Q_DECLARE_METATYPE(QVector<Bookmark>)
