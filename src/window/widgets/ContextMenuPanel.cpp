#include "window/widgets/ContextMenuPanel.h"

#include "platform/NotificationCenter.h"

#include <QtCore/QCoreApplication>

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
        m_panel = new QWidget(nullptr, Qt::Popup);
        m_panel->setObjectName(QStringLiteral("contextMenuPanel"));
        connect(this, &QObject::destroyed, m_panel.data(), &QObject::deleteLater);
    }
}

void ContextMenuPanel::show(const FileContextMenuModel &fileMenu, const QPoint &at)
{
    Q_UNUSED(fileMenu);
    ensurePanel();
    m_calls.push_back({Call::Kind::fileMenu, at, {}});
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

void ContextMenuPanel::show(const FolderContextMenuModel &folderMenu, const QPoint &at)
{
    Q_UNUSED(folderMenu);
    ensurePanel();
    m_calls.push_back({Call::Kind::folderMenu, at, {}});
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

void ContextMenuPanel::show(const TabMenu &tabMenu, const QPoint &at)
{
    ensurePanel();
    m_calls.push_back({Call::Kind::tabMenu, at, tabMenu.tabID});
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

void ContextMenuPanel::dismiss()
{
    m_calls.push_back({Call::Kind::dismiss, {}, {}});
    platform::NotificationCenter::shared().post(QString::fromLatin1(kVisibilityChangedName));
}

} // namespace wf
