#include "InkAnnotation.h"

#include "Numbers.h"

#include <cmath>

namespace {
float coordinate(const QVariantMap &data, const char *key)
{
    return float(data.value(QLatin1String(key)).toInt());
}
} // namespace

InkAnnotation::InkAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page,
                             const pdfsdk::Matrix &matrix)
    : MarkupAnnotation(id, tool, page, matrix)
{
}

InkAnnotation::InkAnnotation(const pdfsdk::Annot &annot, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix)
    : MarkupAnnotation(annot.GetUniqueID(), MarkupTool(PenTool, QColor(Qt::black), 0, 100), page, matrix),
      m_ink(std::make_unique<pdfsdk::Annot>(annot)), m_path(annot.GetInkList())
{
}

QString InkAnnotation::getAnnotTitle() const
{
    return QStringLiteral("Ink Annotation::%1").arg(m_page.GetAnnotCount() + 1);
}

void InkAnnotation::addAnnotationData(MarkupCommand command, const QVariantMap &data)
{
    switch (command) {
    case Ellipse:
        addEllipse(data);
        break;
    case Rect:
        addRect(data);
        break;
    case CubicBezier:
        addCubicBezier(data);
        break;
    case Line:
        addLine(data);
        break;
    case MoveTo:
        moveTo(data);
        break;
    default:
        break;
    }
}

void InkAnnotation::moveTo(const QVariantMap &data)
{
    m_path.MoveTo(coordinate(data, "p.x"), coordinate(data, "p.y"));
}

void InkAnnotation::addLine(const QVariantMap &data)
{
    m_path.LineTo(coordinate(data, "p.x"), coordinate(data, "p.y"));
}

void InkAnnotation::addCubicBezier(const QVariantMap &data)
{
    m_path.CubicBezierTo(coordinate(data, "p.x"), coordinate(data, "p.y"), coordinate(data, "p2.x"),
                         coordinate(data, "p2.y"), coordinate(data, "p3.x"), coordinate(data, "p3.y"));
}

void InkAnnotation::addRect(const QVariantMap &data)
{
    const pdfsdk::FloatRect rect(coordinate(data, "p1.x"), coordinate(data, "p1.y"), coordinate(data, "p2.x"),
                                 coordinate(data, "p2.y"));
    m_path.AppendRect(rect);
}

void InkAnnotation::addEllipse(const QVariantMap &data)
{
    const pdfsdk::FloatRect rect(coordinate(data, "p1.x"), coordinate(data, "p1.y"), coordinate(data, "p2.x"),
                                 coordinate(data, "p2.y"));
    m_path.AppendEllipse(rect);
}

void InkAnnotation::addAnnotation()
{
    m_ink = std::make_unique<pdfsdk::Annot>(m_page.AddAnnot(pdfsdk::Annot::kInk, pdfsdk::FloatRect(0, 0, 0, 0)));
    m_ink->SetBorderColor(uint32_t(m_tool.color().rgba()));
    // A PDF opacity lies in 0 to 1: percentages outside 0-100 are clamped first.
    const int percent = std::clamp(m_tool.getOpacity(), 0, 100);
    m_ink->SetOpacity(float(percent / 100.0));
    m_ink->SetBorderWidth(float(double(m_tool.width()) * std::sqrt(double(m_matrix.GetUnitArea()))));
    MarkupAnnotation::addAnnotation();
}

void InkAnnotation::markAnnotation()
{
    if (m_path.IsEmpty() || !m_ink)
        return;
    m_path.CloseFigure();
    m_path.Transform(m_matrix);
    m_ink->SetInkList(m_path);
    m_ink->ResetAppearanceStream();
}

MarkupCommand InkAnnotation::getMarkupCommand(const int &pointType)
{
    switch (pointType) {
    case pdfsdk::Path::kTypeLineTo:
    case pdfsdk::Path::kTypeLineToCloseFigure:
        return Line;
    case pdfsdk::Path::kTypeBezierTo:
    case pdfsdk::Path::kTypeBezierToCloseFigure:
        return CubicBezier;
    default:
        return MoveTo;
    }
}

QList<QVariantMap> InkAnnotation::serialize()
{
    QList<QVariantMap> maps;
    if (m_path.IsEmpty() || !m_ink)
        return maps;
    const float opacity = m_ink->GetOpacity() * 100.0f;
    const double width = double(m_ink->GetBorderWidth()) * std::sqrt(double(m_matrix.GetUnitArea()));
    maps.append({{QStringLiteral("command"), int(PickTool)},
                 {QStringLiteral("markup_tool.id"), m_id},
                 {QStringLiteral("markup_tool.type"), 2},
                 {QStringLiteral("markup_tool.color"), uint(m_ink->GetBorderColor())},
                 {QStringLiteral("markup_tool.opacity"), saturatingInt(opacity)},
                 {QStringLiteral("markup_tool.width"), saturatingInt(width)}});
    m_path.Transform(m_matrix);
    for (int i = 0; i < m_path.GetPointCount(); ++i) {
        float x = 0, y = 0;
        m_path.GetPoint(i, x, y);
        maps.append({{QStringLiteral("command"), int(getMarkupCommand(m_path.GetPointType(i)))},
                     {QStringLiteral("p.x"), saturatingInt(x)},
                     {QStringLiteral("p.y"), saturatingInt(y)}});
    }
    return maps;
}
