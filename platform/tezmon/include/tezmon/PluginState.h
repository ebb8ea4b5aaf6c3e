#pragma once
// What the reading application lets a plug-in view change about how it is framed.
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

private:
    bool m_applicationRefresh = true;
    int m_viewFlag = 0;
    double m_readingProgress = 0;
};
