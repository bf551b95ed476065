/*
 * Shows one command's shortcut and lets the keyboard replace it, moving between idle, recording
 * and pending. startRecording() hands callbacks to the shared ShortcutRecorder; key events come
 * back through keyPressed(), which clears the shortcut, leaves, or puts the chord in m_pending for
 * buildCard() to judge. The state is m_phase, m_pending and m_card, and showPhase() brings the
 * widgets in line with it and with ShortcutSettings, so a change of state has to end there. The
 * store is changed before the recorder is stopped, because the hotkeys return at that point. The
 * small classes at the top look up their theme colours while painting.
 */
#include "ShortcutRow.h"

#include "Keycap.h"
#include "SettingsStyle.h"
#include "SettingsSymbolTile.h"
#include "ShortcutRecorder.h"
#include "app/GlobalHotkeyService.h"
#include "app/KeyboardGroup.h"
#include "platform/Beep.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Sized in pixels, so the fixed paddings in the size hints below stay in proportion. The capsule
// and the keycap measure with this font and paint with it; a change to one call needs the same
// change in the other, or the text no longer fits its box.
QFont monospaced(int pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Focus the row hands out itself uses Qt::OtherFocusReason, which does not count here: a keycap
// that gets the focus back after a recording shows no ring until Tab reaches it.
bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

/// A plain button drawing itself; the focus ring shows when the keyboard brought it there.
class PaintedButton : public QAbstractButton
{
public:
    explicit PaintedButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QAbstractButton presses on Space by itself, so Return is added here. With a modifier
        // held the event goes on to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Noted before the base handler runs, as that one schedules the repaint in which
        // drawRing() reads the flag.
        m_keyboardFocus = isKeyboardReason(event->reason());
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }
    // Meant to be called last in a subclass's paintEvent(), over the finished button. The 2 px pen
    // is centred on the outline, so pulling the rectangle in by 1 keeps the whole stroke inside
    // the widget instead of clipping its outer half.
    void drawRing(QPainter &painter, const QRectF &rect, qreal radius) const
    {
        if (!hasFocus() || !m_keyboardFocus)
            return;
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    }

private:
    bool m_keyboardFocus = false;
};

/// The chord on a keycap: 12 px medium monospaced, padded 10 and 4, at least 64 wide.
class KeycapButton : public PaintedButton
{
public:
    using PaintedButton::PaintedButton;
    QSize sizeHint() const override
    {
        // The padding counts on both sides: 10 + 10 in width, 4 + 4 in height. A chord 30 px wide
        // would give 50 and is raised to 64; one 50 px wide gives 70. The floor therefore matters
        // for text narrower than 44 px.
        const QFontMetrics metrics(monospaced(12, QFont::Medium));
        return {qMax(64, metrics.horizontalAdvance(text()) + 20), metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlStyle());
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setFont(monospaced(12, QFont::Medium));
        painter.setPen(ControlColors::primary());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        drawRing(painter, QRectF(rect()), 5);
    }
};

