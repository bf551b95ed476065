#pragma once

#include <QtCore/QObject>

namespace wf {

/// The connector that lets an AI assistant work with the app.
// TODO(stand-in): the connector and its installer; syncWithSetting() is only recorded, and
// isListening() is false unless a test sets it.
class CoworkConnector : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool listening READ isListening NOTIFY listeningChanged)
public:
    static CoworkConnector &shared();

    /// Starts or stops the connector as its setting says. GUI thread.
    void syncWithSetting();
    /// Whether the connector's socket is open for wrenfold-mcp.
    bool isListening() const { return m_listening; }
    void setListeningForTesting(bool listening);

Q_SIGNALS:
    void listeningChanged(bool listening);

private:
    CoworkConnector() = default;
    bool m_listening = false;
};

/// Registers wrenfold-mcp with the assistant.
// TODO(stand-in): the connector and its installer; addToAssistant() is only recorded, and
// isRegistered() is false unless a test sets it.
class CoworkInstaller
{
public:
    /// Adds Wrenfold to the assistant's configuration. GUI thread.
    static void addToAssistant();
    /// Whether the assistant's configuration names our server already.
    static bool isRegistered();
    static void setRegisteredForTesting(bool registered);
};

} // namespace wf
