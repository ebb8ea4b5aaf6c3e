#include "MarkupAnnotation.h"

#include <QSet>
#include <QStringList>

#include <vector>

bool MarkupAnnotation::removeAnnotation(pdfsdk::PDFPage &page, const QString &ids)
{
    const QStringList parts = ids.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const QSet<QString> wanted(parts.begin(), parts.end());
    // Collect first, remove afterwards: indexes do not shift during the walk.
    std::vector<pdfsdk::Annot> found;
    const int count = page.GetAnnotCount();
    for (int i = 0; i < count; ++i) {
        pdfsdk::Annot annot = page.GetAnnot(i);
        if (wanted.contains(annot.GetUniqueID()))
            found.push_back(annot);
    }
    bool removed = false;
    for (const pdfsdk::Annot &annot : found)
        removed = page.RemoveAnnot(annot) || removed;
    return removed;
}