/// "Add shortcut" with the plus symbol, in the accent colour.
class AddButton : public PaintedButton
{
public:
    using PaintedButton::PaintedButton;
    QSize sizeHint() const override
    {
        // The extra width is 4 before the symbol, 11 for the symbol, 4 between it and the text,
        // and 4 after: 23 in all. paintEvent() relies on the same sum, starting the text at 4 + 11
        // + 4 = 19.
        const QFontMetrics metrics(controlFont(11, QFont::Medium));
        return {metrics.horizontalAdvance(text()) + 11 + 4 + 8, qMax(metrics.height(), 11) + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = ControlColors::accent();
        SettingsStyle::drawSymbol(painter, QRectF(4, 0, 11, height()), QStringLiteral("plus"), 11, accent);
        painter.setFont(controlFont(11, QFont::Medium));
        painter.setPen(accent);
        painter.drawText(QRect(19, 0, width() - 19, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        drawRing(painter, QRectF(rect()), 5);
    }
};

/// What the row shows while it listens: a red dot and the pressed chord, or "Press a key". It
/// holds the keyboard focus then, so a screen reader says that the row listens.
class RecordingCapsule : public QWidget
{
public:
    // The texts go through ShortcutRow::tr because this class has no Q_OBJECT of its own; a bare
    // tr() would look them up in QWidget's translation context.
    explicit RecordingCapsule(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("recordingCapsule"));
        setAccessibleName(ShortcutRow::tr("Listening to the keyboard", "Shortcut row: read while the row records"));
    }
    // Sets what the capsule says and does not make it visible: this overload hides
    // QWidget::show(), and showPhase() switches the visibility with setVisible(). An empty chord
    // stands for "nothing pressed yet". The size is fixed to the hint, which depends on the text,
    // so the layout has to be told of each change.
    void show(const QString &chord, bool conflict)
    {
        m_chord = chord;
        m_conflict = conflict;
        setAccessibleDescription(chord);
        updateGeometry();
        update();
    }
    QString text() const { return m_chord.isEmpty() ? QStringLiteral("Press a key") : m_chord; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(monospaced(12, QFont::Medium));
        // 10 before the dot, 6 for the dot, 5 between dot and text, 10 after the text. The text
        // thus begins at 10 + 6 + 5 = 21, the offset used in paintEvent().
        return {20 + 6 + 5 + metrics.horizontalAdvance(text()), metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = m_conflict ? ControlColors::warning() : ControlColors::accent();
        painter.setPen(QPen(ControlColors::withOpacity(tint, 0.9), 1));
        painter.setBrush(ControlColors::withOpacity(tint, 0.12));
        // Half a pixel in on each side puts the 1 px pen on whole pixels, so the outline stays
        // sharp with antialiasing on.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::error());
        painter.drawEllipse(QRectF(10, height() / 2.0 - 3, 6, 6));
        painter.setFont(monospaced(12, QFont::Medium));
        painter.setPen(m_chord.isEmpty() ? ControlColors::secondary() : ControlColors::primary());
        painter.drawText(QRect(21, 0, width() - 21, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_chord;
    bool m_conflict = false;
};

/// The pending chord, large, on the cards: 14 px semibold, padded 12 and 9, or small in the
/// other command's box: 11 px medium monospaced, padded 6 and 3.
class ChordLabel : public QLabel
{
public:
    // The size is chosen once, for font, padding and background together. The padding is set as
    // contents margins, so QLabel adds it to its own size hint and paintEvent() can fill the whole
    // widget behind the text.
    ChordLabel(const QString &chord, bool large, QWidget *parent = nullptr) : QLabel(chord, parent), m_large(large)
    {
        setFont(large ? controlFont(14, QFont::DemiBold) : monospaced(11, QFont::Medium));
        setContentsMargins(large ? 12 : 6, large ? 9 : 3, large ? 12 : 6, large ? 9 : 3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor text = ControlColors::primary();
        if (m_large) {
            painter.setPen(QPen(ControlColors::withOpacity(text, 0.10), 1));
            painter.setBrush(ControlColors::withOpacity(text, 0.10));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeService::controlStyle());
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // QLabel::paintEvent() opens its own painter on this widget, and a paint device takes one
        // active painter at a time, so this one has to end first. The order also puts the text
        // over the background.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    bool m_large;
};

/// A card's rounded background: the text colour at 5 % (free and refused) or orange at 10 %.
class CardFrame : public QWidget
{
public:
    // The colour scheme is fixed for the life of the frame; buildCard() makes a new frame for each
    // chord instead of changing this one.
    CardFrame(bool warning, QWidget *parent = nullptr) : QWidget(parent), m_warning(warning) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor base = m_warning ? ControlColors::warning() : ControlColors::primary();
        painter.setPen(QPen(ControlColors::withOpacity(base, m_warning ? 0.35 : 0.06), 1));
        painter.setBrush(ControlColors::withOpacity(base, m_warning ? 0.10 : 0.05));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }

private:
    bool m_warning;
};

QLabel *cardText(const QString &text, int pixels, QFont::Weight weight, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    // The text can contain a chord or a title from elsewhere. As plain text, a character such as
    // "<" is shown as it is and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(controlFont(pixels, weight));
    if (secondary)
        SettingsStyle::makeSecondary(label);
    // cardTexts() picks its labels by this name. A label of the card made without it, such as a
    // ChordLabel, is left out there.
    label->setObjectName(QStringLiteral("cardText"));
    return label;
}

/// A headline: a symbol in its colour, then the text in that colour (or the primary one).
QWidget *headline(const QString &symbol, QColor symbolColor, const QString &text, bool textInSymbolColor, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // The tile asks for its colour through a function. The colour is captured by value, since the
    // parameter is gone by the time the tile paints, and so stays as it was when the card was
    // built.
    auto *glyph = new SettingsSymbolTile(symbol, 12, 14, [symbolColor] { return symbolColor; }, {}, 0, line);
    layout->addWidget(glyph, 0, Qt::AlignVCenter);
    QLabel *label = cardText(text, 12, QFont::DemiBold, line);
    if (textInSymbolColor) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, symbolColor);
        label->setPalette(palette);
    }
    layout->addWidget(label, 1);
    return line;
}

// Makes the buttons of the cards. buildCard() passes true for one button on each card, and that is
// the one it gives the focus to.
PillStyleButton *pill(const QString &text, bool prominent, QWidget *parent)
{
    auto *button = new PillStyleButton(text, PillButtonStyle{.prominent = prominent, .compact = true}, parent);
    button->setAutoDefault(true); // Return presses the focused button
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// Creates the keycap, the add button and the capsule side by side in one layout and keeps all
// three for the life of the row; showPhase() decides which is seen. The card's area starts empty
// and is filled by buildCard().
ShortcutRow::ShortcutRow(CommandID command, QWidget *parent) : QWidget(parent), m_command(command)
{
    setObjectName(QStringLiteral("shortcut.") + rawValue(command));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *main = new QHBoxLayout;
    main->setContentsMargins(14, 12, 14, 12);
    main->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // The qualified name is needed: the new variable is called title as well and hides the
    // function from its own initialiser onwards.
    auto *title = new QLabel(wf::title(command), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(controlFont(13, QFont::DemiBold));
    texts->addWidget(title);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFont(controlFont(12));
    m_status->setWordWrap(true);
    texts->addWidget(m_status);
    main->addLayout(texts, 1);

    auto *keycap = new KeycapButton(this);
    keycap->setObjectName(QStringLiteral("keycap"));
    // The name is the command's title, so a screen reader says what the keycap belongs to. The
    // chord is added as the description in showPhase(), where it can change.
    keycap->setAccessibleName(wf::title(command));
    connect(keycap, &QAbstractButton::clicked, this, &ShortcutRow::startRecording);
    m_keycap = keycap;
    auto *add = new AddButton(this);
    add->setObjectName(QStringLiteral("addShortcut"));
    add->setText(tr("Add shortcut", "Shortcut row: button of a command without a shortcut"));
    //: Read by screen readers; the argument is the command's title.
    add->setAccessibleName(tr("Add shortcut for %1").arg(wf::title(command)));
    connect(add, &QAbstractButton::clicked, this, &ShortcutRow::startRecording);
    m_add = add;
    m_capsule = new RecordingCapsule(this);
    main->addWidget(m_keycap, 0, Qt::AlignVCenter);
    main->addWidget(m_add, 0, Qt::AlignVCenter);
    main->addWidget(m_capsule, 0, Qt::AlignVCenter);
    column->addLayout(main);

    // A widget of its own rather than a bare layout, so hiding it also takes away the margin under
    // the card. Without that, an idle row would keep 12 px of empty space at the bottom.
    m_cardHolder = new QWidget(this);
    m_cardLayout = new QVBoxLayout(m_cardHolder);
    m_cardLayout->setContentsMargins(12, 0, 12, 12);
    column->addWidget(m_cardHolder);

    // The status colour is stored in the label's palette and does not follow a theme change by
    // itself, unlike the colours looked up in the paint events.
    followTheme(this, [this] { colorStatus(); });
    // Comes last because it touches the widgets created above, including the card holder.
    showPhase();
}

ShortcutRow::~ShortcutRow()
{
    // The callbacks given to the recorder hold a plain pointer to this row, so the capture has to
    // end before the row is gone.
    ShortcutRecorder::shared().stop(this);
}

// isVisibleTo() asks whether the keycap would be seen if the row were, so the answer also holds
// while the page is not on screen. While the row listens both buttons are hidden and the result is
// m_add.
QWidget *ShortcutRow::trailingButton() const
{
    return m_keycap->isVisibleTo(const_cast<ShortcutRow *>(this)) ? m_keycap : m_add;
}

QString ShortcutRow::statusText() const
{
    return m_status->text();
}

QString ShortcutRow::trailingText() const
{
    if (m_phase != Phase::idle)
        return static_cast<RecordingCapsule *>(m_capsule)->text();
    return trailingButton() == m_keycap ? static_cast<QAbstractButton *>(m_keycap)->text()
                                        : static_cast<QAbstractButton *>(m_add)->text();
}

// Also run by "Choose another key" while a chord is pending, hence the reset of the old chord and
// card kind. showPhase() then removes the old card, whose button may be the one being clicked.
void ShortcutRow::startRecording()
{
    m_phase = Phase::recording;
    m_pending.reset();
    m_card = Card::none;
    ShortcutRecorder::Capture capture;
    // The same pointer is passed to stop() later, which is how the recorder can tell this row's
    // capture from another's.
    capture.owner = this;
    capture.takes = [this](const QKeyEvent &event) { return takes(event); };
    capture.pressed = [this](QKeyEvent &event) { keyPressed(event); };
    // Another row, or the page's search, took the keyboard: nothing is kept here.
    capture.ended = [this] { toIdle(); };
    capture.suspendsHotkeys = true;
    ShortcutRecorder::shared().start(std::move(capture));
    showPhase();
    // Has to follow showPhase(): the capsule is hidden until then, and hiding the button that was
    // clicked makes Qt move the focus on to some other widget.
    m_capsule->setFocus(Qt::OtherFocusReason);
}

// Tells the recorder which keys this row wants. Outside the pending phase that is everything, Tab
// and Return included, so they can be part of a chord. The keypad flag is ignored; other modifiers
// count, so Ctrl+Escape is not taken while a chord is pending.
bool ShortcutRow::takes(const QKeyEvent &event) const
{
    if (m_phase != Phase::pending)
        return true;
    // The card's buttons take the rest: Tab, Return and Space work them.
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (event.key() == Qt::Key_Escape || event.key() == Qt::Key_Backspace);
}

// Handles one key of the capture. Plain Backspace and Escape are tested first, so they act as
// commands and cannot become a chord; with a modifier they go on to fromEvent(). As takes() lets
// just those two plain keys through while a chord is pending, the steps after them serve the
// recording phase.
void ShortcutRow::keyPressed(QKeyEvent &event)
{
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event.key() == Qt::Key_Backspace && plain) {
        // Stored before the hotkeys come back, so they are grabbed without it. The page
        // rebuilds its rows after this event, not inside it.
        ShortcutSettings::shared().clearBinding(m_command);
        cancel();
        return;
    }
    if (event.key() == Qt::Key_Escape && plain) {
        cancel();
        return;
    }
    // An event that makes no binding changes nothing, and the row goes on listening.
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(event);
    if (!binding)
        return;
    // A global command needs Control or Meta in its chord. Shift+K or Alt+K beeps and the row
    // keeps recording; Ctrl+Shift+K passes. Other commands skip this test.
    if (isGlobal(m_command) && !(binding->modifiers & (KeyboardShortcutBinding::control | KeyboardShortcutBinding::meta))) {
        platform::beep();
        return;
    }
    // Pressing the chord the command already has is nothing to save, so the row leaves without a
    // card. A command without a shortcut cannot match here, since binding holds a value at this
    // point.
    if (binding == ShortcutSettings::shared().binding(m_command)) {
        cancel();
        return;
    }
    // The order matters: buildCard() reads m_pending and sets m_card, and showPhase() then tints
    // the capsule by m_card. The phase has to be pending before showPhase(), which otherwise
    // deletes the card just built.
    m_pending = binding;
    m_phase = Phase::pending;
    buildCard();
    showPhase();
}

// A free chord and one in use take the same path. Without a pending chord, or with a refused one,
// the call does nothing, so the store is not asked to keep a chord the card has turned down.
void ShortcutRow::assign()
{
    if (!m_pending || m_card == Card::refused)
        return;
    // Copied, because m_pending is emptied before the store is called.
    const KeyboardShortcutBinding binding = *m_pending;
    m_phase = Phase::idle;
    m_pending.reset();
    m_card = Card::none;
    // Stopped after the store took the chord: the hotkeys come back with it.
    ShortcutSettings::shared().setBinding(binding, m_command);
    stopListening();
    showPhase();
}

// keyPressed() also ends here after clearing a shortcut. That works because showPhase() reads the
// binding from the store again, so the row comes back with "Add shortcut".
void ShortcutRow::cancel()
{
    stopListening();
    toIdle();
}

// Changes the row alone and makes no call to the recorder, so it can serve directly as the
// callback for a capture that has ended.
void ShortcutRow::toIdle()
{
    m_phase = Phase::idle;
    m_pending.reset();
    m_card = Card::none;
    showPhase();
}

void ShortcutRow::stopListening()
{
    ShortcutRecorder::shared().stop(this);
}

// Minimising the window also sends hide events, but the row still counts as visible then, so the
// test lets it go on listening.
void ShortcutRow::hideEvent(QHideEvent *event)
{
    // A row that leaves the screen stops listening; its phase stays as it is.
    if (!isVisible())
        stopListening();
    QWidget::hideEvent(event);
}

bool ShortcutRow::conflicts(const KeyboardShortcutBinding &binding) const
{
    return ShortcutSettings::shared().conflict(binding, m_command).has_value();
}

// Judges the pending chord, sets m_card to the result, and replaces the card with one for that
// result. It leaves the phase and the holder's visibility to the callers and showPhase().
void ShortcutRow::buildCard()
{
    if (m_cardWidget) {
        m_cardWidget->hide();
        m_cardWidget->deleteLater();
        m_cardWidget = nullptr;
    }
    if (!m_pending) {
        m_card = Card::none;
        return;
    }
    const ShortcutSettings &store = ShortcutSettings::shared();
    const KeyboardShortcutBinding binding = *m_pending;
    const QString chord = binding.displayString();
    // The first reason found wins: the store's own refusal, then, for a global command, a chord
    // that is not free system-wide. A conflict is looked up when neither applies, so a chord that
    // is both refused and used by another command shows the refusal and offers no way to take it.
    QString refusal;
    if (const std::optional<ShortcutSettings::Refusal> refused = store.refusal(binding, m_command))
        refusal = refused->text;
    else if (isGlobal(m_command) && !GlobalHotkeyService::shared().isFreeSystemWide(binding))
        //: The argument is the chord ("Ctrl+Alt+Shift+K").
        refusal = tr("Another program already uses %1.").arg(chord);
    const std::optional<ShortcutSettings::Conflict> conflict = refusal.isEmpty() ? store.conflict(binding, m_command) : std::nullopt;
    // Past this line the kind is refused, conflict or free; Card::none is in the switch below to
    // cover the enum.
    m_card = !refusal.isEmpty() ? Card::refused : conflict ? Card::conflict : Card::free;

    auto *frame = new CardFrame(m_card == Card::conflict, m_cardHolder);
    frame->setObjectName(QStringLiteral("card"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new ChordLabel(chord, true, frame), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    // prominent gets the focus at the end, while buttons holds the order on screen, which is the
    // Tab order too. The two are separate because the prominent button is not first on each card.
    PillStyleButton *prominent = nullptr;
    QList<PillStyleButton *> buttons;
    switch (m_card) {
    case Card::refused: {
        texts->setSpacing(4);
        //: Headline of the card of a chord that cannot be kept; the argument is the chord.
        texts->addWidget(headline(QStringLiteral("exclamationmark.triangle.fill"), ControlColors::warning(),
                                  tr("%1 can't be used").arg(chord), false, frame));
        texts->addWidget(cardText(refusal, 11, QFont::Normal, frame, true));
        prominent = pill(tr("Choose another key"), true, frame);
        buttons = {prominent, pill(tr("Cancel"), false, frame)};
        connect(prominent, &QAbstractButton::clicked, this, &ShortcutRow::startRecording);
        connect(buttons[1], &QAbstractButton::clicked, this, &ShortcutRow::cancel);
        break;
    }
    case Card::conflict: {
        texts->setSpacing(6);
        // conflict holds a value in this branch, since m_card was derived from it.
        const QString other = wf::title(conflict->command);
        //: Headline of the card of a chord another command holds; the argument is the chord.
        texts->addWidget(headline(QStringLiteral("exclamationmark.triangle.fill"), ControlColors::warning(),
                                  tr("%1 is already in use").arg(chord), true, frame));
        // Two outcomes for the other command: with a fallback that has a printable chord the text
        // names it, otherwise the text says the command ends up without a shortcut. A fallback
        // with an empty chord counts as none, so the sentence does not end in a gap.
        const QString explanation =
            conflict->fallback && !conflict->fallback->displayString().isEmpty()
                //: %1 the other command's title, %2 the chord it goes back to.
                ? tr("Use it here and %1 goes back to %2.").arg(other, conflict->fallback->displayString())
                //: The argument is the other command's title.
                : tr("Use it here and %1 is left without a shortcut. You can give it another anytime.").arg(other);
        texts->addWidget(cardText(explanation, 11, QFont::Normal, frame, true));
        auto *box = new QWidget(frame);
        box->setObjectName(QStringLiteral("otherCommand"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(8, 8, 8, 8);
        boxRow->setSpacing(8);
        boxRow->addWidget(new ChordLabel(chord, false, box), 0, Qt::AlignVCenter);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(cardText(other, 12, QFont::DemiBold, box));
        if (const std::optional<KeyboardGroup> group = KeyboardGroup::group(conflict->command))
            //: Under the other command's title; the argument is the keyboard group's title.
            names->addWidget(cardText(tr("Group %1").arg(group->title), 10, QFont::Normal, box, true));
        boxRow->addLayout(names, 1);
        texts->addWidget(box);
        prominent = pill(tr("Choose another key"), true, frame);
        // Taking the chord away from another command is not the prominent choice: the focus starts
        // on "Choose another key", so Return alone does not reassign anything.
        buttons = {prominent, pill(tr("Use it anyway"), false, frame)};
        connect(prominent, &QAbstractButton::clicked, this, &ShortcutRow::startRecording);
        connect(buttons[1], &QAbstractButton::clicked, this, &ShortcutRow::assign);
        break;
    }
    case Card::free: {
        texts->setSpacing(4);
        texts->addWidget(headline(QStringLiteral("checkmark.circle.fill"), ControlColors::success(),
                                  tr("This combination is free"), false, frame));
        // Both keys still work while the card's buttons have the focus, because takes() claims
        // them in the pending phase. cardTexts() reads this hint separately, after the labels.
        texts->addWidget(new KeycapHint(QStringLiteral("Press"), QStringLiteral("Backspace"),
                                        QStringLiteral("to leave it unassigned, or"), QStringLiteral("Esc"),
                                        QStringLiteral("to exit."), frame));
        prominent = pill(tr("Save"), true, frame);
        // Here the prominent button is second: Cancel comes first, then Save. The focus still
        // begins on Save.
        buttons = {pill(tr("Cancel"), false, frame), prominent};
        connect(buttons[0], &QAbstractButton::clicked, this, &ShortcutRow::cancel);
        connect(prominent, &QAbstractButton::clicked, this, &ShortcutRow::assign);
        break;
    }
    case Card::none: break;
    }
    row->addLayout(texts, 1);
    // A free chord has its two buttons side by side, the other cards stack theirs. The cast gives
    // both arms a common type; the two layout classes do not convert to each other.
    auto *actions = m_card == Card::free ? static_cast<QBoxLayout *>(new QHBoxLayout) : new QVBoxLayout;
    actions->setSpacing(8);
    for (PillStyleButton *button : buttons)
        actions->addWidget(button, 0, Qt::AlignRight);
    row->addLayout(actions);
    // The alignment is looked up by the layout's entry in row, so it can be set after addLayout()
    // and not before.
    row->setAlignment(actions, Qt::AlignTop);
    m_cardLayout->addWidget(frame);
    m_cardWidget = frame;
    // Read in order: the headline and text come before the buttons in the focus chain too.
    for (int i = 1; i < buttons.size(); ++i)
        setTabOrder(buttons[i - 1], buttons[i]);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    frame->show();
    if (prominent)
        prominent->setFocus(Qt::OtherFocusReason);
}

// Run on each phase change and on each theme change, as the palette keeps a fixed colour:
// secondary for the note, accent while the row listens.
void ShortcutRow::colorStatus()
{
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, m_phase == Phase::idle ? ControlColors::secondary() : ControlColors::accent());
    m_status->setPalette(palette);
}

// Brings the widgets in line with the state and can be called at any time. The chord is read from
// the store on each call, so a shortcut just set or cleared shows up without being passed in. An
// empty chord is treated like a missing one and leads to the add button.
void ShortcutRow::showPhase()
{
    const ShortcutSettings &store = ShortcutSettings::shared();
    const bool listening = m_phase != Phase::idle;
    const std::optional<KeyboardShortcutBinding> binding = store.binding(m_command);
    const QString chord = binding ? binding->displayString() : QString();

    if (listening) {
        m_status->setText(tr("Listening to the keyboard…", "Shortcut row: under the title while it records"));
        m_status->show();
    } else {
        const std::optional<QString> note = KeyboardGroup::commandNote(m_command);
        m_status->setText(note.value_or(QString()));
        m_status->setVisible(note.has_value());
    }
    colorStatus();
    auto *keycap = static_cast<QAbstractButton *>(m_keycap);
    keycap->setText(chord);
    keycap->setAccessibleDescription(chord);
    keycap->updateGeometry();
    // The keyboard stays on the row: back to idle, the keycap takes it from the capsule or card.
    QWidget *focus = QApplication::focusWidget();
    // Has to be read before the visibility changes below, because hiding a focused widget makes Qt
    // move the focus elsewhere, possibly out of the row.
    const bool hadFocus = focus && isAncestorOf(focus);
    m_keycap->setVisible(!listening && !chord.isEmpty());
    m_add->setVisible(!listening && chord.isEmpty());
    if (!listening && hadFocus)
        trailingButton()->setFocus(Qt::OtherFocusReason);
    // Hidden after the button has taken the focus. The other way round, Qt would first pass the
    // capsule's focus on to another widget.
    m_capsule->setVisible(listening);
    // The two-argument show() sets the contents. While recording it gets an empty chord and so
    // reads "Press a key".
    static_cast<RecordingCapsule *>(m_capsule)
        ->show(m_phase == Phase::pending && m_pending ? m_pending->displayString() : QString(),
               m_card == Card::conflict);
    // Deleted later and not at once, because this can run inside the clicked signal of a button on
    // that very card, as with "Save" calling assign().
    if (m_phase != Phase::pending && m_cardWidget) {
        m_cardWidget->hide();
        m_cardWidget->deleteLater();
        m_cardWidget = nullptr;
    }
    m_cardHolder->setVisible(m_phase == Phase::pending);
}

// findChildren() walks the card in the order its widgets were created, so the reading order here
// depends on buildCard() creating the headline first and the explanation next. The chord labels
// lack the object name and are skipped.
QStringList ShortcutRow::cardTexts() const
{
    QStringList texts;
    if (!m_cardWidget)
        return texts;
    for (const QLabel *label : m_cardWidget->findChildren<QLabel *>()) {
        if (label->objectName() == u"cardText")
            texts << label->text();
    }
    if (auto *hint = m_cardWidget->findChild<KeycapHint *>())
        texts << hint->pieces().join(u' ');
    return texts;
}

// Matches the whole text as shown, so the argument has to be in the language of the interface.
// Null without a card or a match.
PillStyleButton *ShortcutRow::cardButton(const QString &text) const
{
    if (!m_cardWidget)
        return nullptr;
    for (PillStyleButton *button : m_cardWidget->findChildren<PillStyleButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The separator starts at 14, level with the title, and runs to the right edge. At y 0.5 the 1 px
// line lies on the top row of pixels.
void ShortcutRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(SettingsStyle::dividerColor(this), 1));
    painter.drawLine(QPointF(14, 0.5), QPointF(width(), 0.5));
}

} // namespace wf
