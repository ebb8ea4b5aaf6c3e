// The sketch note's markup layer: path items that the reading views show and that the
// user draws or erases.
#include "tezmon/SketchNote.h"

#include <QGraphicsPathItem>
#include <QPainter>
#include <QPen>

QGraphicsPathItem *SketchNote::addMarkup(QPainterPath &path, const QColor &color, int width, bool highlighter)
{
    auto *item = new QGraphicsPathItem(path);
    QColor shown = color;
    // A highlighter lets the page through.
    if (highlighter)
        shown.setAlpha(128);
    QPen pen(shown);
    pen.setWidth(width);
    item->setPen(pen);
    m_markups.append(item);
    return item;
}

void SketchNote::removeMarkups(QList<QGraphicsItem *> &items)
{
    for (QGraphicsItem *item : items)
        for (int i = 0; i < m_markups.size(); ++i)
            if (m_markups.at(i) == item) {
                delete m_markups.takeAt(i);
                break;
            }
    update();
}

QGraphicsPathItem *SketchNote::drawMarkup(const QPainterPath &path, const QPen &pen)
{
    auto *item = new QGraphicsPathItem(path);
    item->setPen(pen);
    m_markups.append(item);
    update();
    emit markupAdded(item);
    return item;
}

void SketchNote::eraseMarkup(QGraphicsPathItem *item)
{
    const int index = m_markups.indexOf(item);
    if (index < 0)
        return;
    emit markupDeleted(item);
    delete m_markups.takeAt(index);
    update();
}

void SketchNote::renderMarkups(QPainter &painter) const
{
    for (const QGraphicsPathItem *item : m_markups) {
        painter.setPen(item->pen());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(item->path());
    }
}

void SketchNote::clearMarkups()
{
    qDeleteAll(m_markups);
    m_markups.clear();
}
