#pragma once
// Pen drawing over a backing widget: strokes kept as paths with undo and redo, written
// out as SVG and read back from SVG.
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <memory>

class QGraphicsItem;
class QGraphicsPathItem;
class QSvgRenderer;
class QTouchEvent;

class SketchNote : public QWidget
{
    Q_OBJECT
public:
    // How a sketch ended: a stroke drawn, or strokes erased (which leaves gaps that the
    // panel only shows cleanly after a full repaint).
    enum SketchType { Stroke = 0, Dot = 1, Cleared = 2, Erased = 3 };
    Q_ENUM(SketchType)

    explicit SketchNote(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~SketchNote() override;

    void setBackingWidget(QWidget *widget);
    QWidget *backingWidget() const { return m_backing; }

    void clear();
    void undo();
    void redo();
    bool canUndo() const { return !m_strokes.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    int strokeCount() const { return m_strokes.size(); }
    bool hasLoadedDrawing() const;

    // The drawing as an SVG document; a null rect means the whole widget.
    QByteArray toSvg(const QRect &rect) const;
    // Replaces the drawing by the SVG file at path: the part source of it (null: its view
    // box) drawn into target (null: where its view box lies), then through transform. False
    // when the file is missing or not SVG; the drawing is then empty.
    bool fromSvg(const QString &path, const QTransform &transform, const QRect &source,
                 const QRect &target);

    // Adds a stroke through the points (widget coordinates), as the pen would draw it.
    void addStroke(const QList<QPointF> &points);

    static constexpr qreal kPenWidth = 3.0;
    static constexpr qreal kEraserWidth = 20.0;

    // Markups: strokes kept as path items (colour, width, highlighter) over the page, as the
    // reading views draw them. addMarkup only shows a stroke; drawMarkup and eraseMarkup act
    // as the user's pen and eraser do and tell the listeners.
    QGraphicsPathItem *addMarkup(QPainterPath &path, const QColor &color, int width, bool highlighter);
    void removeMarkups(QList<QGraphicsItem *> &items);
    void renderAllItems() { update(); }
    void setUpdateOnClear(bool update) { m_updateOnClear = update; }
    bool updateOnClear() const { return m_updateOnClear; }
    QList<QGraphicsPathItem *> markupItems() const { return m_markups; }
    QGraphicsPathItem *drawMarkup(const QPainterPath &path, const QPen &pen);
    void eraseMarkup(QGraphicsPathItem *item);

signals:
    void endSketching(SketchNote::SketchType type);
    void markupAdded(QGraphicsPathItem *item);
    void markupDeleted(const QGraphicsPathItem *item);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Step
    {
        // A drawn stroke, or the strokes an eraser pass removed (with their positions).
        QPainterPath path;
        bool erase = false;
        QList<QPair<int, QPainterPath>> removed;
    };
    void begin(const QPointF &p, bool eraser);
    void extend(const QPointF &p);
    void finish();
    void renderDrawing(QPainter &painter) const;
    void renderMarkups(QPainter &painter) const;
    void clearMarkups();
    QList<QGraphicsPathItem *> m_markups;
    bool m_updateOnClear = true;

    QPointer<QWidget> m_backing;
    QList<QPainterPath> m_strokes;
    QList<Step> m_history;
    QList<Step> m_redo;
    std::unique_ptr<QSvgRenderer> m_loaded;
    QRectF m_loadedTarget;
    QRectF m_loadedSource;
    QTransform m_loadedTransform;
    QPainterPath m_current;
    bool m_drawing = false;
    bool m_erasing = false;
    QList<QPair<int, QPainterPath>> m_erased;
};
