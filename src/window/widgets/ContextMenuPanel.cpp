#include "window/widgets/ContextMenuPanel.h"

#include "platform/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

namespace wf {

ContextMenuPanel &ContextMenuPanel::shared()
{
    static auto *instance = new ContextMenuPanel(QCoreApplication::instance());
    return *instance;
}

ContextMenuPanel::ContextMenuPanel(QObject *parent)
    : QObject(parent)
{
}

void ContextMenuPanel::ensurePanel()
{
    if (!m_panel) {
        // A tool window that never takes the keyboard: the window below stays active, as
        // under a menu.
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_panel->setObjectName(QStringLiteral("contextMenuPanel"));
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        m_panel->resize(1, 1);
        connect(this, &QObject::destroyed, m_panel.data(), &QObject::deleteLater);
    }
}

void ContextMenuPanel::present(const QPoint &at)
{
    ensurePanel();
    close();
    m_panel->move(at);
    m_panel->show();
    QCoreApplication::instance()->installEventFilter(this);
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

bool ContextMenuPanel::close()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (!m_panel || m_panel->isHidden())
        return false;
    m_panel->hide();
    return true;
}

bool ContextMenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The menu goes away at a press anywhere else, or at Escape.
    const bool press = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_panel
                       && !m_panel->isAncestorOf(static_cast<QWidget *>(watched)) && watched != m_panel;
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (press || escape)
        dismiss();
    return false;
}

void ContextMenuPanel::show(const FileContextMenuModel &fileMenu, const QPoint &at)
{
    Q_UNUSED(fileMenu);
    m_calls.push_back({Call::Kind::fileMenu, at, {}});
    present(at);
}

void ContextMenuPanel::show(const FolderContextMenuModel &folderMenu, const QPoint &at)
{
    Q_UNUSED(folderMenu);
    m_calls.push_back({Call::Kind::folderMenu, at, {}});
    present(at);
}

void ContextMenuPanel::show(const TabMenu &tabMenu, const QPoint &at)
{
    m_calls.push_back({Call::Kind::tabMenu, at, tabMenu.tabID});
    present(at);
}

void ContextMenuPanel::dismiss()
{
    m_calls.push_back({Call::Kind::dismiss, {}, {}});
    close();
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

} // namespace wf
