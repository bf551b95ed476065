/*
 * Builds the sidebar's edit mode as a body of cards, rows and chips that is thrown away and made
 * again from the draft after a change. Controls and drops change the draft, not the widgets; its
 * signals, those of the sections cache and a new theme queue one rebuild() for the next turn of
 * the event loop. A rebuild refills the hashes that tie a widget to its drop key and drag payload,
 * and eventFilter() reads them to start drags, mark targets and hand drops to dropOn(). Done and
 * Cancel both leave through end().
 */
#include "sidebar/widgets/SidebarEditor.h"

#include "app/AppState.h"
#include "operations/widgets/DialogKeySensor.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarEditorModel.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/widgets/OverlayScrollers.h"
#include "sidebar/widgets/SidebarEditorControls.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/FlowLayout.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace wf {

namespace M = SidebarEditorModel;

namespace {

// Holds the clock for editors made later; an empty pointer stands for the system's clock. The
// static is made on first use, so nothing can reach it before it exists.
std::shared_ptr<platform::TimeSource> &installedClock()
{
    static std::shared_ptr<platform::TimeSource> clock;
    return clock;
}

// The colour is copied into the label's own palette, so the label keeps it when the theme changes
// and only a new label gets the new one. QLabel draws its text in the WindowText role.
QLabel *text(const QString &value, double px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(controlFont(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

/// The editor's title and its hint on one baseline, 8 apart, in the colours of the look in
/// force when painted. (Box layouts cannot align labels on their baselines.)
class Heading : public QWidget
{
public:
    Heading(QString title, QString hint, QWidget *parent)
        : QWidget(parent)
        , m_title(std::move(title))
        , m_hint(std::move(hint))
    {
        setObjectName(QStringLiteral("sidebarEditor.heading"));
        setAccessibleName(m_title);
        setAccessibleDescription(m_hint);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        followTheme(this);
    }

    static QFont titleFont() { return controlFont(13, QFont::DemiBold); }
    static QFont hintFont() { return controlFont(11); }

    // The larger ascent and the larger descent are taken separately, because the two fonts share a
    // baseline: ascents of 12 and 10 with descents of 3 and 4 need 12 + 4 = 16, more than either
    // font alone. Rounding up keeps a fraction of a pixel from being cut off.
    QSize sizeHint() const override
    {
        const QFontMetricsF title(titleFont());
        const QFontMetricsF hint(hintFont());
        return QSize(int(std::ceil(title.horizontalAdvance(m_title) + kGap + hint.horizontalAdvance(m_hint))),
                     int(std::ceil(std::max(title.ascent(), hint.ascent()) + std::max(title.descent(), hint.descent()))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QFontMetricsF title(titleFont());
        const QFontMetricsF hint(hintFont());
        // drawText() with a point puts the baseline there, not the top of the text. The measuring
        // repeats that of sizeHint(), so a change of fonts or gap must reach both.
        const double baseline = std::max(title.ascent(), hint.ascent());
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(titleFont());
        painter.setPen(ControlColors::primary());
        painter.drawText(QPointF(0, baseline), m_title);
        painter.setFont(hintFont());
        painter.setPen(ControlColors::secondary());
        painter.drawText(QPointF(title.horizontalAdvance(m_title) + kGap, baseline), m_hint);
    }

private:
    static constexpr double kGap = 8;
    QString m_title;
    QString m_hint;
};

/// The zone of the hidden sections: a dashed accent border while a drag hovers it.
class HiddenZone : public QWidget
{
public:
    using QWidget::QWidget;
    // Written by setDropTarget(), which also calls update(): setting the flag alone repaints
    // nothing.
    bool hovered = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hovered)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ControlColors::withOpacity(ControlColors::accent(), 0.8), 1.5);
        // QPen counts dashes in pen widths, hence the division: 4 / 1.5 widths of a 1.5 px pen
        // make a dash of 4 px, and 3 / 1.5 a gap of 3 px.
        pen.setDashPattern({4 / 1.5, 3 / 1.5});
        painter.setPen(pen);
        // Inset by half the pen's width, so that the whole stroke falls inside the widget and is
        // not cut at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    }
};

/// The footer's fill: a radius-14 rounded rectangle of the card fill.
class Footer : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardFill());
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

} // namespace

// The header and the footer are made once and stay; rebuild() replaces only the scrolled body. The
// draft is held in a QPointer, which turns null when the draft is destroyed, so handlers test it
// before use. The app state is a plain reference and has to outlive the editor.
SidebarEditor::SidebarEditor(AppState &app, SidebarLayoutDraft &draft, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_draft(&draft)
    , m_scroll(new QScrollArea(this))
    , m_clock(installedClock() ? installedClock() : platform::TimeSource::system())
{
    setObjectName(QStringLiteral("sidebarEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 8, 16, 8);
    headerLayout->addWidget(new Heading(tr("Edit Sidebar"), tr("Drag to reorder"), header));
    headerLayout->addStretch(1);
    layout->addWidget(header);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget() turns on the background fill of the widget it is given. The body
    // inherits this transparent window colour, so that fill paints nothing and what lies behind
    // the editor shows between the cards.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setAutoFillBackground(false);
    new OverlayScrollers(m_scroll);
    layout->addWidget(m_scroll, 1);

    auto *footer = new Footer(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(10, 8, 10, 8);
    auto *reset = new QToolButton(footer);
    reset->setObjectName(QStringLiteral("sidebarEditor.reset"));
    reset->setText(tr("Reset"));
    reset->setToolTip(tr("Show every section and row, in the original order"));
    reset->setAutoRaise(true);
    // Unlike Cancel and Done, Reset does not call end(): editing goes on.
    connect(reset, &QToolButton::clicked, this, [this] { if (m_draft) m_draft->resetToDefaults(); });
    auto *cancel = new PillButton(tr("Cancel"), PillButton::Style::secondary, footer);
    cancel->setObjectName(QStringLiteral("sidebarEditor.cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { end(false); });
    auto *done = new PillButton(tr("Done"), PillButton::Style::prominent, footer);
    done->setObjectName(QStringLiteral("sidebarEditor.done"));
    connect(done, &QAbstractButton::clicked, this, [this] { end(true); });
    footerLayout->addWidget(reset);
    footerLayout->addStretch(1);
    footerLayout->addWidget(cancel);
    footerLayout->addWidget(done);
    auto *footerHolder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(footerHolder);
    holderLayout->setContentsMargins(10, 6, 10, 10);
    holderLayout->addWidget(footer);
    layout->addWidget(footerHolder);

    // Escape cancels unless a text field has the keys; Return is Done, likewise.
    m_keys = new DialogKeySensor(this, [this] { end(false); }, {});
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // The shortcut answers only while the focus is on the editor or one of its children, so Return
    // elsewhere in the window is not taken.
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (!DialogKeySensor::takesText(QApplication::focusWidget()))
            end(true);
    });

    // The list deduces one type for all its entries, so a signal with other parameters cannot join
    // this loop and needs a connect() of its own.
    for (auto signal : {&SidebarLayoutDraft::sectionOrderChanged, &SidebarLayoutDraft::hiddenSectionsChanged,
                        &SidebarLayoutDraft::hiddenItemsChanged, &SidebarLayoutDraft::placesOrderChanged,
                        &SidebarLayoutDraft::tagsOrderChanged, &SidebarLayoutDraft::settingsBackedChanged,
                        &SidebarLayoutDraft::pinsChanged})
        connect(&draft, signal, this, &SidebarEditor::scheduleRebuild);
    // Rows and counts are read from the shared cache as well as from the draft, so a change in
    // either makes the body stale.
    connect(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged, this, &SidebarEditor::scheduleRebuild);
    // The body's labels and the fold chevron take their colours when made: a new look makes them anew.
    followTheme(this, [this] { scheduleRebuild(); });
    // The first body is made at once, so card() and hiddenZone() can answer as soon as the
    // constructor returns.
    rebuild();
}

SidebarEditor::~SidebarEditor() = default;

void SidebarEditor::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    installedClock() = std::move(source);
}

// Gives null for a section without a card. The pointer is good only until the next rebuild(),
// which empties the hash and replaces the cards.
SidebarEditorCard *SidebarEditor::card(const QString &id) const
{
    return m_cards.value(id);
}

// The common way out: true from Done and Return, false from Cancel and Escape.
void SidebarEditor::end(bool commit)
{
    m_app.endSidebarEditing(commit);
}

void SidebarEditor::scheduleRebuild()
{
    // A change comes from a control inside the body: the body goes on the next turn.
    if (m_rebuildQueued)
        return;
    // Several signals in one turn make one rebuild: the first sets the flag and starts the timer,
    // the others return above.
    m_rebuildQueued = true;
    // With the editor as context, the call is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, &SidebarEditor::rebuild);
}

void SidebarEditor::rebuild()
{
    // Cleared before anything else, so that a later change can queue another rebuild even if this
    // one returns early.
    m_rebuildQueued = false;
    if (!m_draft)
        return; // editing ended: the editor goes too
    // setWidget() starts a new body at the top, so the old position is kept here and put back at
    // the end. If the new body is shorter, the scroll bar clamps the value to its range.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The hashes hold bare pointers into the old body. Once they are empty, eventFilter() also
    // passes over old widgets that are still waiting for their deletion.
    m_cards.clear();
    m_dropKeys.clear();
    m_dragPayloads.clear();
    // The old body may hold the control whose signal brought us here: it goes on the next turn
    // (setWidget() alone would delete it at once).
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // Has no parent until setWidget() takes ownership below; the cards and the zone are made as
    // its children.
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(10, 0, 10, 12);
    layout->setSpacing(8);
    // Worked out once and then split into visible and hidden, so cards and chips come from the
    // same list.
    const QStringList ids = M::sectionIDs(*m_draft, SidebarSectionsCache::shared().sections());
    for (const QString &id : M::visibleSectionIDs(ids, *m_draft))
        layout->addWidget(makeCard(id));
    const QStringList hidden = M::hiddenSectionIDs(ids, *m_draft);
    // With nothing hidden there is no zone and no "hidden" drop target; the first section is then
    // hidden with the switch on its card.
    m_hiddenZone = hidden.isEmpty() ? nullptr : makeHiddenZone(hidden);
    if (m_hiddenZone)
        layout->addWidget(m_hiddenZone);
    // Takes up the spare height, so that a few cards stay together at the top.
    layout->addStretch(1);
    m_scroll->setWidget(m_body);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Registers the card by section ID, and under one and the same key as drag source and drop target.
// The arrival highlight and the insertion mark outlive a body, so they are put on the new card
// again.
QWidget *SidebarEditor::makeCard(const QString &id)
{
    auto *card = new SidebarEditorCard(m_body);
    card->setObjectName(QStringLiteral("sidebarEditor.card.") + id);
    m_cards.insert(id, card);
    // The strength runs from 1 to 0 but a card's highlight is either on or off, so it is cut at
    // 0.5: in the linear 500 ms fade it goes out after about 250 ms.
    card->setHighlighted(m_arrived.value(id, 0) > 0.5);
    card->setInsertionAbove(m_dropTarget == QStringLiteral("section:") + id);
    auto *header = new QWidget(card);
    header->setMinimumHeight(36);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    if (id == QLatin1String("tags")) {
        auto *fold = new QToolButton(header);
        fold->setAutoRaise(true);
        fold->setFixedSize(12, 16);
        // The down chevron turned a quarter anticlockwise points right, the sign for folded.
        fold->setIcon(QIcon(symbolPixmap(QStringLiteral("chevron.down"), 9, ControlColors::secondary(), devicePixelRatioF())
                                .transformed(QTransform().rotate(m_tagsFolded ? -90 : 0))));
        fold->setAccessibleName(m_tagsFolded ? tr("Show the tags") : tr("Hide the tags"));
        fold->setObjectName(QStringLiteral("sidebarEditor.tagsFold"));
        // The fold belongs to the editor and is not stored in the draft, so no draft signal
        // follows and the rebuild is queued by hand.
        connect(fold, &QToolButton::clicked, this, [this] {
            m_tagsFolded = !m_tagsFolded;
            scheduleRebuild();
        });
        row->addWidget(fold);
    }
    const QString title = M::sectionTitle(id);
    row->addWidget(text(title, 12.5, QFont::DemiBold, ControlColors::primary(), header));
    if (const std::optional<QString> count = M::countText(id, *m_draft, SidebarSectionsCache::shared().sections()))
        row->addWidget(text(*count, 11.5, QFont::Normal, ControlColors::secondary(), header));
    row->addStretch(1);
    auto *toggle = new SettingsToggle(header);
    toggle->setControlSize(SettingsToggle::ControlSize::mini);
    toggle->setObjectName(QStringLiteral("sidebarEditor.section.") + id);
    toggle->setAccessibleName(title);
    // Set before the connection below, so that showing the present state does not write it back to
    // the draft.
    toggle->setChecked(m_draft->isSectionShown(id));
    connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) { if (m_draft) m_draft->setSection(id, on); });
    row->addWidget(toggle);
    card->contentLayout()->addWidget(header);
    // Null leaves a card with only its header. Otherwise the rows come without a parent and the
    // card's layout adopts them.
    if (QWidget *rows = makeRows(id))
        card->contentLayout()->addWidget(rows);
    // The card accepts drops from its own constructor on; the filter and the two hash entries are
    // what make it act on them.
    card->installEventFilter(this);
    m_dropKeys.insert(card, QStringLiteral("section:") + id);
    m_dragPayloads.insert(card, QStringLiteral("section:") + id);
    return card;
}

// Three sections have rows. Others, and the tags while folded, give null, whereas an empty list
// still gives a widget with nothing but its margin.
QWidget *SidebarEditor::makeRows(const QString &id)
{
    const QList<SidebarSection> cached = SidebarSectionsCache::shared().sections();
    QList<SidebarItem> items;
    if (id == QLatin1String("favorites"))
        items = M::favoritesRows(*m_draft, cached);
    else if (id == QLatin1String("places"))
        items = M::placesRows(*m_draft, cached);
    else if (id == QLatin1String("tags") && !m_tagsFolded)
        items = M::tagsRows(*m_draft, cached);
    else
        return nullptr;
    auto *rows = new QWidget;
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    // The prefix that makes a row movable: a place with the ID "home" becomes "place:home".
    // Favorites get none here: pins carry "pin:" in their own ID, and the other rows of that
    // section stay where they are.
    const QString kind = id == QLatin1String("places") ? QStringLiteral("place:") : id == QLatin1String("tags") ? QStringLiteral("tagrow:") : QString();
    for (const SidebarItem &item : items) {
        const bool pin = item.id.startsWith(QLatin1String("pin:"));
        QWidget *trailing = nullptr;
        if (pin) {
            // Copied for the lambda, which lives on after the loop has left `item` behind.
            const QUrl url = item.url;
            trailing = new MinusButton(tr("Remove %1 from Favorites").arg(item.name), [this, url] { if (m_draft) m_draft->removePin(url); });
        } else {
            // The eye gets its state in its constructor, ahead of the connection, so making it
            // does not touch the draft. Pins have a remove button instead of an eye.
            auto *eye = new EyeToggle(!m_draft->hiddenItems().contains(item.id));
            eye->setObjectName(QStringLiteral("sidebarEditor.item.") + item.id);
            const QString itemID = item.id;
            connect(eye, &QAbstractButton::toggled, this, [this, itemID](bool on) { if (m_draft) m_draft->setItem(itemID, on); });
            trailing = eye;
        }
        // Empty means a fixed row: no handle, no drag and no drop key.
        const QString payload = pin ? item.id : kind.isEmpty() ? QString() : kind + item.id;
        // The label and the trailing control have no parent yet; the row adopts both.
        auto *row = new SidebarEditorRow(!payload.isEmpty(), m_draft->hiddenItems().contains(item.id),
                                         !payload.isEmpty() && rowInsertion(payload), new SidebarEditorLabel(item), trailing, rows);
        row->setObjectName(QStringLiteral("sidebarEditor.row.") + item.id);
        if (!payload.isEmpty()) {
            row->setAcceptDrops(true);
            row->installEventFilter(this);
            m_dropKeys.insert(row, payload);
            m_dragPayloads.insert(row, payload);
        }
        layout->addWidget(row);
    }
    return rows;
}

// The zone gets a drop key but no drag payload, so it can receive a section and cannot be dragged
// itself.
QWidget *SidebarEditor::makeHiddenZone(const QStringList &hidden)
{
    auto *zone = new HiddenZone(m_body);
    zone->setObjectName(QStringLiteral("sidebarEditor.hidden"));
    zone->setAcceptDrops(true);
    auto *layout = new QVBoxLayout(zone);
    layout->setContentsMargins(4, 10, 4, 4);
    layout->setSpacing(8);
    auto *label = text(tr("Hidden sections"), 11, QFont::Medium, ControlColors::secondary(), zone);
    label->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(label);
    auto *chips = new QWidget(zone);
    auto *flow = new FlowLayout(chips, 6, 6);
    for (const QString &id : hidden)
        flow->addWidget(new HiddenSectionChip(id, M::sectionTitle(id), [this, id] { bringBack(id); }, chips));
    layout->addWidget(chips);
    zone->installEventFilter(this);
    m_dropKeys.insert(zone, QStringLiteral("hidden"));
    return zone;
}

// Shows a hidden section again, highlights its card and scrolls to it. The order counts: the draft
// changes first so that rebuild() makes the card, and the strength is stored before that so that
// makeCard() finds it.
void SidebarEditor::bringBack(const QString &chosen)
{
    const QString id = chosen; // the chip that holds `chosen` goes with the rebuild below
    if (!m_draft)
        return;
    m_draft->showSection(id);
    m_arrived.insert(id, 1);
    // Each arrival keeps its own full hold, whatever another one does meanwhile.
    std::shared_ptr<platform::Timer> timer = m_clock->makeTimer();
    // Keeps the timer after the local pointer goes at the end of this method. Bringing the same
    // section back again replaces its entry.
    m_arrivalTimers.insert(id, timer);
    // The timer takes a bare callback without a QObject context, so the callback itself has to
    // find out whether the editor still exists.
    const QPointer<SidebarEditor> self(this);
    timer->start(kArrivalHold, [self, id] {
        if (!self)
            return;
        auto *fade = new QVariantAnimation(self);
        fade->setDuration(kArrivalFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, self, [self, id](const QVariant &value) {
            // A rebuild during the fade replaces the card, so it is looked up by ID at each step;
            // the stored strength lets makeCard() carry on where the old card was.
            self->m_arrived.insert(id, value.toDouble());
            if (SidebarEditorCard *card = self->card(id))
                card->setHighlighted(value.toDouble() > 0.5);
        });
        // A missing entry reads as 0, so removing it looks the same as a finished fade.
        connect(fade, &QVariantAnimation::finished, self, [self, id] { self->m_arrived.remove(id); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // Not left to the queued rebuild, as the card must exist before it can be scrolled to. The old
    // body is only marked for deletion, so the clicked chip outlives this call.
    rebuild();
    if (SidebarEditorCard *card = this->card(id)) {
        // A new layout has not placed its widgets yet. Without this the card would not be at its
        // final position and the scrolling would aim at the wrong spot.
        m_body->layout()->activate();
        m_scroll->ensureWidgetVisible(card, 0, 0);
    }
}

bool SidebarEditor::rowInsertion(const QString &key) const
{
    // "pin:…", "place:…" and "tagrow:…": the kind is what comes before the first colon.
    const auto kind = [](const QString &text) { return text.section(QLatin1Char(':'), 0, 0); };
    // A section dragged over the row "place:home" makes that row the target, but "section" is not
    // "place", so the row draws no line.
    return m_dropTarget == key && kind(m_dropPayload) == kind(key);
}

// Takes target and payload as a pair and brings the marks of the present body into line with them:
// the lines of cards and rows and the border of the zone. Clearing the target empties the payload
// too.
void SidebarEditor::setDropTarget(const std::optional<QString> &target, const QString &payload)
{
    // Drag moves come in a stream; the same pair again needs no work.
    if (m_dropTarget == target && m_dropPayload == payload)
        return;
    m_dropTarget = target;
    m_dropPayload = target ? payload : QString();
    // Cards compare the target alone, so a card is marked whatever is dragged over it; rows go
    // through rowInsertion() and want their own kind.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setInsertionAbove(m_dropTarget == QStringLiteral("section:") + it.key());
    for (auto it = m_dropKeys.cbegin(); it != m_dropKeys.cend(); ++it) {
        // The hash holds cards and the zone as well; the cast picks out the rows.
        if (auto *row = qobject_cast<SidebarEditorRow *>(it.key()))
            row->setInsertionAbove(rowInsertion(it.value()));
    }
    if (m_hiddenZone) {
        // The pointer is set only from makeHiddenZone(), which makes a HiddenZone, so the static
        // cast holds.
        static_cast<HiddenZone *>(m_hiddenZone.data())->hovered = m_dropTarget == QStringLiteral("hidden");
        m_hiddenZone->update();
    }
}

// The prefix of the target's key picks the change, and the payload must then have the matching
// prefix; the zone wants a section. False means that the draft was not changed and the drop is
// refused. A target without a key gives an empty string and ends at the last return.
bool SidebarEditor::dropOn(QObject *target, const QString &payload)
{
    if (!m_draft)
        return false;
    const QString key = m_dropKeys.value(target);
    if (key == QLatin1String("hidden")) {
        if (!payload.startsWith(QLatin1String("section:")))
            return false;
        // Cuts off the eight characters of "section:", so "section:tags" leaves "tags".
        m_draft->setSection(payload.mid(8), false);
        return true;
    }
    if (key.startsWith(QLatin1String("section:"))) {
        if (!payload.startsWith(QLatin1String("section:")))
            return false;
        const QString moving = payload.mid(8), onto = key.mid(8);
        // A card dropped on itself changes nothing but still counts as taken.
        if (moving != onto)
            m_draft->setSectionOrder(SidebarOrderStore::reorderedSections(m_draft->sectionOrder(), moving, onto, false));
        return true;
    }
    if (key.startsWith(QLatin1String("pin:"))) {
        if (!payload.startsWith(QLatin1String("pin:")))
            return false;
        // What follows "pin:" in both strings is turned back into a file URL, the form in which
        // the draft moves pins.
        m_draft->movePin(platform::fileUrl(payload.mid(4)), platform::fileUrl(key.mid(4)));
        return true;
    }
    if (key.startsWith(QLatin1String("place:"))) {
        if (!payload.startsWith(QLatin1String("place:")))
            return false;
        // Six characters for "place:", seven for "tagrow:" below: the offsets must change together
        // with the prefixes set in makeRows().
        m_draft->setPlacesOrder(SidebarLayoutDraft::movedID(payload.mid(6), m_draft->placesOrder(), key.mid(6)));
        return true;
    }
    if (key.startsWith(QLatin1String("tagrow:"))) {
        if (!payload.startsWith(QLatin1String("tagrow:")))
            return false;
        // The first move stores the whole order as shown, so the other tags keep their places.
        QStringList shown;
        for (const SidebarItem &tag : M::tagsRows(*m_draft, SidebarSectionsCache::shared().sections()))
            shown << tag.id;
        m_draft->setTagsOrder(SidebarLayoutDraft::movedID(payload.mid(7), shown, key.mid(7)));
        return true;
    }
    return false;
}

// Serves cards, movable rows and the hidden zone alike, telling them apart by their hash entries.
// Mouse events are passed on until a drag begins; drag and drop events are dealt with here and go
// no further.
bool SidebarEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_dropKeys.contains(watched))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Leaves out the zone, which has no payload. The press is only remembered, so a plain
        // click remains possible.
        if (mouse->button() == Qt::LeftButton && m_dragPayloads.contains(watched)) {
            m_pressed = watched;
            m_pressPosition = mouse->position().toPoint();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release does not clear m_pressed, so the button state is tested too. The distance is
        // the sum of both axes: 6 px across and 5 px down count as 11, enough for a start distance
        // of 10.
        if (m_pressed != watched || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before exec(), which does not return until the drag is over, so that later moves
        // cannot start a second one.
        m_pressed = nullptr;
        auto *widget = static_cast<QWidget *>(watched);
        auto *data = new QMimeData;
        data->setText(m_dragPayloads.value(watched));
        QDrag drag(widget);
        drag.setMimeData(data);
        drag.setPixmap(widget->grab());
        // The picture is the widget itself, so the point pressed in the widget is also the point
        // to hold the picture by.
        drag.setHotSpot(m_pressPosition);
        drag.exec(Qt::MoveAction);
        // Takes away a mark that may be left when the drag ends without a drop, as on Escape.
        setDropTarget(std::nullopt);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasText()) {
            drag->ignore();
            return true;
        }
        // The hover marks even a payload the drop will refuse.
        setDropTarget(m_dropKeys.value(watched), drag->mimeData()->text());
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Clears only the widget's own mark: a leave that arrives after another target was entered
        // must not wipe the new one.
        if (m_dropTarget == m_dropKeys.value(watched))
            setDropTarget(std::nullopt);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        setDropTarget(std::nullopt);
        // The payload is read from the event, as the stored copy was emptied by the line above.
        const bool taken = drop->mimeData() && dropOn(watched, drop->mimeData()->text());
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: return false;
    }
}

} // namespace wf
