#include "tezmon/SketchNote.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTouchEvent>

namespace {

QPen strokePen()
{
    return QPen(Qt::black, SketchNote::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

bool touches(const QPainterPath &stroke, const QPointF &point)
{
    QPainterPathStroker outline;
    outline.setWidth(SketchNote::kPenWidth);
    const qreal r = SketchNote::kEraserWidth / 2;
    QPainterPath around;
    around.addEllipse(point, r, r);
    return outline.createStroke(stroke).intersects(around);
}

} // namespace

SketchNote::SketchNote(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // The signal's argument travels through queued connections and spies by name.
    qRegisterMetaType<SketchNote::SketchType>("SketchNote::SketchType");
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

SketchNote::~SketchNote()
{
    clearMarkups();
}

void SketchNote::setBackingWidget(QWidget *widget)
{
    m_backing = widget;
}

bool SketchNote::hasLoadedDrawing() const
{
    return m_loaded != nullptr;
}

void SketchNote::clear()
{
    m_strokes.clear();
    m_history.clear();
    m_redo.clear();
    m_loaded.reset();
    m_current = QPainterPath();
    m_drawing = false;
    clearMarkups();
    update();
    emit endSketching(Cleared);
}

void SketchNote::undo()
{
    if (m_history.isEmpty())
        return;
    Step step = m_history.takeLast();
    if (step.erase) {
        for (int i = step.removed.size() - 1; i >= 0; --i)
            m_strokes.insert(step.removed.at(i).first, step.removed.at(i).second);
    } else if (!m_strokes.isEmpty()) {
        m_strokes.removeLast();
    }
    m_redo.append(step);
    update();
}

void SketchNote::redo()
{
    if (m_redo.isEmpty())
        return;
    Step step = m_redo.takeLast();
    if (step.erase) {
        for (const auto &removed : step.removed) {
            if (removed.first < m_strokes.size())
                m_strokes.removeAt(removed.first);
        }
    } else {
        m_strokes.append(step.path);
    }
    m_history.append(step);
    update();
}

void SketchNote::begin(const QPointF &p, bool eraser)
{
    m_drawing = true;
    m_erasing = eraser;
    m_erased.clear();
    m_current = QPainterPath(p);
    extend(p);
}

void SketchNote::extend(const QPointF &p)
{
    if (!m_drawing)
        return;
    if (m_erasing) {
        for (int i = 0; i < m_strokes.size();) {
            if (touches(m_strokes.at(i), p)) {
                m_erased.append({i, m_strokes.takeAt(i)});
                continue;
            }
            ++i;
        }
    } else if (m_current.elementCount() > 0 && m_current.currentPosition() != p) {
        m_current.lineTo(p);
    }
    update();
}

void SketchNote::finish()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    m_redo.clear();
    if (m_erasing) {
        if (!m_erased.isEmpty()) {
            Step step;
            step.erase = true;
            step.removed = m_erased;
            m_history.append(step);
        }
        m_erased.clear();
        update();
        emit endSketching(Erased);
        return;
    }
    SketchType type = Stroke;
    if (m_current.elementCount() < 2) {
        // A tap leaves a dot: a zero-length line drawn with round caps.
        m_current.lineTo(m_current.currentPosition() + QPointF(0.01, 0));
        type = Dot;
    }
    m_strokes.append(m_current);
    Step step;
    step.path = m_current;
    m_history.append(step);
    m_current = QPainterPath();
    update();
    emit endSketching(type);
}

void SketchNote::addStroke(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return;
    begin(points.first(), false);
    for (int i = 1; i < points.size(); ++i)
        extend(points.at(i));
    finish();
}

bool SketchNote::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().isEmpty())
            return true;
        const QTouchEvent::TouchPoint &point = touch->touchPoints().first();
        // Only the pen draws; fingers resting on the page do not.
        if (!point.flags().testFlag(QTouchEvent::TouchPoint::Pen))
            return event->type() == QEvent::TouchBegin ? false : true;
        if (event->type() == QEvent::TouchBegin)
            begin(point.pos(), false);
        else
            extend(point.pos());
        if (event->type() == QEvent::TouchEnd)
            finish();
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_drawing = false;
        m_current = QPainterPath();
        update();
        return true;
    default:
        return QWidget::event(event);
    }
}

void SketchNote::mousePressEvent(QMouseEvent *event)
{
    // The right button stands for the pen's eraser end.
    begin(event->localPos(), event->button() == Qt::RightButton);
}

void SketchNote::mouseMoveEvent(QMouseEvent *event)
{
    extend(event->localPos());
}

void SketchNote::mouseReleaseEvent(QMouseEvent *event)
{
    extend(event->localPos());
    finish();
}

void SketchNote::renderDrawing(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_loaded) {
        painter.save();
        painter.setTransform(m_loadedTransform, true);
        m_loaded->render(&painter, m_loadedTarget);
        painter.restore();
    }
    painter.setPen(strokePen());
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath &stroke : m_strokes)
        painter.drawPath(stroke);
    renderMarkups(painter);
}

void SketchNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    renderDrawing(painter);
    if (m_drawing && !m_erasing) {
        painter.setPen(strokePen());
        painter.drawPath(m_current);
    }
}

QByteArray SketchNote::toSvg(const QRect &rect) const
{
    const QRect area = rect.isNull() ? QRect(QPoint(0, 0), size()) : rect;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(area.size());
    generator.setViewBox(QRect(QPoint(0, 0), area.size()));
    generator.setTitle(QStringLiteral("Sketch"));
    {
        QPainter painter(&generator);
        painter.translate(-area.topLeft());
        renderDrawing(painter);
    }
    return buffer.data();
}

bool SketchNote::fromSvg(const QString &path, const QTransform &transform, const QRect &source,
                         const QRect &target)
{
    m_strokes.clear();
    m_history.clear();
    m_redo.clear();
    m_loaded.reset();
    auto renderer = std::make_unique<QSvgRenderer>(path);
    if (!renderer->isValid()) {
        update();
        return false;
    }
    if (!source.isNull())
        renderer->setViewBox(source);
    m_loadedTarget = target.isNull() ? QRectF(renderer->viewBoxF().topLeft(), renderer->viewBoxF().size())
                                     : QRectF(target);
    m_loadedTransform = transform;
    m_loaded = std::move(renderer);
    update();
    return true;
}
