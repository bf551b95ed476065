/*
 * Runs the terminal panel of a pane: a rounded card whose header of chips and buttons sits over a
 * body holding the terminal, the note that its shell ended, the changes pane, or two of these side
 * by side. Signals from the session, git, the theme and the shortcuts end in refreshHeader(),
 * which sets texts and visibility, or rebuildBody(), which makes and deletes the body's widgets
 * and then has layOutCard() place them. The folder travels both ways: a new URL of the pane goes
 * to the shell and git, and a shell that moves navigates the pane. Shell and git wait for the
 * first show event. The panel's height is kept in the pane slot's TerminalDock, not here.
 */
#include "terminal/widgets/TerminalPanel.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/SymbolNames.h"
#include "platform/UserFolders.h"
#include "terminal/TerminalChrome.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalTheme.h"
#include "terminal/widgets/TerminalPanelGit.h"
#include "terminal/widgets/TerminalRenderView.h"
#include "ui/ControlColors.h"
#include "settings/ShortcutSettings.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/PartMotion.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/PaneSlot.h"
#include "window/TabContextMenuView.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr int kHeaderPadding = 12;
constexpr int kHeaderSpacing = 6;
constexpr int kChipHeight = 24;
constexpr int kChipPadding = 8;
constexpr int kChipRadius = 7;
constexpr int kIconButton = 24;
// The changes pane takes the larger of this and kChangesShare of the card, capped at the card's
// width: 620 in a card of 1000, 360 in one of 500 (the share would be 310), and all 300 in one of
// 300.
constexpr int kChangesMinimumWidth = 360;
constexpr double kChangesShare = 0.62;

/// The colours the panel's chrome draws with: the changes pane's own, from the terminal theme
/// in force.
struct Chrome : TerminalChrome {
    // Looked up anew at each call instead of being stored, so whatever paints with it picks up a
    // changed theme at its next repaint.
    static Chrome current() { return {TerminalChrome::from(TerminalThemeSpec::current())}; }
    // Replaces the colour's alpha rather than scaling it: a colour at 0.5 passed with 0.5 stays at
    // 0.5 and does not drop to 0.25.
    static QColor alpha(QColor color, double opacity)
    {
        color.setAlphaF(float(opacity));
        return color;
    }
};

// Both chips measure in sizeHint() and draw in paintEvent() with this one font; a different font
// in either place would make the text miss the width reserved for it.
QFont chipFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

/// A symbol of the icon theme drawn in one colour.
QPixmap tintedSymbol(const QString &symbol, int size, const QColor &color, qreal ratio)
{
    // A symbol without a theme name, or one the icon theme lacks, gives a null pixmap. The chips
    // test for that, skip the drawing and still keep the symbol's 12 px free.
    const QString name = platform::SymbolNames::themeIconName(symbol);
    if (name.isEmpty())
        return {};
    QPixmap pixmap = QIcon::fromTheme(name).pixmap(QSize(size, size), ratio);
    if (pixmap.isNull())
        return {};
    QPainter tint(&pixmap);
    // SourceIn keeps the symbol's own alpha and swaps only its colour, so the fill leaves the
    // transparent surroundings transparent and the edges smooth.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pixmap.rect(), color);
    return pixmap;
}

/// A 24 × 24 button with an 11 px symbol at fg 60 %.
QToolButton *iconButton(const QString &objectName, const QString &text, QWidget *parent)
{
    // No icon is set here: refreshHeader() tints and sets it, because the ink follows the terminal
    // theme and has to be redone when that changes.
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(kIconButton, kIconButton);
    button->setIconSize(QSize(11, 11));
    button->setToolTip(text);
    button->setAccessibleName(text);
    // Tab reaches the button but a click does not focus it, so clicking leaves the keyboard where
    // it was. headerStops() accepts only buttons with this flag.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Such a page has a file URL although it is no folder for a shell; startSession() uses this test
// to fall back to the home folder.
bool isVirtualPage(const QUrl &url)
{
    return url.isLocalFile() && url.path().startsWith(QLatin1String(kVirtualPagePrefix));
}

} // namespace

/// The card: the chrome's background in a rounded rectangle, outlined inside with fg at 9 %,
/// casting the floating surfaces' kind of shadow.
class TerminalPanel::Card final : public FloatingSurface
{
public:
    explicit Card(QWidget *parent) : FloatingSurface(AnyInsettableShape::roundedRectangle(cardRadius), parent)
    {
        setShadowLook({0.22, 10, 15, 3});
    }

protected:
    QColor fillColor() const override { return Chrome::current().bg; }
    QColor borderColor() const override { return Chrome::alpha(Chrome::current().fg, 0.09); }
};

