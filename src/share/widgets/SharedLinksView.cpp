#include "share/widgets/SharedLinksView.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "browser/BrowserState.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/AlertService.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "settings/IconSize.h"
#include "share/ShareLinkError.h"
#include "share/ShareLinkService.h"
#include "share/widgets/ShareLinkInspector.h"
#include "share/widgets/SharedLinksTable.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

const QString kIconScaleKey = QStringLiteral("Wrenfold.settings.iconScale");

QLabel *textLabel(const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setBold(true);
    label->setFont(font);
    return label;
}

void tint(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

/// Reloads the list. Nothing of the page waits on it: once the page has left the screen the
/// reload only goes on for the service's other readers (the sidebar's count).
QCoro::Task<> reload(ShareLinkService *service)
{
    co_await service->refresh();
}

} // namespace

SharedLinksView::SharedLinksView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_service(ShareLinkService::shared())
{
    setObjectName(QStringLiteral("sharedLinks"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(this);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    m_stack = new QStackedWidget(left);
    m_spinnerPage = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new SmallSpinner(m_spinnerPage);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinner->setAccessibleName(tr("Loading your links", "Shared links page, for screen readers"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    m_table = new SharedLinksTable(m_stack);
    m_table->setActions({&ShareLinkService::copyLink, &ShareLinkInspector::openPage,
                         [this](const ShareSummary &link) { confirmRevoke(link); }});
    connect(m_table, &SharedLinksTable::selectionChanged, this, &SharedLinksView::select);
    m_stack->addWidget(m_table);
    m_empty = makeEmptyState();
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    row->addWidget(left, 1);

    m_handle = new PreviewResizeHandle(
        [] { return inspectorWidth(); },
        [this](double width) {
            platform::DefaultsStore::shared().setDouble(QLatin1String(kInspectorWidthKey), width);
            if (m_inspectorSlot)
                m_inspectorSlot->setFixedWidth(int(width));
        },
        {kMinimumInspectorWidth, kMaximumInspectorWidth}, true, {}, this);
    m_handle->setObjectName(QStringLiteral("inspectorResizeHandle"));
    row->addWidget(m_handle);
    m_inspectorSlot = new QWidget(this);
    m_inspectorSlot->setObjectName(QStringLiteral("inspectorSlot"));
    auto *slotLayout = new QVBoxLayout(m_inspectorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_inspectorSlot);
    m_handle->hide();
    m_inspectorSlot->hide();

    for (auto signal : {&ShareLinkService::linksChanged, &ShareLinkService::usageChanged, &ShareLinkService::activeLinksChanged})
        connect(&m_service, signal, this, &SharedLinksView::showState);
    for (auto signal : {&ShareLinkService::isLoadingChanged, &ShareLinkService::hasLoadedChanged, &ShareLinkService::loadFailedChanged,
                        &ShareLinkService::regionBlockedChanged})
        connect(&m_service, signal, this, &SharedLinksView::showState);
    connect(&AuthClient::shared(), &AuthClient::sessionChanged, this, &SharedLinksView::showState);
    showState();
}

SharedLinksView::~SharedLinksView() = default;

BrowserState *SharedLinksView::state() const
{
    return m_state;
}

double SharedLinksView::inspectorWidth()
{
    return platform::DefaultsStore::shared().doubleValue(QLatin1String(kInspectorWidthKey)).value_or(kDefaultInspectorWidth);
}

SharedLinksView::Content SharedLinksView::content() const
{
    if (m_stack->currentWidget() == m_table)
        return Content::table;
    return m_stack->currentWidget() == m_spinnerPage ? Content::spinner : Content::empty;
}

QWidget *SharedLinksView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 10);
    row->setSpacing(10);
    QLabel *title = textLabel(tr("Links You Sent", "Shared links page title"), 22, true, header);
    title->setObjectName(QStringLiteral("pageTitle"));
    row->addWidget(title, 0, Qt::AlignBaseline);
    m_counts = textLabel({}, 12, false, header);
    m_counts->setObjectName(QStringLiteral("countsLine"));
    tint(m_counts, ControlColors::secondary());
    row->addWidget(m_counts, 0, Qt::AlignBaseline);
    row->addStretch(1);
    m_headerSpinner = new SmallSpinner(header);
    m_headerSpinner->setObjectName(QStringLiteral("headerSpinner"));
    m_headerSpinner->setAccessibleName(tr("Reloading", "Shared links page, for screen readers"));
    row->addWidget(m_headerSpinner);
    m_reload = new SymbolButton(QStringLiteral("arrow.clockwise"), 14, 22, header);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setToolTip(tr("Reload", "Shared links reload button"));
    m_reload->setAccessibleName(m_reload->toolTip());
    m_reload->setFocusPolicy(Qt::StrongFocus);
    connect(m_reload, &QAbstractButton::clicked, this, [this] { reload(&m_service); });
    row->addWidget(m_reload);
    return header;
}

QWidget *SharedLinksView::makeEmptyState()
{
    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new SymbolGlyph(QStringLiteral("link"), 34, [] { return ControlColors::tertiary(); }, empty), 0, Qt::AlignHCenter);
    m_emptyTitle = textLabel({}, 14, false, empty);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    QFont semibold = m_emptyTitle->font();
    semibold.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(semibold);
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyTitle->setWordWrap(true);
    column->addWidget(m_emptyTitle);
    m_emptySubtitle = textLabel({}, 12, false, empty);
    m_emptySubtitle->setObjectName(QStringLiteral("emptySubtitle"));
    m_emptySubtitle->setWordWrap(true);
    tint(m_emptySubtitle, ControlColors::secondary());
    column->addWidget(m_emptySubtitle);
    m_signIn = new PillButton(tr("Sign In", "Shared links sign in button"), PillButton::Style::secondary, empty);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    connect(m_signIn, &QAbstractButton::clicked, this, [] { AuthBridge::shared().beginBrowserSignIn(false); });
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

void SharedLinksView::showState()
{
    const QList<ShareSummary> &links = m_service.links();
    const bool signedIn = AuthClient::shared().isSignedIn();
    const bool loading = m_service.isLoading();

    //: Shared links header: count of live links
    QString counts = platform::countedText("SharedLinksView", "%Ln active links", "1 active link", m_service.activeLinks().size());
    if (const std::optional<ShareUsage> &usage = m_service.usage(); usage && usage->limitBytes >= 1)
        counts += QStringLiteral(" · ")
                  + tr("%1 of %2 sent this month", "Shared links header: monthly allowance used")
                        .arg(platform::formattedByteCount(usage->usedBytes), platform::formattedByteCount(usage->limitBytes));
    m_counts->setText(counts);
    const bool smallSpinner = loading && !links.isEmpty();
    m_headerSpinner->setVisible(smallSpinner);
    m_reload->setVisible(!smallSpinner);
    m_reload->setEnabled(!loading);

    if (links.isEmpty() && signedIn && (!m_service.hasLoaded() || loading)) {
        m_stack->setCurrentWidget(m_spinnerPage);
    } else if (!links.isEmpty()) {
        m_table->setIconScale(platform::DefaultsStore::shared().doubleValue(kIconScaleKey).value_or(IconSize::kDefaultScale));
        m_table->setLinks(links);
        m_table->setSelectedId(m_selection);
        m_stack->setCurrentWidget(m_table);
    } else {
        m_signIn->hide();
        m_emptySubtitle->show();
        m_emptySubtitle->setAlignment(Qt::AlignHCenter);
        if (m_service.loadFailed()) {
            m_emptyTitle->setText(tr("Could not load your links", "Shared links empty state, offline"));
            m_emptySubtitle->setText(tr("Check your connection and try again.", "Shared links empty state subtitle, offline"));
        } else if (m_service.regionBlocked()) {
            m_emptyTitle->setText(ShareLinkError::of(ShareLinkError::Kind::unavailableInRegion).text());
            m_emptySubtitle->setText(tr("Links sent to you still open here. Everything else in Wrenfold works as usual.",
                                        "Shared links empty state subtitle when Share is not offered in the user's region"));
        } else if (!signedIn) {
            m_emptyTitle->setText(tr("Sign in to send links", "Shared links empty state, signed out"));
            m_emptySubtitle->hide();
            m_signIn->show();
        } else {
            m_emptyTitle->setText(tr("No links yet", "Shared links empty state"));
            m_emptySubtitle->setText(tr("Select a file and choose Send as Link. The link lands on your clipboard.", "Shared links empty state subtitle"));
        }
        m_stack->setCurrentWidget(m_empty);
    }
    showInspector();
}

void SharedLinksView::select(const QString &id)
{
    m_selection = id;
    showInspector();
}

void SharedLinksView::showInspector()
{
    const ShareSummary *selected = nullptr;
    if (!m_selection.isEmpty())
        for (const ShareSummary &link : m_service.links())
            if (link.id == m_selection) {
                selected = &link;
                break;
            }
    if (!selected) {
        if (m_inspector) {
            m_inspector->hide();
            m_inspector->deleteLater();
            m_inspector = nullptr;
        }
        m_handle->hide();
        m_inspectorSlot->hide();
        return;
    }
    const ShareSummary link = *selected;
    const auto askToRevoke = [this, link] { confirmRevoke(link); };
    if (m_inspector) {
        m_inspector->setOnRevoke(askToRevoke);
        m_inspector->setLink(link);
    } else {
        m_inspector = new ShareLinkInspector(m_service, link, m_state, askToRevoke, m_inspectorSlot);
        m_inspectorSlot->layout()->addWidget(m_inspector);
    }
    m_inspectorSlot->setFixedWidth(int(inspectorWidth()));
    m_handle->show();
    m_inspectorSlot->show();
}

void SharedLinksView::confirmRevoke(const ShareSummary &link)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Revoke this link?", "Revoke share link alert title");
    alert.message = tr("%1 stops working for everyone who has the link.", "Revoke share link alert message").arg(ShareLinkService::displayName(link));
    // Cancel is the default and answers Escape: Return never revokes.
    alert.buttons = {tr("Cancel", "Revoke share link alert: cancel button"), tr("Revoke", "Revoke share link alert button")};
    alert.cancelButton = 0;
    alert.window = window();
    platform::AlertService::shared().show(alert, this, [this, link](int button) {
        if (button != 1)
            return;
        ShareLinkService *service = &m_service;
        [](ShareLinkService *revoking, ShareSummary revoked) -> QCoro::Task<> { co_await revoking->revoke(revoked); }(service, link);
        // The inspector closes now, not when the service answers.
        if (m_selection == link.id) {
            m_selection.clear();
            m_table->setSelectedId({});
            showInspector();
        }
    });
}

void SharedLinksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload(&m_service);
}

} // namespace wf
