#include "AnnotationsGetter.h"

#include "FoxitParserService.h"
#include "Numbers.h"

#include "TezmonDebug/Categories.h"

#include <QDebug>

#include <algorithm>

namespace {
constexpr char kSignature[] = "QList<QMap<QString, QVariant> > AnnotationsGetter::getAllAnnotations()";
}

QList<QVariantMap> AnnotationsGetter::getAllAnnotations()
{
    QList<Annotation> collected;
    try {
        for (const pdfsdk::AnnotRecord &record : m_document->ListAnnotations()) {
            if (record.subtype != "Ink" && record.subtype != "Highlight")
                continue;
            if (record.subtype == "Ink" && record.inkListSize == 0)
                continue;
            if (record.name.isEmpty()) {
                qCWarning(foxitpdf) << kSignature << "NM null";
                continue;
            }
            if (record.creationDate.isEmpty()) {
                qCWarning(foxitpdf) << kSignature << "CreationDate null";
                continue;
            }
            Annotation a;
            a.id = record.name;
            a.page = record.page;
            a.x1 = saturatingInt(record.rect.left);
            a.y1 = saturatingInt(record.rect.top);
            a.x2 = saturatingInt(record.rect.right);
            a.y2 = saturatingInt(record.rect.bottom);
            a.sType = QString::fromUtf8(record.subtype);
            a.cDate = record.creationDate;
            a.mDate = record.modificationDate; // a missing "M" reads as an empty date
            collected.append(a);
        }
    } catch (const pdfsdk::Exception &e) {
        qCWarning(foxitpdf).noquote() << kSignature << "Exception Message ::"
                                      << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
    }
    try {
        return serialize(convergeDuplicates(collected));
    } catch (const pdfsdk::Exception &e) {
        qCWarning(foxitpdf).noquote() << kSignature << "Exception Message ::"
                                      << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
        return {};
    }
}

void AnnotationsGetter::sortByPageAndPosition(QList<Annotation> &list)
{
    std::sort(list.begin(), list.end(), [](const Annotation &a, const Annotation &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (a.sType == b.sType)
            return a.y1 > b.y1;
        return a.sType == QLatin1String("Ink") && b.sType != QLatin1String("Ink");
    });
}

QList<AnnotationsGetter::Annotation> AnnotationsGetter::convergeDuplicates(QList<Annotation> &list)
{
    QList<Annotation> merged;
    if (list.isEmpty())
        return merged;
    sortByPageAndPosition(list);
    const float threshold = m_document->GetPageBasicInfo(0).height / 5.0f;
    merged.append(list.first());
    for (int i = 1; i < list.size(); ++i) {
        const Annotation &c = list[i];
        Annotation &head = merged.last();
        // Compared with the group's head, whatever its type.
        if (c.page == head.page && float(head.y1) - threshold < float(c.y1))
            head.id += QLatin1Char(',') + c.id;
        else
            merged.append(c);
    }
    return merged;
}

QList<QVariantMap> AnnotationsGetter::serialize(const QList<Annotation> &list)
{
    QList<QVariantMap> maps;
    const int pageCount = m_document->GetPageCount();
    const QMap<int, QString> chapters = FoxitParserService::getChaptersTitleMap(*m_document);
    for (const Annotation &a : list) {
        QVariantMap map{{QStringLiteral("id"), a.id},         {QStringLiteral("x1"), a.x1},
                        {QStringLiteral("y1"), a.y1},         {QStringLiteral("x2"), a.x2},
                        {QStringLiteral("y2"), a.y2},         {QStringLiteral("page"), a.page},
                        {QStringLiteral("sType"), a.sType},   {QStringLiteral("cDate"), a.cDate},
                        {QStringLiteral("mDate"), a.mDate},
                        {QStringLiteral("progress"), pageCount > 0 ? double(a.page) / double(pageCount) : 0.0}};
        if (!chapters.isEmpty()) {
            auto it = chapters.upperBound(a.page); // first chapter after the page
            const QString title = it == chapters.begin() ? chapters.first() : std::prev(it).value();
            map.insert(QStringLiteral("text"), title);
        }
        maps.append(map);
    }
    return maps;
}