/// A header chip: a symbol and a line of text, elided in the middle, on fg 7 % outlined fg 10 %.
class TerminalPanel::Chip final : public QWidget
{
public:
    Chip(const QString &objectName, const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        setObjectName(objectName);
        setFixedHeight(kChipHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }
    // The tooltip carries the whole text because paintEvent() may elide it. updateGeometry() makes
    // the header's row ask for the new sizeHint(); without it the chip would keep the width of the
    // former text.
    void setText(const QString &text, bool green)
    {
        m_text = text;
        m_green = green;
        setToolTip(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Rounded up with a pixel to spare, so that the text fits unelided where there is room.
        const QFontMetricsF metrics(chipFont());
        // Padding on both sides, symbol, gap, text, spare: a text 40.3 px wide counts as 41 + 2,
        // which makes the chip 16 + 12 + 5 + 43 = 76 wide.
        return {kChipPadding * 2 + 12 + 5 + int(std::ceil(metrics.horizontalAdvance(m_text))) + 2, kChipHeight};
    }
    // The row may squeeze a chip down to this, 57 px, which leaves 24 for the text; paintEvent()
    // elides to whatever is left.
    QSize minimumSizeHint() const override { return {kChipPadding * 2 + 12 + 5 + 24, kChipHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Chrome chrome = Chrome::current();
        const QColor ink = m_green ? chrome.green : Chrome::alpha(chrome.fg, 0.9);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px outline runs through pixel centres: it
        // stays sharp and is not cut off at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Chrome::alpha(chrome.fg, 0.10), 1));
        painter.setBrush(Chrome::alpha(chrome.fg, 0.07));
        painter.drawRoundedRect(frame, kChipRadius, kChipRadius);
        const QPixmap icon = tintedSymbol(m_symbol, 12, ink, devicePixelRatioF());
        int x = kChipPadding;
        if (!icon.isNull())
            painter.drawPixmap(QPointF(x, (height() - 12) / 2.0), icon);
        // Advances even when no icon was drawn, so the text starts where sizeHint() assumed.
        x += 12 + 5;
        painter.setFont(chipFont());
        painter.setPen(ink);
        const QFontMetrics metrics(chipFont());
        // The lower bound of 0 covers a chip narrower than its padding and symbol, where the
        // subtraction would go negative.
        const QString shown = metrics.elidedText(m_text, Qt::ElideMiddle, std::max(0, width() - x - kChipPadding));
        painter.drawText(QRect(x, 0, width() - x - kChipPadding, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString m_symbol;
    QString m_text;
    bool m_green = false;
};

namespace {

/// The changes chip: "doc", the count, "·", "+added" in green, "−removed" in red.
class ChangesChip final : public QAbstractButton
{
public:
    explicit ChangesChip(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("terminal.changes"));
        setFixedHeight(kChipHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(TerminalPanel::tr("Uncommitted changes", "Terminal header: the chip that opens the list of changed files"));
    }
    // refreshHeader() passes the summary and whether the list is open. Everything derived from
    // them (enabled state, cursor, spoken name, tooltip) is set in both branches, so a chip that
    // was refused once recovers fully with the next good summary.
    void set(const TerminalGitSummary &summary, bool open)
    {
        m_summary = summary;
        // A refused repository never gets the accent look of an open list, whatever the caller
        // passes.
        m_open = open && !summary.refused;
        // A repository git will not read has no changes to open: the chip only says why.
        setEnabled(!summary.refused);
        setCursor(summary.refused ? Qt::ArrowCursor : Qt::PointingHandCursor);
        if (summary.refused) {
            setAccessibleName(refusedText());
            setToolTip(TerminalPanel::tr("Git reads a repository that another user owns only when your own Git "
                                         "configuration lists it under safe.directory.",
                                         "Terminal header: why git shows nothing of this repository"));
        } else {
            // tr() puts the file count in place of %n and picks the plural form by it; the two
            // arg() calls then fill %1 with the added and %2 with the removed lines.
            setAccessibleName(TerminalPanel::tr("%n changed files, %1 lines added, %2 removed",
                                                "Terminal header: spoken description of the uncommitted changes chip", summary.files)
                                  .arg(summary.added)
                                  .arg(summary.removed));
            setToolTip(TerminalPanel::tr("Uncommitted changes", "Terminal header: the chip that opens the list of changed files"));
        }
        updateGeometry();
        update();
    }
    static QString refusedText()
    {
        return TerminalPanel::tr("Git won't read this repository: it belongs to another user",
                                 "Terminal header: git refuses a repository of another owner");
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(chipFont());
        int width = kChipPadding * 2 + 12;
        // Must add up the same steps as paintEvent(), with 5 px before each part: parts of 14, 7,
        // 28 and 21 px give 16 + 12 + 4 × 5 + 70 = 118.
        for (const QString &part : parts())
            width += 5 + metrics.horizontalAdvance(part);
        return {width, kChipHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Chrome chrome = Chrome::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor accent = ControlColors::accent();
        painter.setPen(QPen(m_open ? accent : Chrome::alpha(chrome.fg, 0.10), 1));
        painter.setBrush(m_open ? Chrome::alpha(accent, 0.18) : Chrome::alpha(chrome.fg, 0.07));
        painter.drawRoundedRect(frame, kChipRadius, kChipRadius);
        const QColor ink = Chrome::alpha(chrome.fg, 0.9);
        int x = kChipPadding;
        const QPixmap icon = tintedSymbol(QStringLiteral("doc"), 12, ink, devicePixelRatioF());
        if (!icon.isNull())
            painter.drawPixmap(QPointF(x, (height() - 12) / 2.0), icon);
        x += 12;
        painter.setFont(chipFont());
        const QFontMetrics metrics(chipFont());
        const QStringList texts = parts();
        // Matched to parts() by position, so parts() may return at most four texts and their order
        // fixes their colours. The refusal is a single part and takes the plain ink.
        const QColor colours[] = {ink, Chrome::alpha(chrome.fg, 0.4), chrome.green, chrome.red};
        for (int i = 0; i < texts.size(); ++i) {
            x += 5;
            painter.setPen(colours[i]);
            painter.drawText(QRect(x, 0, metrics.horizontalAdvance(texts[i]) + 1, height()), Qt::AlignVCenter, texts[i]);
            x += metrics.horizontalAdvance(texts[i]);
        }
        // The focus ring lies one pixel inside the outline with a radius one smaller, so the two
        // curves stay parallel and the outline still tells open from closed.
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), kChipRadius - 1, kChipRadius - 1);
        }
    }

private:
    // The one list behind both the measured width and the drawing; a part added here needs a
    // colour in paintEvent() too.
    QStringList parts() const
    {
        if (m_summary.refused)
            return {refusedText()};
        return {QString::number(m_summary.files), QStringLiteral("·"), QStringLiteral("+%1").arg(m_summary.added),
                QStringLiteral("\u2212%1").arg(m_summary.removed)};
    }
    TerminalGitSummary m_summary;
    bool m_open = false;
};

/// The grip's capsule, 36 × 5 in the secondary colour at 55 %; the strip under it takes the drag.
class GripCapsule final : public QWidget
{
public:
    explicit GripCapsule(QWidget *parent) : QWidget(parent)
    {
        // Presses pass through to the resize strip, the capsule's parent; otherwise a drag begun
        // right on the grip would not reach it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(36, 5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Chrome::alpha(ControlColors::secondary(), 0.55));
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
    }
};

} // namespace

// Makes the header, the body and the divider before the first refresh, because refreshHeader() and
// rebuildBody() use them without a null check. m_git may stay null; it is tested wherever it is
// used, and without it the branch and changes chips stay hidden. No shell is started here.
TerminalPanel::TerminalPanel(AppState *app, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_state(state)
    , m_card(new Card(this))
    , m_edge(new ResizeDragStrip(ResizeDragStrip::Axis::vertical, {}, {}, this))
    , m_splitAnimation(new QVariantAnimation(this))
{
    m_splitAnimation->setDuration(PartMotion::durationMs);
    m_splitAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step stores the split and places the children again. As m_split holds the present
    // value, an animation that is reversed halfway starts from where the edge stands.
    connect(m_splitAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_split = value.toDouble();
        layOutCard();
    });
    setObjectName(QStringLiteral("terminalPanel"));
    m_edge->setObjectName(QStringLiteral("terminalResizeEdge"));
    m_edge->setOnChanged([this](qreal distance) { dragged(distance); });
    // Clearing the start height makes the first dragged() of the next drag record a new one.
    m_edge->setOnEnded([this] { m_heightAtDragStart.reset(); });
    auto *capsule = new GripCapsule(m_edge);
    // layOutCard() finds the capsule by this name to centre it, so the two strings must stay
    // equal.
    capsule->setObjectName(QStringLiteral("terminalGrip"));

    m_header = new QWidget(m_card);
    m_header->setObjectName(QStringLiteral("terminalHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(kHeaderPadding, 0, kHeaderPadding, 0);
    row->setSpacing(kHeaderSpacing);
    m_folderChip = new Chip(QStringLiteral("terminal.path"), QStringLiteral("folder"), m_header);
    m_branchChip = new Chip(QStringLiteral("terminal.branch"), QStringLiteral("arrow.triangle.branch"), m_header);
    m_changesChip = new ChangesChip(m_header);
    row->addWidget(m_folderChip, 0, Qt::AlignVCenter);
    row->addWidget(m_branchChip, 0, Qt::AlignVCenter);
    row->addWidget(m_changesChip, 0, Qt::AlignVCenter);
    row->addSpacing(8 - kHeaderSpacing);
    row->addStretch(1);
    m_restart = iconButton(QStringLiteral("terminal.restart"),
                           tr("Start a new shell", "Terminal header: the button that starts the shell again"), m_header);
    // Made without a text because its tooltip names the shortcut, which can change;
    // refreshHeader() fills it in.
    m_close = iconButton(QStringLiteral("terminal.close"), QString(), m_header);
    row->addWidget(m_restart, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_restart, &QAbstractButton::clicked, this, &TerminalPanel::restart);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // Closing only clears a flag in the slot's dock. Nothing here stops the shell, so the
        // session is still there when the panel is shown again.
        if (PaneSlot *slot = dockSlot()) {
            TerminalDock dock = slot->terminal();
            dock.isVisible = false; // the height stays for the next time it is shown
            slot->setTerminal(dock);
        }
    });
    connect(m_changesChip, &QAbstractButton::clicked, this, [this] {
        if (!m_git)
            return;
        // The flag marks a change that came from a click. A changed() signal sent during
        // toggleChanges() runs rebuildBody() while it is set, and the split glides; a rebuild from
        // any other cause finds it false and the split jumps. It has to be cleared right after the
        // call.
        m_animateSplit = true;
        m_git->toggleChanges();
        m_animateSplit = false;
    });

    m_body = new QWidget(m_card);
    m_body->setObjectName(QStringLiteral("terminalBody"));
    m_divider = new QWidget(m_body);
    m_divider->setObjectName(QStringLiteral("terminalChangesDivider"));
    m_divider->setAutoFillBackground(true);
    m_divider->hide();

    m_git = TerminalPanelGit::make(this);
    if (m_git)
        connect(m_git, &TerminalPanelGit::changed, this, [this] {
            refreshHeader();
            rebuildBody();
        });
    // Files may have changed in another program meanwhile, so git is read again on return. Before
    // the first show git has been given no folder, hence the test of m_started.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_git && m_started)
            m_git->refresh();
    });
    watchState();
    // The close button's tooltip and spoken name contain the shortcut for hiding the panel.
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &TerminalPanel::refreshHeader);
    // The button icons and the divider's palette hold fixed colours and must be made again, unlike
    // the chips, which look theirs up as they paint.
    followTheme(this, [this] {
        refreshHeader();
        rebuildBody();
    });
    refreshHeader();
    rebuildBody();
}

TerminalPanel::~TerminalPanel()
{
    // Left to the default order, m_session would be destroyed with the members while the view, a
    // child widget deleted later by ~QWidget, still held a plain pointer to it.
    stopSession();
}

QWidget *TerminalPanel::card() const
{
    return m_card;
}

// Null before the first show, after the shell has exited and while the changes pane fills the
// card, so callers must check it.
TerminalRenderView *TerminalPanel::terminalView() const
{
    return m_view.data();
}

// Null as soon as the pane begins to leave, even though the widget is still on screen until its
// move ends.
QWidget *TerminalPanel::changesPane() const
{
    return m_changesPane.data();
}

void TerminalPanel::watchState()
{
    // The old connections go first, so the former state can no longer move this panel's shell and
    // a repeated call does not connect twice.
    for (const QMetaObject::Connection &watch : std::as_const(m_stateWatches))
        disconnect(watch);
    m_stateWatches.clear();
    if (m_state)
        m_stateWatches << connect(m_state, &BrowserState::currentURLChanged, this, &TerminalPanel::folderChanged);
}

// Hands the panel to another browser state without restarting the shell: folderChanged() asks the
// running session to follow to the new state's folder and points git there.
void TerminalPanel::setState(BrowserState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    watchState();
    folderChanged();
}

// Searches the panes on every call instead of keeping a pointer, so a pane that was closed or
// rearranged leaves nothing stale here. Null without an app or state, or when no pane shows this
// state; callers then do nothing or use a default.
PaneSlot *TerminalPanel::dockSlot() const
{
    if (!m_app || !m_state)
        return nullptr;
    for (PaneSlot *slot : m_app->panes()) {
        if (slot->browser() == m_state)
            return slot;
    }
    return nullptr;
}

double TerminalPanel::panelHeight() const
{
    const PaneSlot *slot = dockSlot();
    return slot ? slot->terminal().height : defaultHeight;
}

void TerminalPanel::dragged(qreal distance)
{
    PaneSlot *slot = dockSlot();
    if (!slot)
        return;
    // The distance is applied to the height at the drag's start, not to the present one. From 300,
    // distances of -20 and then -50 give 320 and 350, limits permitting; added to the current
    // height they would pile up to 370.
    if (!m_heightAtDragStart)
        m_heightAtDragStart = slot->terminal().height;
    TerminalDock dock = slot->terminal();
    // Up is a negative distance and makes the panel taller.
    dock.height = std::clamp(*m_heightAtDragStart - distance, minimumHeight, maximumHeight);
    slot->setTerminal(dock);
}

// ---------------------------------------------------------------- the shell

void TerminalPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the shell and git; hiding and showing again keeps the session.
    // m_started is set before startSession() because the refreshes in there already read it.
    if (m_started)
        return;
    m_started = true;
    startSession();
    if (m_git && m_state)
        m_git->setFolder(m_state->currentURL());
    refreshHeader();
}

