/*
 * Builds the server sheet once and then only shows, hides and refills its parts as the model
 * changes. Each of the three phase widgets is visible in its own phase, and refresh() reads
 * everything again from the model whichever signal arrived. Content changes reach the height by
 * another path: the layout posts a LayoutRequest, event() calls fitHeight(), and that either
 * resizes at once or starts the slide. User actions go from the footer to the model or to the
 * dialog's accept and reject, both of which end in done().
 */
#include "remote/widgets/ServerSheet.h"

#include "app/ServerSheetModel.h"

#include "browser/BrowserState.h"

#include "remote/widgets/ServerFailureCard.h"
#include "remote/widgets/ServerSheetFooter.h"
#include "remote/widgets/ServerSheetForget.h"
#include "remote/widgets/ServerTrustPrompt.h"
#include "remote/widgets/ServerSheetForm.h"
#include "remote/widgets/ServerSheetHeader.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "remote/widgets/ServerSheetTiles.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace wf {

// For callers without a window state: the model receives a null AppState.
ServerSheet::ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, QWidget *parent)
    : ServerSheet(request, activeBrowser, nullptr, parent)
{
}

// The model must exist before the body runs, since the header, the phase widgets and the footer
// are all built on a reference to it. As a child of the sheet it is destroyed with it.
ServerSheet::ServerSheet(const ServerConnectRequest &request, BrowserState *activeBrowser, AppState *app, QWidget *parent)
    : WindowSheet(QString(), OwnChrome{}, parent)
    , m_request(request)
    , m_activeBrowser(activeBrowser)
    , m_model(new ServerSheetModel(request, activeBrowser, app, this))
{
    setObjectName(QStringLiteral("serverSheet"));
    setFixedWidth(kWidth);
    fillWithWindowStyle();
    content()->addWidget(new ServerSheetHeader(*m_model, this));

    auto *phase = new QVBoxLayout;
    phase->setContentsMargins(20, 0, 20, 18);
    phase->setSpacing(14);
    content()->addLayout(phase);

    // Idle: the tiles and their hint, the rows, then the failure or the passed test, the check
    // boxes and Options; a reconnect shows its failure above the rows.
    m_idle = new QWidget(this);
    m_idle->setObjectName(QStringLiteral("server.idle"));
    auto *idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(14);
    const bool reconnect = m_request.mode == ServerSheetMode::reconnect;
    // A reconnect gets no scheme choice, so m_tiles and m_hint stay null for the sheet's whole
    // life and later uses have to check them.
    if (!reconnect) {
        // The hint sits 6 px closer to the tiles than the rows do.
        auto *scheme = new QVBoxLayout;
        scheme->setSpacing(14 - 6);
        m_tiles = new ServerSheetTiles(*m_model, m_idle);
        scheme->addWidget(m_tiles);
        m_hint = serverSheetLabel(11, QFont::Normal, true, m_idle);
        m_hint->setObjectName(QStringLiteral("server.hint"));
        followTheme(m_hint, [this] { setLabelColor(m_hint, ControlColors::secondary()); });
        setLabelColor(m_hint, ControlColors::secondary());
        scheme->addWidget(m_hint);
        idle->addLayout(scheme);
    }
    // There is one failure card, and the mode decides whether it enters the layout before or after
    // the fields.
    auto *failure = new ServerFailureCard(*m_model, m_idle);
    if (reconnect)
        idle->addWidget(failure);
    m_fields = new ServerSheetFields(*m_model, m_idle);
    idle->addWidget(m_fields);
    if (!reconnect)
        idle->addWidget(failure);
    m_passed = new ServerStatusCard(ServerStatusCard::Kind::success, [] { return ControlColors::systemGreen(); }, m_idle);
    m_passed->setObjectName(QStringLiteral("server.passed"));
    m_passed->setTitle(tr("The connection works."));
    idle->addWidget(m_passed);
    idle->addWidget(new ServerSheetToggles(*m_model, m_idle));
    m_options = new ServerSheetOptions(*m_model, m_idle);
    idle->addWidget(m_options);
    phase->addWidget(m_idle);

    m_connectingContent = new QWidget(this);
    m_connectingContent->setObjectName(QStringLiteral("server.connectingContent"));
    auto *connecting = new QVBoxLayout(m_connectingContent);
    connecting->setContentsMargins(0, 0, 0, 0);
    connecting->setSpacing(10);
    m_summary = new ServerSheetSummary(*m_model, m_connectingContent);
    connecting->addWidget(m_summary);
    m_connecting = new ServerStatusCard(ServerStatusCard::Kind::progress, [] { return ControlColors::accent(); }, m_connectingContent);
    m_connecting->setObjectName(QStringLiteral("server.connecting"));
    connecting->addWidget(m_connecting);
    phase->addWidget(m_connectingContent);

    // Trust, idle and connecting content share this layout; hidden widgets take no room in it, so
    // the visible one sets the height.
    m_trust = new ServerTrustPrompt(*m_model, this);
    phase->addWidget(m_trust);

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.5);
    content()->addWidget(divider);
    m_footerBar = new ServerSheetFooter(*m_model, this);
    content()->addWidget(m_footerBar);
    connect(m_footerBar, &ServerSheetFooter::dismissed, this, &QDialog::reject);
    connect(m_footerBar, &ServerSheetFooter::forgetRequested, this, [this] { askToForget(); });

    m_heightSlide = new QVariantAnimation(this);
    m_heightSlide->setDuration(180);
    m_heightSlide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_heightSlide, &QVariantAnimation::valueChanged, this, [this](const QVariant &height) { resize(kWidth, height.toInt()); });
    // These changes merely mark the next fit as one to slide. The fit itself comes later with the
    // layout request, so other changes, such as a hint that wraps differently, resize at once.
    for (auto signal : {&ServerSheetModel::phaseChanged, &ServerSheetModel::failureChanged, &ServerSheetModel::showOptionsChanged})
        connect(m_model, signal, this, [this] { m_slideNextFit = true; });

    connect(m_model, &ServerSheetModel::closeRequested, this, &QDialog::accept);
    connect(m_model, &ServerSheetModel::focusRequested, this, [this](ServerSheetModel::Field field) { focusField(int(field)); });
    // The typed fields are included because the title, the summary and the passed test are all
    // read from the model in refresh().
    for (auto signal : {&ServerSheetModel::phaseChanged, &ServerSheetModel::failureChanged, &ServerSheetModel::testPassedChanged,
                        &ServerSheetModel::schemeChanged, &ServerSheetModel::nameChanged, &ServerSheetModel::hostChanged,
                        &ServerSheetModel::portTextChanged, &ServerSheetModel::userChanged, &ServerSheetModel::pathChanged,
                        &ServerSheetModel::passwordChanged, &ServerSheetModel::keyPathChanged, &ServerSheetModel::authMethodChanged})
        connect(m_model, signal, this, &ServerSheet::refresh);
    // Nothing has been signalled yet, so this first call sets the visibility and the texts for the
    // starting phase.
    refresh();
}

