#include "remote/widgets/ServerSplitView.h"

#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "window/widgets/ActivePaneOutline.h"

namespace wf {

ServerSplitView::ServerSplitView(BrowserState *server, std::shared_ptr<BrowserState> local, QWidget *parent)
    : QWidget(parent)
    , m_server(server)
    , m_local(std::move(local))
    , m_serverView(new BrowserView(server, this))
    , m_outline(new ActivePaneOutline(this))
{
    setObjectName(QStringLiteral("serverSplitView"));
    m_outline->raise();
}

void ServerSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_serverView->setGeometry(rect());
    m_outline->setGeometry(rect());
}

} // namespace wf
