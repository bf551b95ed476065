#include "connector/CoworkConnector.h"

#include "platform/StandInCalls.h"

namespace wf {

namespace {

bool &registered()
{
    static bool value = false;
    return value;
}

} // namespace

CoworkConnector &CoworkConnector::shared()
{
    static CoworkConnector *instance = new CoworkConnector;
    return *instance;
}

void CoworkConnector::syncWithSetting()
{
    platform::StandInCalls::record(QStringLiteral("CoworkConnector::syncWithSetting()"));
}

void CoworkConnector::setListeningForTesting(bool listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    Q_EMIT listeningChanged(listening);
}

void CoworkInstaller::addToAssistant()
{
    platform::StandInCalls::record(QStringLiteral("CoworkInstaller::addToAssistant()"));
}

bool CoworkInstaller::isRegistered() { return registered(); }

void CoworkInstaller::setRegisteredForTesting(bool value) { registered() = value; }

} // namespace wf
