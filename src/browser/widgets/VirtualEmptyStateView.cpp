#include "browser/widgets/VirtualEmptyStateView.h"

#include "browser/widgets/PaneStateStyle.h"
#include "ui/FullDiskAccessState.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

VirtualEmptyStateView::VirtualEmptyStateView(const Content &content, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *stack = paneState::centredStack(this, 10);
    stack->addWidget(paneState::symbol(content.symbol, 30, content.symbolTint, this), 0, Qt::AlignHCenter);
    stack->addWidget(paneState::title(content.title, 14, this), 0, Qt::AlignHCenter);
    if (!content.subtitle.isEmpty())
        stack->addWidget(paneState::detail(content.subtitle, 11, QStringLiteral("subtitle"), this), 0, Qt::AlignHCenter);
    if (content.actionTitle && content.action) {
        m_action = new PillStyleButton(*content.actionTitle, {.compact = true}, this);
        m_action->setObjectName(QStringLiteral("action"));
        connect(m_action, &QPushButton::clicked, this, content.action);
        stack->addSpacing(4);
        stack->addWidget(m_action, 0, Qt::AlignHCenter);
    }
}

VirtualEmptyStateView::Content VirtualEmptyStateView::allTags()
{
    return {QStringLiteral("circlebadge.2"), paneState::accent(), tr("No tagged files"),
            tr("Tag a file (right-click it and pick a color) and it will appear here."), std::nullopt, {}};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::recents()
{
    return {QStringLiteral("clock.fill"), paneState::accent(), tr("No recent files"),
            tr("Files you’ve opened recently will appear here."), std::nullopt, {}};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::favorites()
{
    return {QStringLiteral("pin.fill"), paneState::accent(), tr("No favorites yet"),
            tr("Right-click any file or folder and choose “Add to Favorites” to keep it here."), std::nullopt, {}};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::trash(std::function<void()> showFreeUpSpace)
{
    return {QStringLiteral("trash"), paneState::secondaryText(), tr("Trash is Empty"),
            tr("Items you move to the Trash appear here until you empty it."), tr("See what’s using space"),
            std::move(showFreeUpSpace)};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::trashPermission()
{
    return {QStringLiteral("lock.trianglebadge.exclamationmark"), paneState::orange(),
            tr("Wrenfold needs permission to show the Trash"),
            tr("The system protects the Trash. Grant Wrenfold Full Disk Access in Settings to view and manage it."),
            tr("Open Settings"), &FullDiskAccessState::openPrivacySettings};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::mailAccess()
{
    return {QStringLiteral("envelope.badge"), paneState::accent(), tr("See your Mail attachments here"),
            tr("Wrenfold reads the attachments Mail has saved on this computer, with the sender, subject and date of "
               "each one. Nothing is sent anywhere, and Mail is never changed. In Full Disk Access, turn on Wrenfold."),
            tr("Open Settings"), &FullDiskAccessState::openPrivacySettings};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::mailFiltered(std::function<void()> showAll)
{
    return {QStringLiteral("paperclip"), paneState::secondaryText(), tr("No attachments here"), QString(),
            tr("Show All"), std::move(showAll)};
}

VirtualEmptyStateView::Content VirtualEmptyStateView::mailNone()
{
    return {QStringLiteral("paperclip"), paneState::secondaryText(), tr("No Mail attachments on this computer"),
            QString(), std::nullopt, {}};
}

} // namespace wf