void ServerSheet::refresh()
{
    setWindowTitle(m_model->title());
    const ServerSheetModel::Phase::Kind phase = m_model->phase().kind;
    m_trust->setVisible(phase == ServerSheetModel::Phase::Kind::trust);
    m_idle->setVisible(phase == ServerSheetModel::Phase::Kind::idle);
    m_connectingContent->setVisible(phase == ServerSheetModel::Phase::Kind::connecting);
    m_connecting->setTitle(m_model->connectingTitle());
    m_connecting->setMessage(m_model->connectingDetail());
    m_summary->refresh();
    if (m_hint)
        m_hint->setText(ServerSheetModel::schemeHint(m_model->scheme()));
    // A failure wins over an earlier passed test, so the two cards do not contradict each other.
    // Without a passed test the message falls back to an empty string.
    m_passed->setVisible(!m_model->failure() && m_model->testPassed());
    m_passed->setMessage(m_model->testPassed().value_or(QString()));
}

ServerSheetModel &ServerSheet::model() const
{
    return *m_model;
}

BrowserState *ServerSheet::activeBrowser() const
{
    return m_activeBrowser;
}

// The number is a ServerSheetModel::Field; the header only forward-declares the model and so
// cannot name the enum. The main rows are asked first, then Options, and the result is null when
// neither has an entry for the field.
QLineEdit *ServerSheet::entryFor(int field) const
{
    const auto which = ServerSheetModel::Field(field);
    if (QLineEdit *entry = m_fields->entryFor(which))
        return entry;
    return m_options->entryFor(which);
}

