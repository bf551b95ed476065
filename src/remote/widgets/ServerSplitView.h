#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

namespace wf {

class ActivePaneOutline;
class BrowserState;
class BrowserView;

/// A server pane: the server's folder with the outline of the active side over it. `local` is
/// the server pane's local companion. GUI thread only.
// TODO(stand-in): the local folder tree beside the server side, switching the active side and
// the outline's fade; the server side alone so far
class ServerSplitView : public QWidget
{
    Q_OBJECT
public:
    ServerSplitView(BrowserState *server, std::shared_ptr<BrowserState> local, QWidget *parent = nullptr);

    BrowserState *server() const { return m_server.data(); }
    BrowserState *local() const { return m_local.get(); }
    BrowserView *serverView() const { return m_serverView; }
    ActivePaneOutline *outline() const { return m_outline; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<BrowserState> m_server;
    std::shared_ptr<BrowserState> m_local;
    BrowserView *m_serverView;
    ActivePaneOutline *m_outline;
};

} // namespace wf
