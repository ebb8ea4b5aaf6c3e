#pragma once
// Hand-drawn ink: markup commands collected into a path and stored as an ink annotation;
// a stored ink annotation read back as page-annotation maps.
#include "MarkupAnnotation.h"

#include <memory>

class InkAnnotation : public MarkupAnnotation
{
public:
    InkAnnotation(const QString &id, const MarkupTool &tool, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);
    // Over a stored annotation; matrix maps page space to viewport space.
    InkAnnotation(const pdfsdk::Annot &annot, pdfsdk::PDFPage &page, const pdfsdk::Matrix &matrix);

    QList<QVariantMap> serialize() override;
    bool isValid() const override { return !m_path.IsEmpty(); }
    void addAnnotation() override;
    void markAnnotation() override;
    void addAnnotationData(MarkupCommand command, const QVariantMap &data) override;
    pdfsdk::Annot *annotation() override { return m_ink.get(); }
    QString getAnnotTitle() const override;
    QString getSubject() const override { return QStringLiteral("Drawing Markup"); }
    QString getContent() const override { return QStringLiteral("Sketched Ink Annotation via Stylus."); }
    int getMarkupType() const override { return 2; }

    void moveTo(const QVariantMap &data);
    void addLine(const QVariantMap &data);
    void addRect(const QVariantMap &data);
    void addEllipse(const QVariantMap &data);
    void addCubicBezier(const QVariantMap &data);
    static MarkupCommand getMarkupCommand(const int &pointType);

    const pdfsdk::Path &path() const { return m_path; }

private:
    std::unique_ptr<pdfsdk::Annot> m_ink;
    pdfsdk::Path m_path;
};
