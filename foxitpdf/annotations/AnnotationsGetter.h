#pragma once
// The document's ink and highlight annotations as exported annotation maps, nearby ones
// of a page merged into one map.
#include "pdfsdk/pdfsdk.h"

#include <QList>
#include <QVariantMap>

class AnnotationsGetter
{
public:
    struct Annotation {
        QString id;
        int32_t page = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
        QString sType;
        QString cDate;
        QString mDate;
    };

    explicit AnnotationsGetter(pdfsdk::PDFDoc *document) : m_document(document) {}

    QList<QVariantMap> getAllAnnotations();
    void sortByPageAndPosition(QList<Annotation> &list);
    QList<Annotation> convergeDuplicates(QList<Annotation> &list);
    QList<QVariantMap> serialize(const QList<Annotation> &list);

private:
    pdfsdk::PDFDoc *m_document;
};