void TerminalPanel::startSession()
{
    // Does nothing while a session exists, even one whose shell has exited; restart() therefore
    // removes the old one first.
    if (m_session)
        return;
    // A provisional size. The timer below replaces it with the view's columns and rows before the
    // shell starts; it stands only if there is no view then, as when the changes pane fills the
    // card.
    m_session = std::make_unique<TerminalSession>(80, 24);
    m_session->onDirectoryChanged = [this](const QUrl &url) { shellMoved(url); };
    m_session->onCommandFinished = [this] {
        if (m_git)
            m_git->refresh();
    };
    TerminalSession *session = m_session.get();
    connect(session, &TerminalSession::didExitChanged, this, [this] {
        refreshHeader();
        rebuildBody();
    });
    // folderLabel() shows the shell's title while the pane is not at a local file URL.
    connect(&session->emulator(), &TerminalEmulator::titleChanged, this, &TerminalPanel::refreshHeader);
    // The view first, and the shell once the pane has laid the panel out: it starts at the
    // view's size, so that nothing it prints at its start is pushed out of sight by a resize.
    rebuildBody();
    // Runs once control is back in the event loop. By then the session may be gone (the QPointer
    // is null), replaced by a restart (it differs from m_session), or already started or ended; in
    // each case this call must leave it alone. With the panel as context, the call is dropped if
    // the panel is destroyed first.
    QTimer::singleShot(0, this, [this, session = QPointer<TerminalSession>(session)] {
        if (!session || session != m_session.get() || session->isRunning() || session->didExit())
            return;
        // The pane's folder when the shell starts, where the pane went meanwhile included.
        const QUrl current = m_state ? m_state->currentURL() : QUrl();
        // A remote address and a virtual page are no working directory for a shell, so it starts
        // in the home folder instead.
        const QUrl folder = current.isLocalFile() && !isVirtualPage(current) ? current
                                                                                 : QUrl::fromLocalFile(platform::homeFolderPath());
        if (m_view)
            session->resize(m_view->visibleColumns(), m_view->visibleRows());
        session->start(folder);
        rebuildBody();
        refreshHeader();
    });
    refreshHeader();
}

