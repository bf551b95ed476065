/*
 * Runs the Keyboard page: two starting points, a search by title or by pressed chord, a card per
 * command group and the function key section. The shortcut store holds the bindings, while the
 * page keeps only its filter and the set of collapsed groups. rebuild() throws away the cards and
 * makes them anew from both, so pointers to cards and rows last only until the next call. Changes
 * to the filter or a group rebuild at once, but changes in the store wait for the event loop.
 * After a change to the filter, rebuild() must be followed by showSearchState(), which adjusts the
 * search field and the page header.
 */
#include "KeyboardSettings.h"

#include "FunctionKeyRow.h"
#include "KeyboardGroupCard.h"
#include "SettingsGroup.h"
#include "SettingsGroupLabel.h"
#include "SettingsAsk.h"
#include "SettingsPageHeader.h"
#include "SettingsRow.h"
#include "SettingsStyle.h"
#include "SettingsToggle.h"
#include "ShortcutRecorder.h"
#include "ShortcutRow.h"
#include "app/GlobalHotkeyService.h"
#include "app/KeyboardGroup.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/RoundedFill.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using SpecialKey = KeyboardShortcutBinding::SpecialKey;

constexpr int kSearchWidth = 240;
// Used for measuring in heightForWidth() and for drawing in paintEvent(), which have to match.
constexpr int kCardPadding = 14;

// Focus given by code does not count here, unlike in the group headers, so a starting point shows
// its thicker border only when reached with Tab or Backtab.
bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}


} // namespace

// ---- StartingPointCard ---------------------------------------------------------------------

StartingPointCard::StartingPointCard(const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_subtitle(subtitle)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The subtitle wraps, so the height depends on the width; with this flag the layout asks
    // heightForWidth() instead of relying on the size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize StartingPointCard::sizeHint() const
{
    return {220, heightForWidth(220)};
}

int StartingPointCard::heightForWidth(int width) const
{
    const QFontMetrics title(controlFont(13, QFont::DemiBold));
    const QFontMetrics subtitle(controlFont(11));
    // The height of 10000 is just ample room, so that the wrapped text is measured in full. The
    // qMax keeps the width positive when the card is narrower than its two paddings, which take 28
    // pixels.
    const QRect text = subtitle.boundingRect(QRect(0, 0, qMax(1, width - 2 * kCardPadding), 10000), Qt::TextWordWrap, m_subtitle);
    // For a card 220 wide the text gets 192. With a title 16 high and a subtitle 28 high, the
    // result is 14 + 16 + 4 + 28 + 14 = 76.
    return kCardPadding + title.height() + 4 + text.height() + kCardPadding;
}

void StartingPointCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::accent();
    // A pen is centred on its path, so the inset of half a pixel keeps a 1-pixel border inside the
    // widget and sharp.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool selected = isChecked();
    painter.setBrush(selected ? ControlColors::withOpacity(accent, 0.12) : ThemeService::contentColor());
    const QColor border = selected ? ControlColors::withOpacity(accent, 0.9)
                                   : ControlColors::withOpacity(ControlColors::primary(), m_hovered ? 0.1 : 0.06);
    painter.setPen(QPen(border, (hasFocus() && m_keyboardFocus) ? 2 : 1));
    painter.drawRoundedRect(area, 10, 10);

    const QFont titleFont = controlFont(13, QFont::DemiBold);
    const int titleHeight = QFontMetrics(titleFont).height();
    int left = kCardPadding;
    if (selected) {
        SettingsStyle::drawSymbol(painter, QRectF(left, kCardPadding, 13, titleHeight), QStringLiteral("checkmark.circle.fill"),
                                  13, accent);
        // Moves the title past the check mark by its width of 13 and a gap of 6; the subtitle
        // stays at the left padding.
        left += 13 + 6;
    }
    painter.setFont(titleFont);
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(left, kCardPadding, width() - left - kCardPadding, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_title);
    painter.setFont(controlFont(11));
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRect(kCardPadding, kCardPadding + titleHeight + 4, width() - 2 * kCardPadding,
                           height() - 2 * kCardPadding - titleHeight - 4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);
}

void StartingPointCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StartingPointCard::enterEvent(QEnterEvent *event)
{
    // The flag only strengthens the border of an unselected card, from 0.06 to 0.1 opacity.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StartingPointCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void StartingPointCard::focusInEvent(QFocusEvent *event)
{
    // Set before the base class handles the event, so the repaint that focus causes already sees
    // the new value.
    m_keyboardFocus = isKeyboardReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void StartingPointCard::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// ---- KeyboardSettings ----------------------------------------------------------------------

QList<SpecialKey> KeyboardSettings::functionKeys()
{
    // The order here is the order of the rows. The question in resetFunctionKeys() names the same
    // six keys in its text, so a change here needs one there.
    return {SpecialKey::f3, SpecialKey::f5, SpecialKey::f6, SpecialKey::f7, SpecialKey::f8, SpecialKey::tab};
}

// m_searchCapture is a bare object that serves as this page's identity towards the shared
// recorder. As a child of the page, it is deleted along with it.
KeyboardSettings::KeyboardSettings(QWidget *parent) : QWidget(parent), m_searchCapture(new QObject(this))
{
    setObjectName(QStringLiteral("settings.keyboard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 4);
    top->setSpacing(16);
    m_header = new SettingsPageHeader(tr("Keyboard Shortcuts"),
                                      tr("Pick a starting point. Then change any shortcut by clicking it."), this);
    // The surrounding row already sets the spacing, so the header's own margins would only push it
    // out of line with the search field.
    m_header->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_header, 1, Qt::AlignTop);
    top->addWidget(makeSearchField(), 0, Qt::AlignTop);
    column->addLayout(top);

    m_starting = new QWidget(this);
    auto *starting = new QHBoxLayout(m_starting);
    starting->setContentsMargins(0, 0, 0, 0);
    starting->setSpacing(12);
    //: Starting point: the shortcuts Wrenfold comes with.
    m_standard = new StartingPointCard(tr("Standard"), tr("The usual shortcuts of desktop file managers."), m_starting);
    m_standard->setObjectName(QStringLiteral("startingPoint.standard"));
    m_myWay = new StartingPointCard(tr("My Way"), tr("Start blank and assign only what you use."), m_starting);
    m_myWay->setObjectName(QStringLiteral("startingPoint.myWay"));
    starting->addWidget(m_standard, 1);
    starting->addWidget(m_myWay, 1);
    connect(m_standard, &QAbstractButton::clicked, this, &KeyboardSettings::useStandard);
    connect(m_myWay, &QAbstractButton::clicked, this, &KeyboardSettings::useMyWay);
    column->addWidget(m_starting);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(22);
    column->addLayout(m_content);
    m_noMatch = new QLabel(tr("No shortcuts match."), this);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setFont(controlFont(12));
    m_noMatch->setContentsMargins(0, 8, 0, 8);
    SettingsStyle::makeSecondary(m_noMatch);
    column->addWidget(m_noMatch);
    column->addStretch(1);

    // Both calls use widgets made above, such as m_content, m_noMatch and the search field, so
    // they have to come last. showSearchState() also decides which of the two search widgets is
    // visible at first.
    rebuild();
    showSearchState();
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &KeyboardSettings::scheduleRebuild);
    followTheme(this);
}

KeyboardSettings::~KeyboardSettings()
{
    // The recorder's callback holds a pointer to this page, so the capture must end before the
    // page is gone. It is done here, while the owner object still exists; child objects are
    // deleted only after this body.
    ShortcutRecorder::shared().stop(m_searchCapture);
}

// Puts a text field and a label for a pressed chord into the same frame. Both always exist, and
// showSearchState() shows one of them.
QWidget *KeyboardSettings::makeSearchField()
{
    auto *frame = new RoundedFill([] { return ThemeService::controlStyle(); }, 7, this);
    frame->setObjectName(QStringLiteral("keyboardSearch"));
    frame->setFixedWidth(kSearchWidth);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(6);
    row->addWidget(new SymbolGlyph(QStringLiteral("magnifyingglass"), 12, [] { return ControlColors::secondary(); }, frame));
    m_field = new QLineEdit(frame);
    m_field->setObjectName(QStringLiteral("keyboardSearchField"));
    m_field->setFrame(false);
    m_field->setFont(controlFont(12));
    m_field->setPlaceholderText(tr("Search or press a shortcut"));
    m_field->setAccessibleName(tr("Search or press a shortcut"));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(m_field, &QLineEdit::textChanged, this, &KeyboardSettings::setQuery);
    row->addWidget(m_field, 1);
    m_pressedLabel = new QLabel(frame);
    m_pressedLabel->setObjectName(QStringLiteral("pressedChord"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    mono.setWeight(QFont::Medium);
    m_pressedLabel->setFont(mono);
    row->addWidget(m_pressedLabel, 1);
    m_searchButton = new SymbolButton(QStringLiteral("keyboard"), 12, 16, frame);
    m_searchButton->setObjectName(QStringLiteral("keyboardSearchButton"));
    m_searchButton->setFocusPolicy(Qt::StrongFocus);
    // One button does two jobs: it clears the search while a filter is on, and otherwise starts
    // waiting for a chord. showSearchState() changes its symbol and name to match.
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] {
        if (isFiltering())
            clearSearch();
        else
            arm();
    });
    row->addWidget(m_searchButton);
    return frame;
}

void KeyboardSettings::setQuery(const QString &query)
{
    // Ends the loop between field and page: setText() below emits textChanged, which calls back
    // here with the text that m_query already holds. For the same reason m_query is assigned
    // before the field.
    if (query == m_query)
        return;
    m_query = query;
    if (m_field->text() != query)
        m_field->setText(query);
    rebuild();
    showSearchState();
}

bool KeyboardSettings::isArmed() const
{
    return ShortcutRecorder::shared().isCapturing(m_searchCapture);
}

// Starts waiting for a chord on behalf of this page. The capture is ended by a chord that is
// accepted, by Escape, by clearing the search, by leaving the page or by its destruction.
void KeyboardSettings::arm()
{
    ShortcutRecorder::Capture capture;
    capture.owner = m_searchCapture;
    capture.pressed = [this](QKeyEvent &event) { searchKeyPressed(event); };
    // The hotkeys stay grabbed: the search only reads the next chord.
    capture.suspendsHotkeys = false;
    ShortcutRecorder::shared().start(std::move(capture));
}

void KeyboardSettings::searchKeyPressed(QKeyEvent &event)
{
    // A bare Escape gives up and leaves the present filter as it was. The keypad flag is masked
    // out because it says where a key sits, not that a modifier is held; Escape together with a
    // real modifier goes on and is read as a chord.
    if (event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ShortcutRecorder::shared().stop(m_searchCapture);
        return;
    }
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(event);
    if (!binding)
        return; // still armed
    ShortcutRecorder::shared().stop(m_searchCapture);
    m_pressed = binding;
    // A chord replaces a typed query. m_query is emptied first and the field's signal is held
    // back, so the rebuild below is the only one.
    m_query.clear();
    {
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    rebuild();
    showSearchState();
    // The text field is hidden now, so focus goes to the button, which at this point clears the
    // search.
    m_searchButton->setFocus(Qt::OtherFocusReason);
}

// Drops both kinds of filter and a capture that may still be waiting, then returns to typing.
void KeyboardSettings::clearSearch()
{
    m_query.clear();
    m_pressed.reset();
    {
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    ShortcutRecorder::shared().stop(m_searchCapture);
    rebuild();
    showSearchState();
    // Comes after showSearchState(), which makes the field visible again if a chord had replaced
    // it.
    m_field->setFocus(Qt::OtherFocusReason);
}

// Derives all that the search changes outside the cards from m_pressed and the filter state, so it
// can be called at any time and more than once. The starting points are hidden while a filter is
// on.
void KeyboardSettings::showSearchState()
{
    const bool filtering = isFiltering();
    m_field->setVisible(!m_pressed);
    m_pressedLabel->setVisible(m_pressed.has_value());
    m_pressedLabel->setText(m_pressed ? m_pressed->displayString() : QString());
    m_searchButton->setSymbol(filtering ? QStringLiteral("xmark.circle.fill") : QStringLiteral("keyboard"));
    m_searchButton->setToolTip(filtering ? QString() : tr("Filter by pressing a shortcut"));
    m_searchButton->setAccessibleName(filtering ? tr("Clear the search") : tr("Filter by pressing a shortcut"));
    m_header->setSubtitle(m_pressed
                              //: The argument is the pressed chord ("Ctrl+T").
                              ? tr("You pressed %1 — the actions that start with it.").arg(m_pressed->displayString())
                              : tr("Pick a starting point. Then change any shortcut by clicking it."));
    m_starting->setVisible(!filtering);
}

void KeyboardSettings::toggleGroup(const QString &id)
{
    // remove() tells whether the id was in the set: a collapsed group is taken out and so opens,
    // an open one is added.
    if (!m_collapsed.remove(id))
        m_collapsed.insert(id);
    rebuild();
    // The header that was clicked belongs to a discarded card, so the new card is looked up after
    // the rebuild and its header gets the focus. A keyboard user can then toggle again at once.
    if (KeyboardGroupCard *card = groupCard(id))
        card->header()->setFocus(Qt::OtherFocusReason);
}

bool KeyboardSettings::matches(CommandID command) const
{
    // A pressed chord decides alone; the typed query is looked at only when there is none.
    if (m_pressed) {
        const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(command);
        // A command without keys cannot start with the chord, so it is left out of this search.
        if (!binding || binding->key.isEmpty())
            return false;
        return binding->displayString().startsWith(m_pressed->displayString());
    }
    if (m_query.isEmpty())
        return true;
    // Letter case is ignored and the text may be anywhere in the title, so "copy" finds a title
    // containing "Copy".
    return title(command).contains(m_query, Qt::CaseInsensitive);
}

void KeyboardSettings::scheduleRebuild()
{
    // After the event that changed the store: a row's own key press or click may be the cause.
    if (m_rebuildScheduled)
        return;
    // Several store changes within one event lead to a single rebuild, because later calls return
    // while the flag is set.
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before the rebuild, so that a change made during it can schedule the next one.
        m_rebuildScheduled = false;
        rebuild();
    });
}

// Replaces all cards and the function key section, then brings the starting points and the "no
// match" label up to date. It may run inside a click handler of a widget it replaces, as
// toggleGroup() does.
void KeyboardSettings::rebuild()
{
    const ShortcutSettings &store = ShortcutSettings::shared();
    // The row that had the keyboard gets it back, idle.
    std::optional<CommandID> focusedRow;
    // Noted before the old cards are hidden, since hiding a focused widget takes its focus away.
    // The command is remembered and not the row, because the row will not survive.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        for (KeyboardGroupCard *card : m_cards) {
            for (ShortcutRow *row : card->rows()) {
                if (row->isAncestorOf(focus))
                    focusedRow = row->command();
            }
        }
    }

    if (m_cardsHolder) {
        m_content->removeWidget(m_cardsHolder);
        m_cardsHolder->hide();
        // Deletion is deferred because a header of an old card may still be in the middle of its
        // click. The members are cleared right below, so nothing can reach the old widgets through
        // them.
        m_cardsHolder->deleteLater();
    }
    m_cards.clear();
    m_functionRows.clear();
    m_functionToggle = nullptr;
    m_resetFunctionKeys = nullptr;
    m_functionKeys = nullptr;

    m_cardsHolder = new QWidget(this);
    auto *cards = new QVBoxLayout(m_cardsHolder);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(22);
    const bool filtering = isFiltering();
    for (const KeyboardGroup &group : KeyboardGroup::all()) {
        QList<CommandID> visible;
        for (CommandID command : group.commands) {
            if (hasCounterpartHere(command) && matches(command))
                visible.append(command);
        }
        // A group with nothing to show is dropped only during a search; without a filter its card
        // stays, with a summary of 0 shortcuts.
        if (filtering && visible.isEmpty())
            continue;
        // The handler outlives the loop, so it keeps its own copy of the id. Since collapsing is
        // stored by id, it also survives the rebuild.
        const QString id = group.id;
        auto *card = new KeyboardGroupCard(group, visible, m_collapsed.contains(id), [this, id] { toggleGroup(id); },
                                           m_cardsHolder);
        if (group.commands.contains(CommandID::globalDrawer) && !GlobalHotkeyService::shared().isAvailable()) {
            auto *note = new QLabel(GlobalHotkeyService::unavailableText(), card);
            note->setObjectName(QStringLiteral("hotkeysUnavailable"));
            note->setWordWrap(true);
            note->setFont(controlFont(11));
            note->setContentsMargins(14, 0, 14, 10);
            SettingsStyle::makeSecondary(note);
            // Index 1 lies between the header and the first row, so the note is visible even when
            // the group is collapsed. The cast relies on the card's constructor using a
            // QVBoxLayout.
            static_cast<QVBoxLayout *>(card->layout())->insertWidget(1, note);
        }
        cards->addWidget(card);
        m_cards.append(card);
    }

    // The function keys take no part in the search, so the section is left out while a filter is
    // on and its members stay null.
    if (!filtering) {
        m_functionKeys = new QWidget(m_cardsHolder);
        m_functionKeys->setObjectName(QStringLiteral("functionKeys"));
        auto *section = new QVBoxLayout(m_functionKeys);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(0);
        section->addWidget(new SettingsGroupLabel(tr("Function keys"), std::nullopt, m_functionKeys));
        m_functionToggle = new SettingsToggle;
        m_functionToggle->setObjectName(QStringLiteral("functionKeysEnabled"));
        // Set from the store before the signal is connected. The connection uses clicked, which
        // setChecked() does not emit, so only a person's action writes the setting.
        m_functionToggle->setChecked(store.functionKeysEnabled());
        connect(m_functionToggle, &QAbstractButton::clicked, this,
                [](bool on) { ShortcutSettings::shared().setFunctionKeysEnabled(on); });
        QList<SettingsRow *> rows{new SettingsRow(
            tr("Use function keys"), tr("F3 to F8 and Tab work as shortcuts for common file actions, on top of the normal ones."),
            true, std::nullopt, m_functionToggle)};
        // While the function keys are off, neither their rows nor the reset button exist, only the
        // switch.
        if (store.functionKeysEnabled()) {
            for (SpecialKey key : functionKeys()) {
                auto *row = new FunctionKeyRow(key);
                rows.append(row);
                m_functionRows.append(row);
            }
        }
        section->addWidget(new SettingsGroup(rows, m_functionKeys));
        if (store.functionKeysEnabled()) {
            auto *resetRow = new QHBoxLayout;
            resetRow->setContentsMargins(0, 6, 0, 0);
            resetRow->addStretch(1);
            m_resetFunctionKeys = new PillStyleButton(tr("Reset Function Keys"), PillButtonStyle{.compact = true}, m_functionKeys);
            m_resetFunctionKeys->setObjectName(QStringLiteral("resetFunctionKeys"));
            m_resetFunctionKeys->setAutoDefault(true);
            connect(m_resetFunctionKeys, &QAbstractButton::clicked, this, &KeyboardSettings::resetFunctionKeys);
            resetRow->addWidget(m_resetFunctionKeys);
            section->addLayout(resetRow);
        }
        cards->addWidget(m_functionKeys);
    }
    m_content->addWidget(m_cardsHolder);
    // A child made after its parent was shown starts hidden, and the focus step at the end needs
    // it visible now.
    m_cardsHolder->show();

    // Both marks come from the store: no overrides means Standard, a blank store means My Way.
    // With some shortcuts changed and others kept, neither is marked.
    m_standard->setChecked(store.overrides().isEmpty());
    m_myWay->setChecked(store.isBlank());
    m_noMatch->setVisible(filtering && m_cards.isEmpty());

    if (focusedRow) {
        // The row can be missing now, for example when it no longer matches the filter; focus is
        // then left alone.
        if (ShortcutRow *row = this->row(*focusedRow))
            row->trailingButton()->setFocus(Qt::OtherFocusReason);
    }
}

