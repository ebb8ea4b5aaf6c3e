#pragma once
// Text marked up between two pen points: the text rectangles of the band between them
// become the quadrilaterals of a highlight, underline, squiggly or strike-out annotation.
#include "MarkupAnnotation.h"

#include <memory>
#include <vector>

class TextMarkupAnnotation : public MarkupAnnotation
{
public:
    TextMarkupAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);
    // Over a stored annotation; matrix maps page space to viewport space.
    TextMarkupAnnotation(const pdfsdk::Annot &annot, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);

    QList<QVariantMap> serialize() override;
    bool isValid() const override;
    void markAnnotation() override;
    void addAnnotationData(MarkupCommand command, const QVariantMap &data) override;
    pdfsdk::Annot *annotation() override { return m_textMarkup.get(); }
    QString getAnnotTitle() const override;
    QString getSubject() const override { return QStringLiteral("Text Markup"); }
    QString getContent() const override { return QStringLiteral("Marked up Text via Stylus."); }
    int getMarkupType() const override { return 1; }

    void setStartPoint(const QVariantMap &data);
    void setEndPoint(const QVariantMap &data);
    void populateQuadPoints();

protected:
    void addTextMarkup(int type);

    std::unique_ptr<pdfsdk::Annot> m_textMarkup;
    std::vector<pdfsdk::QuadPoints> m_quadPoints;
    // Found by isValid, which also orders the two points; both are state of the check.
    mutable std::vector<pdfsdk::FloatRect> m_textRects;
    mutable pdfsdk::PointF m_startPoint;
    mutable pdfsdk::PointF m_endPoint;
};

class HighlightAnnotation : public TextMarkupAnnotation
{
public:
    using TextMarkupAnnotation::TextMarkupAnnotation;
    void addAnnotation() override { addTextMarkup(pdfsdk::Annot::kHighlight); }
};

class UnderlineAnnotation : public TextMarkupAnnotation
{
public:
    using TextMarkupAnnotation::TextMarkupAnnotation;
    void addAnnotation() override { addTextMarkup(pdfsdk::Annot::kUnderline); }
};

class SquigglyAnnotation : public TextMarkupAnnotation
{
public:
    using TextMarkupAnnotation::TextMarkupAnnotation;
    void addAnnotation() override { addTextMarkup(pdfsdk::Annot::kSquiggly); }
};

class StrikeOutAnnotation : public TextMarkupAnnotation
{
public:
    using TextMarkupAnnotation::TextMarkupAnnotation;
    void addAnnotation() override { addTextMarkup(pdfsdk::Annot::kStrikeOut); }
};
