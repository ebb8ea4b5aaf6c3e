#include "tezmon/N3FSSyncManager.h"

N3FSSyncManager *N3FSSyncManager::sharedInstance()
{
    static N3FSSyncManager *instance = new N3FSSyncManager;
    return instance;
}

void N3FSSyncManager::rescan(const QStringList &folders)
{
    m_requests.append(folders);
    emit rescanRequested(folders);
}
