#include "TextMarkupAnnotation.h"

#include "Numbers.h"

#include "TezmonDebug/Categories.h"

#include <QDebug>

namespace {
constexpr char kIsValid[] = "virtual bool TextMarkupAnnotation::isValid()";
constexpr char kMark[] = "virtual void TextMarkupAnnotation::markAnnotation()";

QString quoted(const pdfsdk::Exception &e)
{
    return QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
}
} // namespace

TextMarkupAnnotation::TextMarkupAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page,
                                           const pdfsdk::Matrix &matrix)
    : MarkupAnnotation(id, tool, page, matrix)
{
}

TextMarkupAnnotation::TextMarkupAnnotation(const pdfsdk::Annot &annot, pdfsdk::PDFPage &page,
                                           const pdfsdk::Matrix &matrix)
    : MarkupAnnotation(annot.GetUniqueID(), MarkupTool(HighlightTool, QColor(Qt::black), 0, 100), page, matrix),
      m_textMarkup(std::make_unique<pdfsdk::Annot>(annot)), m_quadPoints(annot.GetQuadPoints())
{
}

QString TextMarkupAnnotation::getAnnotTitle() const
{
    return QStringLiteral("Text Markup Annotation::%1").arg(m_page.GetAnnotCount() + 1);
}

void TextMarkupAnnotation::addAnnotationData(MarkupCommand command, const QVariantMap &data)
{
    if (command == StartPoint)
        setStartPoint(data);
    else if (command == EndPoint)
        setEndPoint(data);
}

void TextMarkupAnnotation::setStartPoint(const QVariantMap &data)
{
    float x = float(data.value(QStringLiteral("p.x")).toInt()), y = float(data.value(QStringLiteral("p.y")).toInt());
    m_matrix.TransformPoint(x, y);
    m_startPoint = {x, y};
}

void TextMarkupAnnotation::setEndPoint(const QVariantMap &data)
{
    float x = float(data.value(QStringLiteral("p.x")).toInt()), y = float(data.value(QStringLiteral("p.y")).toInt());
    m_matrix.TransformPoint(x, y);
    m_endPoint = {x, y};
}

bool TextMarkupAnnotation::isValid() const
{
    if (m_startPoint.y < m_endPoint.y)
        std::swap(m_startPoint, m_endPoint);
    try {
        const pdfsdk::TextPage text(m_page, 0);
        m_textRects = text.GetTextRectArrayByRect(pdfsdk::FloatRect(0, m_endPoint.y, m_page.GetWidth(), m_startPoint.y));
    } catch (const pdfsdk::Exception &e) {
        qCWarning(foxitpdf).noquote() << kIsValid << quoted(e);
    }
    if (m_textRects.empty()) {
        qCWarning(foxitpdf) << kIsValid << "No Text PDF Objects between Start and End points.";
        return false;
    }
    return true;
}

void TextMarkupAnnotation::populateQuadPoints()
{
    const size_t n = m_textRects.size();
    if (n == 0)
        return;
    const auto &r = m_textRects;
    if (m_startPoint.x < r[0].left)
        m_startPoint.x = r[0].left;
    if (m_endPoint.x > r[n - 1].right)
        m_endPoint.x = r[n - 1].right;
    auto quad = [](float left, float right, const pdfsdk::FloatRect &rect) {
        return pdfsdk::QuadPoints{{left, rect.top}, {right, rect.top}, {left, rect.bottom}, {right, rect.bottom}};
    };
    if (n == 1) {
        m_quadPoints.push_back(quad(m_startPoint.x, m_endPoint.x, r[0]));
        return;
    }
    m_quadPoints.push_back(quad(m_startPoint.x, r[0].right, r[0]));
    for (size_t i = 1; i + 1 < n; ++i)
        m_quadPoints.push_back(quad(r[i].left, r[i].right, r[i]));
    m_quadPoints.push_back(quad(r[n - 1].left, m_endPoint.x, r[n - 1]));
}

void TextMarkupAnnotation::markAnnotation()
{
    try {
        populateQuadPoints();
        if (m_quadPoints.empty()) {
            qCWarning(foxitpdf) << kMark
                                << "No Quad points were added for TextMarkup annot although the text objects were valid.";
            return;
        }
        if (!m_textMarkup)
            return;
        m_textMarkup->SetQuadPoints(m_quadPoints);
        m_textMarkup->ResetAppearanceStream();
    } catch (const pdfsdk::Exception &e) {
        qCWarning(foxitpdf).noquote() << kMark << quoted(e);
    }
}

void TextMarkupAnnotation::addTextMarkup(int type)
{
    m_textMarkup = std::make_unique<pdfsdk::Annot>(m_page.AddAnnot(type, pdfsdk::FloatRect(0, 0, 0, 0)));
    MarkupAnnotation::addAnnotation();
}

QList<QVariantMap> TextMarkupAnnotation::serialize()
{
    QList<QVariantMap> maps;
    if (m_quadPoints.empty())
        return maps;
    maps.append({{QStringLiteral("command"), int(PickTool)},
                 {QStringLiteral("markup_tool.id"), m_id},
                 {QStringLiteral("markup_tool.type"), 1}});
    for (const pdfsdk::QuadPoints &q : m_quadPoints) {
        // Integer points, as the page's integer transform takes them.
        float x1 = float(saturatingInt(q.first.x)), y1 = float(saturatingInt(q.first.y));
        float x2 = float(saturatingInt(q.fourth.x)), y2 = float(saturatingInt(q.fourth.y));
        m_matrix.TransformPoint(x1, y1);
        m_matrix.TransformPoint(x2, y2);
        maps.append({{QStringLiteral("command"), int(TextRect)},
                     {QStringLiteral("x1"), saturatingInt(x1)},
                     {QStringLiteral("y1"), saturatingInt(y1)},
                     {QStringLiteral("x2"), saturatingInt(x2)},
                     {QStringLiteral("y2"), saturatingInt(y2)}});
    }
    return maps;
}
