/*
 * Shows the active pane's status on the left, a path bar for a selected search result in the
 * middle and the free space on the right. A change of pane runs follow(), which swaps the signal
 * connections and then calls refresh() and readAvailableSpace(). refresh() rebuilds the left and
 * middle parts from the pane's current state, and shared services trigger it too. The free space
 * arrives later through a continuation, which checks that its reading still applies before it
 * touches the label.
 */
#include "window/widgets/StatusBar.h"

#include "app/ActivePaneLocation.h"
#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "diskspace/DiskSpaceService.h"
#include "network/NetworkPageStatus.h"
#include "platform/GuardedContinuation.h"
#include "search/widgets/ResultPathBar.h"
#include "share/ShareLinkService.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/StatusBarText.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

// Plain text format keeps markup characters in a string visible as typed. The colour is left to
// applyColors(), which runs again on a theme change.
QLabel *secondaryLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(10.5));
    return label;
}

} // namespace

StatusBar::StatusBar(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_location(new ActivePaneLocation(app, this))
    , m_left(secondaryLabel(this, "statusBar.text"))
    , m_right(secondaryLabel(this, "statusBar.available"))
    , m_spacer(new QWidget(this))
{
    setObjectName(QStringLiteral("statusBar"));
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(10);
    // The left text is the last to give way.
    m_left->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_left);
    // Takes the spare width and so pushes the right label to the edge, until a result bar takes
    // over that role in refresh().
    row->addWidget(m_spacer, 1);
    row->addWidget(m_right);
    m_right->hide();

    applyColors();
    followTheme(this, [this] { applyColors(); });
    connect(m_location, &ActivePaneLocation::paneChanged, this, &StatusBar::follow);
    connect(&DiskSpaceService::shared(), &DiskSpaceService::currentStateChanged, this, &StatusBar::refresh);
    connect(&NetworkPageStatus::shared(), &NetworkPageStatus::connectedChanged, this, &StatusBar::refresh);
    connect(&ShareLinkService::shared(), &ShareLinkService::activeLinksChanged, this, &StatusBar::refresh);
    follow();
}

StatusBar::~StatusBar()
{
    // A reading may still be under way; its handler tests this token before it uses the bar.
    m_spaceRead.cancel();
}

QString StatusBar::statusText() const
{
    return m_left->text();
}

QString StatusBar::availableSpaceLabel() const
{
    // isHidden() reports an explicit hide, not whether the label is on screen, so the text is
    // returned even while the window itself is not shown.
    return m_right->isHidden() ? QString() : m_right->text();
}

void StatusBar::follow()
{
    // The previous pane may live on after losing the focus; without this its signals would keep
    // refreshing the bar, and returning to it would connect them twice.
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_state = m_location->pane();
    if (BrowserState *state = m_state.data()) {
        for (auto signal : {&BrowserState::visibleItemCountChanged, &BrowserState::itemsChanged, &BrowserState::selectionChanged,
                            &BrowserState::isSearchingChanged, &BrowserState::isLargeFilesChanged, &BrowserState::searchIsWorkingChanged,
                            &BrowserState::searchIsPartialChanged, &BrowserState::searchTotalChanged, &BrowserState::searchRouteChanged,
                            &BrowserState::searchOptionsChanged})
            m_watches.append(connect(state, signal, this, &StatusBar::refresh));
        // A new location can mean another volume, so this signal also starts a space reading,
        // which the ones above do not.
        m_watches.append(connect(state, &BrowserState::currentURLChanged, this, [this] {
            refresh();
            readAvailableSpace();
        }));
    }
    refresh();
    readAvailableSpace();
}

void StatusBar::refresh()
{
    BrowserState *state = m_state.data();
    if (!state) {
        m_left->clear();
        // The member is null before the delete runs, so nothing can reach the dying bar through
        // it; deleting null does nothing.
        delete std::exchange(m_resultBar, nullptr);
        m_spacer->show();
        return;
    }
    const StatusBarInputs in = StatusBarInputs::of(*state);
    m_left->setText(StatusBarText::statusText(in));
    const std::optional<QUrl> result = StatusBarText::selectedResultURL(in);
    // The bar survives a refresh while its URL is unchanged. Selecting another result deletes it
    // here and the next step makes a new one; selecting none just deletes it.
    if (!result || (m_resultBar && m_resultBar->url() != *result))
        delete std::exchange(m_resultBar, nullptr);
    if (result && !m_resultBar) {
        m_resultBar = new ResultPathBar(*result, state, this);
        // Index 1 is the place between the left text and the spacer. Only one of bar and spacer is
        // visible at a time, so the two never share the stretch.
        static_cast<QBoxLayout *>(layout())->insertWidget(1, m_resultBar, 1);
    }
    m_spacer->setVisible(!m_resultBar);
}

void StatusBar::applyColors()
{
    QPalette palette = m_left->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_left->setPalette(palette);
    m_right->setPalette(palette);
}

void StatusBar::readAvailableSpace()
{
    const QUrl location = m_state ? m_state->currentURL() : QUrl();
    // Two panes at one location share a volume: nothing new to read.
    if (m_spaceLocation == location)
        return;
    m_spaceRead.cancel();
    // Each reading gets its own token, since the cancelled one must stay cancelled for the handler
    // that holds it.
    m_spaceRead = platform::CancelToken();
    m_spaceLocation = location;
    const platform::CancelToken token = m_spaceRead;
    const QPointer<StatusBar> self(this);
    // The old text stays until the new one is read.
    platform::whenFinished(StatusBarText::availableSpaceText(location), this, [self, token, location](const QString &text) {
        // The URL test alone is not enough: going from A to B and back to A makes the first
        // reading of A match again, but its token was cancelled on the way, so only the latest
        // reading sets the text.
        if (!self || token.isCancelled() || !self->m_state || self->m_state->currentURL() != location)
            return;
        self->m_availableSpace = text;
        //: Status bar free disk space, e.g. '12 GB available'
        self->m_right->setText(tr("%1 available").arg(text));
        self->m_right->setVisible(!text.isEmpty());
    });
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), paneState::veiled(this, ThemeService::windowStyle()));
}

bool StatusBar::event(QEvent *event)
{
    // The background is painted for this widget's surroundings, so a change of the backdrop value
    // calls for a repaint; the event still goes on to QWidget.
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::onBackdrop))
        update();
    return QWidget::event(event);
}

} // namespace wf