void TerminalPanel::stopSession()
{
    if (!m_session)
        return;
    // The view goes before the session, because both it and its onResize callback hold a plain
    // pointer to the session. Deleting is harmless when there is no view.
    delete m_view.data();
    m_session->stop();
    m_session.reset();
}

// Brings the panel from an ended shell to a new one: startSession() calls rebuildBody(), which
// removes the exit note and makes a view on the new session. The new shell starts in the folder
// the pane shows now, not in the one the old shell ended in.
void TerminalPanel::restart()
{
    stopSession();
    startSession();
}

void TerminalPanel::folderChanged()
{
    if (!m_state)
        return;
    const QUrl url = m_state->currentURL();
    // The session decides whether a cd can be typed; the git side follows the pane always.
    if (m_session)
        m_session->changeDirectory(url);
    // Before the first show git is left alone; showEvent() hands it the folder that is current
    // then.
    if (m_git && m_started)
        m_git->setFolder(url);
    refreshHeader();
}

// The comparison ends the circle between shell and pane: when the pane sends the shell to a
// folder, the shell reports that same folder back and nothing more happens. The trailing slash is
// ignored, so /tmp/a and /tmp/a/ count as one place.
void TerminalPanel::shellMoved(const QUrl &url)
{
    if (!m_state || url.matches(m_state->currentURL(), QUrl::StripTrailingSlash))
        return;
    m_state->navigate(url, true, false);
}