void ServerSheet::focusField(int field)
{
    // An entry that Options holds is shown once the panel's layout ran; the model opened it.
    if (QLineEdit *entry = entryFor(field))
        entry->setFocus(Qt::OtherFocusReason);
}

// Wrapped labels grow taller as the width shrinks, so a layout that has height-for-width is asked
// at the fixed width. Without a layout the current height stands, which makes fitHeight() do
// nothing.
int ServerSheet::fittingHeight() const
{
    QLayout *all = layout();
    if (!all)
        return height();
    return all->hasHeightForWidth() ? all->totalHeightForWidth(kWidth) : all->totalSizeHint().height();
}

bool ServerSheet::isResizing() const
{
    return m_heightSlide->state() == QAbstractAnimation::Running;
}

// Safe to call repeatedly: it returns when the sheet already has, or is already sliding to, the
// wanted height.
void ServerSheet::fitHeight()
{
    const int target = fittingHeight();
    // The mark is consumed even if the height turns out unchanged; otherwise it would linger and
    // make some later, unrelated change slide. A hidden sheet never slides.
    const bool slide = std::exchange(m_slideNextFit, false) && isVisible();
    // During a slide the comparison is with its end value. Sliding from 400 to 520, a layout
    // request at 450 still finds 520 = 520 and lets the slide go on; compared with height() it
    // would stop the slide and jump.
    if (target == (isResizing() ? m_heightSlide->endValue().toInt() : height()))
        return;
    m_heightSlide->stop();
    if (!slide) {
        resize(kWidth, target);
        return;
    }
    // Starting from the current height lets a new target take over in mid-slide without a jump
    // back.
    m_heightSlide->setStartValue(height());
    m_heightSlide->setEndValue(target);
    m_heightSlide->start();
}

bool ServerSheet::event(QEvent *event)
{
    // The base class handles the event first, so the fit measures the layout after its own
    // processing.
    const bool handled = WindowSheet::event(event);
    // Wrapped texts ask for their height at the sheet's width, which the layout's own minimum
    // does not know: the sheet fits itself whenever its content changed.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void ServerSheet::showEvent(QShowEvent *event)
{
    WindowSheet::showEvent(event);
    fitHeight();
    // Showing the sheet again after it was hidden leaves the focus where the person had it; the
    // initial focus is given on the first show alone.
    if (std::exchange(m_focusedOnce, true))
        return;
    if (QLineEdit *entry = entryFor(int(m_model->initialFocus())))
        entry->setFocus(Qt::OtherFocusReason);
}

void ServerSheet::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject() and close the sheet in any phase. Clicking the
    // footer's button and returning keeps Escape equal to Cancel, and a disabled button ignores
    // it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_footerBar->cancelButton()->click();
        return;
    }
    WindowSheet::keyPressEvent(event);
}

// QDialog's accept() and reject() both come through here, so one override covers every result. The
// attempt is cancelled before the base class finishes the dialog and finished() is emitted.
void ServerSheet::done(int result)
{
    if (m_model->phase().kind == ServerSheetModel::Phase::Kind::connecting)
        m_model->cancelAttempt();
    WindowSheet::done(result);
}

QCoro::Task<> ServerSheet::askToForget()
{
    // The sheet can be destroyed while the question is open. The guard lives in the coroutine, and
    // after the co_await the sheet is reached only through it, never through this.
    QPointer<ServerSheet> self(this);
    QCoro::Task<bool> asking = confirmForgetServer(m_request.connection, window());
    const bool deleted = co_await std::move(asking);
    if (self && deleted)
        self->m_model->forgetServer();
}

} // namespace wf
