#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include "tezmon/MarkupDelegate.h"
#include "tezmon/MarkupTool.h"

class QGraphicsPathItem;
class QPainterPath;

// A stroke the delegate knows, by its markup id.
class MarkupPath
{
public:
    explicit MarkupPath(const QString &id = QString()) : m_id(id) {}
    virtual ~MarkupPath();
    virtual QList<QVariantMap> serialize() const = 0;
    QString id() const { return m_id; }

private:
    QString m_id;
};

class InkPath : public MarkupPath
{
public:
    InkPath() = default;
    InkPath(const QString &id, const QGraphicsPathItem *item) : MarkupPath(id), m_item(item) {}
    // The stroke as markup commands: a tool header, then one map a path element.
    QList<QVariantMap> serialize() const override;
    const QGraphicsPathItem *item() const { return m_item; }

private:
    const QGraphicsPathItem *m_item = nullptr;
};

class HighlightMarkup : public MarkupPath
{
public:
    QList<QVariantMap> serialize() const override { return {}; }
};

// Between the sketch note's strokes and the ink annotations the reader service keeps in the
// PDF: new strokes go out as markup commands, page annotations come back as strokes.
class FoxitPdfMarkupDelegate : public MarkupDelegate
{
public:
    // No tool picked yet: its strokes are never drawn.
    static constexpr int kNoTool = 6;

    FoxitPdfMarkupDelegate();

    bool canShowMarkup(const QString &) override { return false; }
    void removeAllMarkup() override {}
    bool isMarkupSupported(const Volume &volume) override;
    bool isBracketShown(const QString &) override { return false; }
    bool isMarkupHighlightEnabled() override { return true; }
    bool supportsFingerprinting() const override { return false; }
    bool supportsPressureToWidth() const override { return false; }
    bool supportsSvg() const override { return false; }
    void forEachLineInSelection(const std::function<void(const QString &)> &) override {}
    void saveCurrentSettings() override {}
    QVector<QRect> getTextRects() override { return m_textRects; }
    void setSketchNote(SketchNote *note) override;
    void onMarkupAdded(QGraphicsPathItem *item) override;
    void onMarkupDeleted(const QGraphicsPathItem *item) override;

    bool isHighlight(const MarkupTool &tool) const { return tool.getOpacity() != 100; }
    void addMarkupDeletedCommand(const QString &id);
    void clearAnnotations();
    void removeMarkupById(const QString &ids);
    void commitCurrentMarkup(const QString &id, const MarkupTool &tool, QPainterPath &path);
    void parseAndSetAnnotations(const QList<QVariantMap> &annotations);
    const QMap<const QGraphicsPathItem *, InkPath> &paths() const { return m_paths; }

protected:
    ~FoxitPdfMarkupDelegate();

private:
    QVector<QRect> m_textRects;
    QMap<const QGraphicsPathItem *, InkPath> m_paths;
};