// ---------------------------------------------------------------- header and body

QString TerminalPanel::folderLabel(const QUrl &url, const QString &homeFolder, const QString &shellTitle)
{
    // One line in a 24 px chip, whatever a folder's name or a shell's title holds.
    if (url.isLocalFile()) {
        // A virtual page shows its title, as its path would mean nothing to the reader; this has
        // to come before the path is tried.
        if (const std::optional<QString> title = virtualPageTitle(url))
            return *title;
        return onOneLine(abbreviatingWithTilde(platform::localPath(url).value_or(url.path()), homeFolder));
    }
    // Away from local files the shell's own title comes first, and the last part of the URL's path
    // only when the shell has set none.
    if (!shellTitle.isEmpty())
        return onOneLine(shellTitle);
    // The slash is stripped first because fileName() of a path such as /docs/ is empty; without
    // the slash it gives docs.
    return onOneLine(url.adjusted(QUrl::StripTrailingSlash).fileName());
}

QString TerminalPanel::folderLabel() const
{
    if (!m_state)
        return {};
    return folderLabel(m_state->currentURL(), platform::homeFolderPath(),
                       m_session ? m_session->emulator().title() : QString());
}

// Can be called at any time and as often as needed: it derives every text, icon and visibility
// from the present state and keeps nothing of the previous call.
void TerminalPanel::refreshHeader()
{
    const Chrome chrome = Chrome::current();
    static_cast<Chip *>(m_folderChip)->setText(folderLabel(), false);
    // No summary hides both git chips. A refused repository hides the branch and shows the changes
    // chip with the reason. A summary with 0 files shows the branch alone, and one with 1 or more
    // files shows both.
    const std::optional<TerminalGitSummary> summary = m_git && m_started ? m_git->summary() : std::nullopt;
    m_branchChip->setVisible(summary && !summary->refused);
    if (summary)
        static_cast<Chip *>(m_branchChip)->setText(summary->branch, true);
    m_changesChip->setVisible(summary && (summary->refused || summary->files >= 1));
    if (summary)
        static_cast<ChangesChip *>(m_changesChip)->set(*summary, m_git->showsChanges());
    m_restart->setVisible(m_session && m_session->didExit());
    const QString shortcut = TabContextMenuView::shortcutText(CommandID::toggleTerminal);
    const QString closeText = tr("Hide Terminal Panel (%1)", "Terminal header: the button that hides the panel, with its shortcut").arg(shortcut);
    m_close->setToolTip(closeText);
    m_close->setAccessibleName(closeText);
    const QColor ink = Chrome::alpha(chrome.fg, 0.6);
    m_restart->setIcon(QIcon(tintedSymbol(QStringLiteral("arrow.clockwise"), 11, ink, devicePixelRatioF())));
    m_close->setIcon(QIcon(tintedSymbol(QStringLiteral("chevron.down"), 11, ink, devicePixelRatioF())));
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, Chrome::alpha(chrome.fg, 0.10));
    m_divider->setPalette(divider);
}

