#pragma once
// The status bar above the reading views. The stand-in draws none: it only keeps the height the
// application gave it (0 until then) and whether it is shown.
class StatusBarController
{
public:
    int statusBarHeight() const { return m_height; }
    void setStatusBarHeight(int height) { m_height = height < 0 ? 0 : height; }
    bool isStatusBarVisible() const { return m_visible; }
    void showStatusBar() { m_visible = true; }
    void hideStatusBar() { m_visible = false; }

private:
    int m_height = 0;
    bool m_visible = false;
};