// Gives null for a group that the current filter has left out. Do not keep the result across a
// rebuild.
KeyboardGroupCard *KeyboardSettings::groupCard(const QString &id) const
{
    for (KeyboardGroupCard *card : m_cards) {
        if (card->groupID() == id)
            return card;
    }
    return nullptr;
}

// Searches only rows that exist now, so a command in a collapsed group or outside the filter gives
// null.
ShortcutRow *KeyboardSettings::row(CommandID command) const
{
    for (KeyboardGroupCard *card : m_cards) {
        for (ShortcutRow *row : card->rows()) {
            if (row->command() == command)
                return row;
        }
    }
    return nullptr;
}

void KeyboardSettings::useStandard()
{
    // The number of overrides fills %n and picks the plural form: 3 gives "Your 3 changed
    // shortcuts go back to their standard keys."
    const int changed = int(ShortcutSettings::shared().overrides().size());
    if (changed == 0)
        return;
    askFirst(this, tr("Use the standard shortcuts?"),
             //: The number of shortcuts the person changed.
             tr("Your %n changed shortcuts go back to their standard keys.", nullptr, changed),
             tr("Use Standard Shortcuts"), [] { ShortcutSettings::shared().resetToDefaults(); });
}

void KeyboardSettings::useMyWay()
{
    if (ShortcutSettings::shared().isBlank())
        return;
    askFirst(this, tr("Start with no shortcuts?"),
             tr("Every command loses its shortcut, the three that work from any app too. You can give each one its keys "
                "again here."),
             tr("Clear All Shortcuts"), [] { ShortcutSettings::shared().clearAll(); });
}

void KeyboardSettings::resetFunctionKeys()
{
    // The whole map is compared with the default one, so the question appears only when at least
    // one key differs.
    if (ShortcutSettings::shared().functionKeyMap() == ShortcutSettings::defaultFunctionKeyMap())
        return;
    askFirst(this, tr("Reset the function keys?"),
             tr("F3, F5, F6, F7, F8 and Tab go back to their standard commands."), tr("Reset"),
             [] { ShortcutSettings::shared().resetFunctionKeys(); });
}

// Qt also sends a hide event when the window is minimised, but isVisible() stays true then. The
// capture is therefore stopped only when the page is really hidden.
void KeyboardSettings::hideEvent(QHideEvent *event)
{
    // Leaving the page disarms the press-a-shortcut search.
    if (!isVisible())
        ShortcutRecorder::shared().stop(m_searchCapture);
    QWidget::hideEvent(event);
}

} // namespace wf