// Compares what the state calls for with the widgets that exist and makes or deletes only the
// difference, so any signal may call it repeatedly. A changes pane that fills the card wins over
// the exit note, and the note over the terminal.
void TerminalPanel::rebuildBody()
{
    const bool exited = m_session && m_session->didExit();
    const bool changes = m_git && m_started && m_git->showsChanges();
    const bool fills = changes && m_git->fillsPanel();
    // The terminal, or the note that its shell ended.
    if (m_session && !exited && !fills) {
        delete m_exited.data();
        if (!m_view) {
            m_view = new TerminalRenderView(m_session.get(), terminalFontSize, m_body);
            const QVariant meta = platform::DefaultsStore::shared().value(QLatin1String(kOptionAsMetaKey));
            // Only a stored boolean false switches this off; a missing value or one of another
            // type counts as on.
            m_view->setOptionAsMeta(meta.typeId() != QMetaType::Bool || meta.toBool());
            TerminalSession *session = m_session.get();
            m_view->onResize = [session](int cols, int rows) { session->resize(cols, rows); };
            // Lets eventFilter() see the keys before the view does, which is how Ctrl+Tab can
            // leave a widget that otherwise takes the keyboard for the shell.
            m_view->installEventFilter(this);
            m_view->setAccessibleDescription(
                tr("Ctrl+Tab goes to the panel’s buttons", "Terminal panel: how the keyboard leaves the shell"));
            m_view->show();
        }
    } else {
        // Has to be read before the view is deleted, since the focus goes with it.
        const bool hadKeyboard = m_view && m_view->hasFocus();
        // Only the view is deleted. A session hidden behind a filling changes pane keeps running
        // and gets a new view once the pane no longer fills the card.
        delete m_view.data();
        if (exited && !fills && !m_exited) {
            auto *note = new QWidget(m_body);
            note->setObjectName(QStringLiteral("terminalExited"));
            auto *column = new QVBoxLayout(note);
            column->setSpacing(8);
            column->addStretch(1);
            auto *label = new QLabel(tr("Shell exited", "Terminal panel: the shell has ended"), note);
            QFont font = label->font();
            font.setPixelSize(13);
            font.setWeight(QFont::Medium);
            label->setFont(font);
            QPalette palette = label->palette();
            // Secondary text of the card's own scheme, which follows the terminal theme.
            palette.setColor(QPalette::WindowText, Chrome::alpha(Chrome::current().fg, 0.6));
            label->setPalette(palette);
            column->addWidget(label, 0, Qt::AlignHCenter);
            auto *again = new QPushButton(tr("Start a new shell", "Terminal panel: starts the shell again"), note);
            again->setObjectName(QStringLiteral("terminalStartAgain"));
            again->setDefault(true);
            connect(again, &QPushButton::clicked, this, &TerminalPanel::restart);
            column->addWidget(again, 0, Qt::AlignHCenter);
            column->addStretch(1);
            m_exited = note;
            note->show();
            // The keys go on to the one thing left to do.
            if (hadKeyboard)
                again->setFocus(Qt::OtherFocusReason);
        } else if (!exited || fills) {
            // The remaining case, an ended shell whose note is already there, falls through and
            // keeps the note.
            delete m_exited.data();
        }
    }
    // The changes pane beside the terminal, or filling the card.
    bool arriving = false;
    if (changes && !m_changesPane) {
        m_changesPane = m_git->makeChangesPane(m_body);
        // makeChangesPane() may give nothing; then no move is started and the split stays 0, so
        // the terminal keeps the full width.
        if (m_changesPane) {
            m_changesPane->show();
            arriving = true;
        }
    } else if (!changes && m_changesPane) {
        // It leaves to the trailing edge with a fade and goes at the end of the move.
        PartMotion::start(m_changesPane, PartMotion::Edge::trailing, false);
        // Forgotten at once rather than at the end of the move: layOutCard() no longer touches the
        // leaving pane, and opening the list again meanwhile makes a new one.
        m_changesPane = nullptr;
    }
    // The terminal gives way to the pane beside it, gradually after a click on the chip.
    const double split = changes && !fills && m_changesPane ? 1.0 : 0.0;
    // While the split is moving, its goal is what counts, not its present value. A refresh
    // arriving at 0.4 on the way to 1 finds the goal unchanged and lets the animation run on;
    // compared with 0.4 it would stop it and jump.
    const double heading = m_splitAnimation->state() == QAbstractAnimation::Running ? m_splitAnimation->endValue().toDouble() : m_split;
    if (split != heading) {
        m_splitAnimation->stop();
        if (m_animateSplit && isVisible()) {
            m_splitAnimation->setStartValue(m_split);
            m_splitAnimation->setEndValue(split);
            m_splitAnimation->start();
        } else {
            m_split = split;
        }
    }
    // Comes before the arrival move, so that the new pane has been given its place when PartMotion
    // starts to bring it in.
    layOutCard();
    if (arriving)
        PartMotion::start(m_changesPane, PartMotion::Edge::trailing, true);
}

