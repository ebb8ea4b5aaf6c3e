#pragma once
// What the reading application lets a plug-in view change about how it is framed, and what
// it tells a reading view about the book it opens.
#include <QString>
#include <QVector>

#include "tezmon/Content.h"

class PluginState
{
public:
    // Whether the application draws its own page-turn refresh over the view.
    bool applicationRefresh() const { return m_applicationRefresh; }
    void setApplicationRefresh(bool on) { m_applicationRefresh = on; }

    // Which kind of view the plug-in shows (1: a page view the application frames).
    int viewFlag() const { return m_viewFlag; }
    void setViewFlag(int flag) { m_viewFlag = flag; }
    // The view's reading progress in percent.
    double readingProgress() const { return m_readingProgress; }
    void setReadingProgress(double percent) { m_readingProgress = percent; }

    // The book's chapters, in reading order.
    QVector<Shortcover> shortcovers;
    QString volumeId;
    QString userId;
    bool endOfBook = false;
    bool readingMenuShown = false;
    double readProgress = 0.0;
    // Every reading view sets it when it is made.
    bool readerConstructed = false;

private:
    bool m_applicationRefresh = true;
    int m_viewFlag = 0;
    double m_readingProgress = 0;
};
