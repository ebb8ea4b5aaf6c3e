#pragma once
// What the reading application lets a plug-in view change about how it is framed.
class PluginState
{
public:
    // Whether the application draws its own page-turn refresh over the view.
    bool applicationRefresh() const { return m_applicationRefresh; }
    void setApplicationRefresh(bool on) { m_applicationRefresh = on; }

private:
    bool m_applicationRefresh = true;
};
