#pragma once
// Annotations that the reader makes in a page from markup commands, and the page's
// annotations read back as page-annotation maps.
#include "tezmon/MarkupTool.h"

#include "pdfsdk/pdfsdk.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

enum MarkupCommand {
    StartPoint = 0,
    EndPoint = 1,
    Ellipse = 2,
    Rect = 3,
    CubicBezier = 4,
    Line = 5,
    MoveTo = 6,
    PickTool = 7,
    TextRect = 8,
    MarkupDeleted = 9,
};

class MarkupAnnotation
{
public:
    MarkupAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);
    virtual ~MarkupAnnotation() = default;
    MarkupAnnotation(const MarkupAnnotation &) = delete;
    MarkupAnnotation &operator=(const MarkupAnnotation &) = delete;

    virtual QList<QVariantMap> serialize() = 0;
    virtual bool isValid() const = 0;
    virtual void addAnnotation();
    virtual void markAnnotation() = 0;
    virtual void addAnnotationData(MarkupCommand command, const QVariantMap &data) = 0;
    virtual pdfsdk::Annot *annotation() = 0;
    virtual QString getAnnotTitle() const = 0;
    virtual QString getSubject() const = 0;
    virtual QString getContent() const = 0;
    virtual int getMarkupType() const = 0;

    const QString &id() const { return m_id; }

    static MarkupAnnotation *createAnnotation(const QString &id, MarkupTool &tool, pdfsdk::PDFPage &page,
                                              const pdfsdk::Matrix &matrix);
    static void validateAndMarkAnnotation(MarkupAnnotation *annotation, QMap<QString, pdfsdk::Annot> &table);
    // Applies the commands to the page; matrix maps viewport space to page space.
    static void processAnnotations(pdfsdk::PDFPage &page, const QList<QVariantMap> &commands,
                                   const pdfsdk::Matrix &matrix);
    // Removes every annotation of the page whose unique ID is one of the comma-separated
    // ids (an empty part matches an annotation without ID); true when any went.
    static bool removeAnnotation(pdfsdk::PDFPage &page, const QString &ids);
    // The page's ink and highlight annotations as maps; matrix maps page space to viewport space.
    static QList<QVariantMap> getAllAnnotations(pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);

protected:
    QString m_id;
    MarkupTool m_tool;
    pdfsdk::PDFPage &m_page;
    const pdfsdk::Matrix &m_matrix;
};
