#include "Scanner.h"

#include "mtkbt/mtk_bt_client.h"

Scanner::Scanner(int intervalMs)
    : m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &Scanner::start);
}

void Scanner::start()
{
    m_timer.start(m_intervalMs);
    bool goAhead = true;
    emit aboutToScan(&goAhead);
    if (goAhead)
        a_mtkapi_bt_gap_start_inquiry_scan(255);
}

void Scanner::stop()
{
    m_timer.stop();
    a_mtkapi_bt_gap_stop_inquiry_scan();
}
