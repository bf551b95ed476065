#include "browser/widgets/MailAttachmentsEmptyState.h"

#include "browser/BrowserState.h"
#include "browser/widgets/VirtualEmptyStateView.h"
#include "model/mail/MailAttachmentsService.h"
#include "ui/FullDiskAccessState.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

MailAttachmentsEmptyState::MailAttachmentsEmptyState(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_wasGranted(FullDiskAccessState::shared().isGranted())
{
    setObjectName(QStringLiteral("mailAttachmentsEmptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&BrowserState::mailUnreadableChanged, &BrowserState::mailFilterChanged, &BrowserState::kindFilterChanged})
        connect(state, signal, this, &MailAttachmentsEmptyState::rebuild);
    connect(&FullDiskAccessState::shared(), &FullDiskAccessState::isGrantedChanged, this,
            &MailAttachmentsEmptyState::accessChanged);
    rebuild();
}

MailAttachmentsEmptyState::Kind MailAttachmentsEmptyState::choose(const BrowserState &state, bool mailFolderExists)
{
    if (state.mailUnreadable() && mailFolderExists)
        return Kind::access;
    if (state.mailFilter().accountID || state.mailFilter().senderAddress || state.kindFilter() != KindFilter::all)
        return Kind::filtered;
    return Kind::none;
}

void MailAttachmentsEmptyState::rebuild()
{
    if (!m_state)
        return;
    const Kind kind = choose(*m_state, MailAttachmentsService::mailFolderExists());
    if (m_shown && kind == m_kind)
        return;
    m_kind = kind;
    VirtualEmptyStateView::Content content;
    switch (m_kind) {
    case Kind::access:
        content = VirtualEmptyStateView::mailAccess();
        break;
    case Kind::filtered:
        content = VirtualEmptyStateView::mailFiltered([state = m_state] {
            if (!state)
                return;
            state->setMailFilter({});
            state->setKindFilter(KindFilter::all);
        });
        break;
    case Kind::none:
        content = VirtualEmptyStateView::mailNone();
        break;
    }
    if (m_shown) {
        // Its own button may be what changed the filters.
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = new VirtualEmptyStateView(content, this);
    m_shown->setObjectName(QStringLiteral("mailState"));
    layout()->addWidget(m_shown);
}

void MailAttachmentsEmptyState::accessChanged()
{
    const bool granted = FullDiskAccessState::shared().isGranted();
    const bool grantedNow = granted && !m_wasGranted;
    m_wasGranted = granted;
    if (grantedNow && m_state && m_state->mailUnreadable())
        m_state->reload();
}

} // namespace wf
