#include "MarkupAnnotation.h"

#include "InkAnnotation.h"
#include "TextMarkupAnnotation.h"

#include "TezmonDebug/Categories.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>


MarkupAnnotation::MarkupAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page,
                                   const pdfsdk::Matrix &matrix)
    : m_id(id), m_tool(tool), m_page(page), m_matrix(matrix)
{
}

void MarkupAnnotation::addAnnotation()
{
    pdfsdk::Annot *annot = annotation();
    if (!annot)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    annot->SetCreationDateTime(now);
    annot->SetModifiedDateTime(now);
    annot->SetUniqueID(m_id);
}

MarkupAnnotation *MarkupAnnotation::createAnnotation(const QString &id, MarkupTool &tool, pdfsdk::PDFPage &page,
                                                     const pdfsdk::Matrix &matrix)
{
    switch (tool.type()) {
    case HighlightTool:
        return new HighlightAnnotation(id, tool, page, matrix);
    case StrikeOutTool:
        return new StrikeOutAnnotation(id, tool, page, matrix);
    case SquigglyTool:
        return new SquigglyAnnotation(id, tool, page, matrix);
    case UnderlineTool:
        return new UnderlineAnnotation(id, tool, page, matrix);
    default:
        return new InkAnnotation(id, tool, page, matrix);
    }
}

void MarkupAnnotation::validateAndMarkAnnotation(MarkupAnnotation *annotation, QMap<QString, pdfsdk::Annot> &table)
{
    if (!annotation->isValid())
        return;
    annotation->addAnnotation();
    annotation->markAnnotation();
    if (pdfsdk::Annot *annot = annotation->annotation())
        table.insert(annotation->id(), *annot);
}

void MarkupAnnotation::processAnnotations(pdfsdk::PDFPage &page, const QList<QVariantMap> &commands,
                                          const pdfsdk::Matrix &matrix)
{
    QMap<QString, pdfsdk::Annot> table;
    const int count = page.GetAnnotCount();
    for (int i = 0; i < count; ++i) {
        const pdfsdk::Annot annot = page.GetAnnot(i);
        table.insert(annot.GetUniqueID(), annot);
    }
    std::unique_ptr<MarkupAnnotation> current;
    for (const QVariantMap &map : commands) {
        const int command = map.value(QStringLiteral("command")).toInt();
        if (command == PickTool) {
            const QString id = map.value(QStringLiteral("markup.id")).toString();
            const int type = map.value(QStringLiteral("markup_tool.type")).toInt();
            const uint color = map.value(QStringLiteral("markup_tool.color")).toUInt();
            const int width = map.value(QStringLiteral("markup_tool.width")).toInt();
            const int opacity = map.value(QStringLiteral("markup_tool.opacity")).toInt();
            if (current)
                validateAndMarkAnnotation(current.get(), table);
            MarkupTool tool(type, QColor(QRgb(color)), width, opacity);
            current.reset(createAnnotation(id, tool, page, matrix));
        } else if (command == MarkupDeleted) {
            if (current) {
                validateAndMarkAnnotation(current.get(), table);
                current.reset();
            }
            const QString id = map.value(QStringLiteral("markup.id")).toString();
            const auto it = table.constFind(id);
            if (it != table.constEnd())
                page.RemoveAnnot(it.value()); // a second removal of the same one changes nothing
        } else {
            if (!current) {
                qCWarning(foxitpdf) << "static void MarkupAnnotation::processAnnotations(foxit::pdf::PDFPage&, "
                                       "const QList<QMap<QString, QVariant> >&, const Matrix&)"
                                    << "Fatal Error, Annotation Tool is not Picked.";
                return;
            }
            current->addAnnotationData(MarkupCommand(command), map);
        }
    }
    if (current)
        validateAndMarkAnnotation(current.get(), table);
}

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

QList<QVariantMap> MarkupAnnotation::getAllAnnotations(pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix)
{
    QList<QVariantMap> list;
    const int count = page.GetAnnotCount();
    for (int i = 0; i < count; ++i) {
        const pdfsdk::Annot annot = page.GetAnnot(i);
        if (annot.GetType() == pdfsdk::Annot::kInk)
            list += InkAnnotation(annot, page, matrix).serialize();
        else if (annot.GetType() == pdfsdk::Annot::kHighlight)
            list += TextMarkupAnnotation(annot, page, matrix).serialize();
    }
    return list;
}
