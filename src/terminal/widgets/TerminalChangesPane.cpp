/*
 * Shows a git model's changed files as a scrolled column of diff cards, made new whenever the
 * model reports a change. Each rebuild carries the cards' states over by file path. New cards
 * stand at an estimated height; scrolling, resizing and card changes ask for one shared deferred
 * pass, which lays out just the cards near the visible area. When a card's height then changes,
 * the column stacks the cards anew and the pass looks again. One chrome colours the header, the
 * body and the cards, taken from the terminal theme until a host sets its own.
 */
#include "terminal/widgets/TerminalChangesPane.h"

#include "terminal/TerminalGitModel.h"
#include "terminal/widgets/ChangesPaneButton.h"
#include "terminal/widgets/ChangesPaneStyle.h"

#include "platform/CountedText.h"
#include "ui/AppearanceMode.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using namespace changespane;

// Has to be the same name as the context inside QT_TRANSLATE_NOOP below, under which the text is
// collected for translation.
constexpr char kContext[] = "TerminalChangesPane";

// Starts from the label's own palette, so that the roles other than the text colour stay as they
// were.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

/// The column of cards, 10 apart with 12 of padding on the sides and bottom. It places them
/// itself: a box layout would measure and move every one of hundreds of cards whenever one of
/// them is built or grows, and a scroll that brings new cards near the view would pay for it.
class ChangesColumn : public QWidget
{
public:
    static constexpr int kSpacing = 10;
    static constexpr int kPadding = 12;

    void setCards(const QList<TerminalDiffCard *> &cards)
    {
        m_cards = cards;
        place();
    }

    /// Stands each card at its height below the one before, moving only those that changed.
    void place()
    {
        // The padding comes off both sides: a column 400 wide gives cards of 376. Below 24 the
        // width stays at 0 and does not go negative.
        const int cardWidth = std::max(0, width() - 2 * kPadding);
        int y = 0;
        for (TerminalDiffCard *card : std::as_const(m_cards)) {
            // The limits matter as much as the hint. A card not yet built has its minimum and
            // maximum both at its estimate, so the estimate wins; while a card folds or unfolds,
            // its moving maximum sets the height.
            const int height = std::clamp(card->sizeHint().height(), card->minimumHeight(), card->maximumHeight());
            const QRect place(kPadding, y, cardWidth, height);
            if (card->geometry() != place)
                card->setGeometry(place);
            // A child made under a parent that is already on screen stays hidden until it is
            // shown.
            if (!card->isVisible())
                card->show();
            y += height + kSpacing;
        }
        // The last card's spacing is swapped for the bottom padding. Cards of 100 and 50 leave y
        // at 170, and the total is 170 - 10 + 12 = 172.
        const int total = m_cards.isEmpty() ? 0 : y - kSpacing + kPadding;
        // The column has no layout and so no size hint: this minimum is what gives the scroll area
        // its range.
        if (minimumHeight() != total)
            setMinimumHeight(total);
    }

protected:
    bool event(QEvent *event) override
    {
        // A card's height changed (built, wrapped, a gap opened, collapsed).
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // This can raise the minimum height and so resize the column again; that second run finds
        // the cards in place and stops.
        place();
    }

private:
    QList<TerminalDiffCard *> m_cards;
};