void TerminalPanel::layOutCard()
{
    // The lower bounds keep the size from going negative while the panel is smaller than its own
    // padding.
    const QRect cardRect(paddingSide, paddingTop, std::max(0, width() - 2 * paddingSide),
                         std::max(0, height() - paddingTop - paddingBottom));
    m_card->setGeometry(cardRect);
    // Centred on the card's top edge, so half of the strip overlaps the card. That is why it is
    // raised below: under the card, that half would get no mouse events.
    m_edge->setGeometry(0, paddingTop - edgeHeight / 2, width(), edgeHeight);
    if (QWidget *capsule = m_edge->findChild<QWidget *>(QStringLiteral("terminalGrip")))
        capsule->move((width() - capsule->width()) / 2, (edgeHeight - capsule->height()) / 2);
    m_edge->raise();
    m_header->setGeometry(0, 0, cardRect.width(), headerHeight);
    const QRect body(0, headerHeight, cardRect.width(), std::max(0, cardRect.height() - headerHeight));
    m_body->setGeometry(body);
    int terminalWidth = body.width();
    const bool changes = m_changesPane && m_git && m_git->showsChanges();
    const bool fills = changes && m_git->fillsPanel();
    const int paneWidth = std::min(body.width(), std::max(int(std::lround(kChangesShare * cardRect.width())), kChangesMinimumWidth));
    if (fills) {
        PartMotion::place(m_changesPane, QRect(0, 0, body.width(), body.height()));
        terminalWidth = 0;
    } else {
        // The pane sits at its place at once (its own move brings it in or takes it out); the
        // terminal's edge follows the split.
        terminalWidth = std::max(0, body.width() - int(std::lround(m_split * (paneWidth + 1))));
        if (changes)
            PartMotion::place(m_changesPane, QRect(body.width() - paneWidth, 0, paneWidth, body.height()));
    }
    // Follows the split rather than the pane, so it stays beside the terminal's edge while that
    // moves back after the pane has closed. The exit note gets no divider, as m_view is null then.
    m_divider->setVisible(!fills && m_split > 0 && m_view);
    m_divider->setGeometry(terminalWidth, 0, 1, body.height());
    if (m_view)
        m_view->setGeometry(0, 0, terminalWidth, body.height());
    // When nothing is left beside the pane, the note takes the whole body instead of shrinking to
    // no width.
    if (m_exited)
        m_exited->setGeometry(0, 0, terminalWidth > 0 ? terminalWidth : body.width(), body.height());
}