// Makes the header and the body, connects the model and the theme, and only then colours and fills
// the pane, since both steps use the widgets made before. `git` may be null: the blank page shows
// and the buttons do nothing.
TerminalChangesPane::TerminalChangesPane(TerminalGitModel *git, QWidget *parent)
    : QWidget(parent), m_git(git), m_chrome(TerminalChrome::from(TerminalThemeSpec::current()))
{
    setObjectName(QStringLiteral("terminal.changesPane"));
    setAccessibleName(tr("Uncommitted changes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(40);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    m_symbol = new QLabel(header);
    m_symbol->setFixedSize(11, 11);
    row->addWidget(m_symbol);
    m_title = new QLabel(tr("Uncommitted changes"), header);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    row->addWidget(m_title);
    m_count = new QLabel(header);
    m_count->setFont(uiFont(12));
    row->addWidget(m_count);
    row->addStretch(1);
    row->addSpacing(8);
    auto *size = new ChangesPaneButton(header);
    size->setFixedSize(24, 24);
    connect(size, &QAbstractButton::clicked, this, [this] {
        if (!m_git)
            return;
        // Sent before the model changes, so that the host hears of it while the old layout still
        // stands.
        Q_EMIT layoutChangeRequested(kAnimationMs);
        m_git->setFillsPanel(!m_git->fillsPanel());
    });
    m_size = size;
    row->addWidget(size);
    auto *close = new ChangesPaneButton(header);
    close->setObjectName(QStringLiteral("terminal.closeChanges"));
    close->setFixedSize(24, 24);
    close->setSymbol(QStringLiteral("xmark"), 11, true);
    //: Terminal changes pane: close button
    close->setToolTip(tr("Close Changes"));
    close->setAccessibleName(tr("Close Changes"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (!m_git)
            return;
        Q_EMIT layoutChangeRequested(kAnimationMs);
        m_git->hideChanges();
    });
    m_close = close;
    row->addWidget(close);
    column->addWidget(header);

    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    // rebuild() picks the pages by index, so their order counts: 0 is blank, 1 the "No uncommitted
    // changes" text, 2 the cards.
    m_body->addWidget(new QWidget(body));
    m_empty = new QLabel(tr("No uncommitted changes"), body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(uiFont(12));
    m_body->addWidget(m_empty);
    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the width left for the cards does not depend on their height, so
    // a growing card cannot make the others wrap anew.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent; the scroll area takes ownership in setWidget().
    m_column = new ChangesColumn;
    m_column->setAutoFillBackground(false);
    m_scroll->setWidget(m_column);
    m_body->addWidget(m_scroll);
    column->addWidget(body, 1);

    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TerminalChangesPane::scheduleLayoutPass);
    connect(&TerminalThemeSpec::changes(), &TerminalThemeSpec::Changes::changed, this, [this] {
        if (!m_followsTheme)
            return;
        m_chrome = TerminalChrome::from(TerminalThemeSpec::current());
        applyChrome();
    });
    if (git) {
        connect(git, &TerminalGitModel::changesChanged, this, &TerminalChangesPane::rebuild);
        connect(git, &TerminalGitModel::summaryChanged, this, &TerminalChangesPane::rebuild);
        connect(git, &TerminalGitModel::fillsPanelChanged, this, &TerminalChangesPane::updateHeader);
        connect(git, &TerminalGitModel::showsChangesChanged, this, [this] {
            // A card's state lasts while the pane is open.
            if (m_git && !m_git->showsChanges())
                m_states.clear();
        });
    }
    applyChrome();
    rebuild();
}

TerminalChangesPane::~TerminalChangesPane() = default;

void TerminalChangesPane::setChrome(const TerminalChrome &chrome)
{
    // Comes before the comparison: a host that sets the very chrome in force still stops the pane
    // from following the theme.
    m_followsTheme = false;
    if (m_chrome == chrome)
        return;
    m_chrome = chrome;
    applyChrome();
}

void TerminalChangesPane::applyChrome()
{
    // The controls (the scroll bar above all) take the theme's side; the texts its colours.
    QPalette palette = AppearanceMode::palette(m_chrome.scheme);
    palette.setColor(QPalette::WindowText, m_chrome.fg);
    palette.setColor(QPalette::Text, m_chrome.fg);
    setPalette(palette);
    // The bar would inherit the text colours set above; it gets the plain palette of the scheme
    // instead.
    m_scroll->verticalScrollBar()->setPalette(AppearanceMode::palette(m_chrome.scheme));
    m_symbol->setPixmap(symbolPixmap(QStringLiteral("arrow.left.arrow.right"), 11, faded(m_chrome.fg, 0.7), devicePixelRatioF(), true));
    setTextColor(m_title, m_chrome.fg);
    setTextColor(m_count, faded(m_chrome.fg, 0.5));
    setTextColor(m_empty, faded(m_chrome.fg, 0.5));
    // The casts hold because the constructor makes both as ChangesPaneButton.
    for (QAbstractButton *button : {m_size, m_close})
        static_cast<ChangesPaneButton *>(button)->setColor(faded(m_chrome.fg, 0.6));
    for (TerminalDiffCard *card : std::as_const(m_cards))
        card->setChrome(m_chrome);
    updateHeader();
}

// The size button shows and names what a click will do, not the present state: while the changes
// fill the panel it reads "Show the Terminal".
void TerminalChangesPane::updateHeader()
{
    const bool fills = m_git && m_git->fillsPanel();
    auto *size = static_cast<ChangesPaneButton *>(m_size);
    size->setSymbol(fills ? QStringLiteral("arrow.down.right.and.arrow.up.left") : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                    11, true);
    //: Terminal changes pane: let the changes take the whole panel
    const QString fill = tr("Fill the Panel");
    //: Terminal changes pane: give the terminal its space back
    const QString back = tr("Show the Terminal");
    size->setToolTip(fills ? back : fill);
    size->setAccessibleName(fills ? back : fill);

    // Asks whether the list is known, not whether it holds files: an empty list still shows its
    // count.
    const bool hasChanges = m_git && m_git->changes();
    m_count->setVisible(hasChanges);
    if (hasChanges) {
        //: Terminal changes pane: how many files changed; plural-aware
        m_count->setText(platform::countedText(kContext, QT_TRANSLATE_NOOP("TerminalChangesPane", "%n files"), "1 file",
                                               m_git->changes()->size()));
    }
}

void TerminalChangesPane::rebuild()
{
    updateHeader();
    for (TerminalDiffCard *card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    // The cards need the list and also the summary, for the root. While either is missing the
    // saved states are left alone, so the cards get them back when the list returns.
    if (!m_git || !m_git->changes() || !m_git->summary()) {
        m_body->setCurrentIndex(0);
        return;
    }
    const QList<GitWorkingTree::FileChange> &changes = *m_git->changes();
    if (changes.isEmpty()) {
        m_body->setCurrentIndex(1);
        m_states.clear();
        return;
    }
    // Keeps states only for paths still in the list. With a and b saved and b and c changed now, b
    // alone is kept; if a comes back later, it starts afresh.
    QHash<QString, TerminalDiffCard::State> kept;
    const QUrl root = m_git->summary()->root;
    for (const GitWorkingTree::FileChange &file : changes) {
        auto *card = new TerminalDiffCard(file, root, m_chrome, m_column);
        if (const auto saved = m_states.constFind(file.path); saved != m_states.cend()) {
            card->setState(*saved);
            kept.insert(file.path, *saved);
        }
        // Only a card that reports a change gets an entry. One left alone has none, so after a
        // refresh it starts from what its new diff calls for.
        connect(card, &TerminalDiffCard::stateChanged, this, [this, card] {
            m_states.insert(card->file().path, card->state());
            scheduleLayoutPass();
        });
        m_cards.append(card);
    }
    m_states = kept;
    m_column->setCards(m_cards);
    m_body->setCurrentIndex(2);
    scheduleLayoutPass();
}

// A resize moves the bounds of what is near. Showing matters because passes that fall while the
// pane is hidden do nothing. The event itself goes on to the viewport.
bool TerminalChangesPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        scheduleLayoutPass();
    return QWidget::eventFilter(watched, event);
}

// Gathers requests: many scroll steps before the next turn of the event loop end in a single pass.
void TerminalChangesPane::scheduleLayoutPass()
{
    if (m_passScheduled)
        return;
    m_passScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass runs, since the pass may ask for another one; cleared
        // afterwards, that request would be lost.
        m_passScheduled = false;
        layOutNearView();
    });
}

void TerminalChangesPane::layOutNearView()
{
    if (m_cards.isEmpty() || !isVisible())
        return;
    // The cards stand where they will be drawn.
    m_column->place();
    const int viewHeight = m_scroll->viewport()->height();
    const int top = m_scroll->verticalScrollBar()->value();
    // One view height above the visible part and one below it. With a view of 600 scrolled to
    // 1000, this reaches from 400 to 2200.
    const QRect near(0, top - viewHeight, m_column->width(), 3 * viewHeight);
    bool moved = false;
    for (TerminalDiffCard *card : std::as_const(m_cards)) {
        if (card->geometry().intersects(near) && !card->isLaidOut() && !card->collapsed()) {
            const int before = card->height();
            card->ensureLaidOut();
            // For a binary file ensureLaidOut() builds the card but wraps no lines, so isLaidOut()
            // stays false and no further pass is asked for.
            moved |= card->isLaidOut() && card->sizeHint().height() != before;
        }
    }
    // A card whose wrapped lines made it taller than its estimate moves the ones below: look
    // again once they stand where they will.
    if (moved)
        scheduleLayoutPass();
}

} // namespace wf