// Listed in the order they stand in the header, as eventFilter() enters at the first or the last.
// Visibility is asked relative to the header, so a panel hidden as a whole does not empty the
// list. The chip of a refused repository is disabled and drops out.
QList<QWidget *> TerminalPanel::headerStops() const
{
    QList<QWidget *> stops;
    for (QWidget *button : {static_cast<QWidget *>(m_changesChip), static_cast<QWidget *>(m_restart), static_cast<QWidget *>(m_close)}) {
        if (button->isVisibleTo(m_header) && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus))
            stops.append(button);
    }
    return stops;
}

bool TerminalPanel::isLeaveChord(const QKeyEvent &event, bool *forward)
{
    // Other modifier bits, such as the one for keypad keys, are masked out so that they cannot
    // spoil the exact comparisons below.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool next = event.key() == Qt::Key_Tab && mods == Qt::ControlModifier;
    // With Shift held, the key may arrive as Backtab or as Tab depending on the platform, so both
    // are accepted.
    const bool previous = (event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Tab) && mods == (Qt::ControlModifier | Qt::ShiftModifier);
    // The pointer may be null. False means backwards only if the function returns true; for any
    // other key it is false as well.
    if (forward)
        *forward = next;
    return next || previous;
}

bool TerminalPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        bool forward = true;
        if (isLeaveChord(*key, &forward)) {
            // The override keeps the window's own Ctrl+Tab chords away; the press moves.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            const QList<QWidget *> stops = headerStops();
            if (!stops.isEmpty())
                (forward ? stops.first() : stops.last())->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Swallowed even when the header has no stop to offer, so the chord never reaches the
            // shell as input.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the card, the strip or the body's children; they get their places only
    // from layOutCard(), so every change of size must pass through it.
    layOutCard();
}

} // namespace wf
