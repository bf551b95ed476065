/*
 * Builds the popovers that create and edit tab groups, and ties their lifetime to the window's
 * editor target in AppState. TabGroupPopoverBinding listens for editor changes, makes a popover
 * through its factory when its target is named and closes it when it is not. Both popovers embed
 * TabGroupFields and send their results to AppState; the edit popover also listens for changes
 * coming back, to renew its titles. Closing works in both directions: clearing the editor closes
 * the popover, and a popover that hides by itself clears the editor. The binding's target checks
 * keep these two paths from undoing each other.
 */
#include "window/widgets/TabGroupPopovers.h"

#include "browser/BrowserState.h"
#include "model/RawValue.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/PopupPlacing.h"
#include "window/FileContextMenuRow.h"
#include "window/TabGroupStore.h"
#include "window/TabGroupSuggestions.h"
#include "window/TabGroups.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using TagColor = wf::TagColor;

constexpr int kPopoverWidth = 280;
// The swatches' order from left to right. A colour missing here would have no swatch, so swatch()
// would return null for it and none would be checked.
constexpr TagColor kSwatchOrder[] = {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green,
                                     TagColor::blue, TagColor::purple, TagColor::gray};

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

/// The name field's backing: a rounded rectangle of the text colour at 6%, outlined 1.5 wide
/// in the chosen colour.
class FieldFrame : public QWidget
{
public:
    // Only stores the reference, as the fields are still being constructed when they make this
    // frame.
    FieldFrame(const TabGroupFields &fields, QWidget *parent)
        : QWidget(parent)
        , m_fields(fields)
    {
        setFixedHeight(30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the 1.5 pen width, so the whole outline falls inside the widget and is not cut off
        // at its edge.
        const QRectF inner = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(ThemeService::tagColor(m_fields.color()), 1.5));
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.06));
        painter.drawRoundedRect(inner, 8, 8);
    }

private:
    // The owning parent, so it outlives the frame. The colour is read at each paint; whoever
    // changes it must call update() here.
    const TabGroupFields &m_fields;
};

/// A colour dot of 18 with 3 around it, ringed 2 wide when chosen; only the dot takes clicks.
class Swatch : public QAbstractButton
{
public:
    Swatch(TagColor color, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(color)
    {
        setObjectName(QStringLiteral("tabs.group.color.") + rawValue(color));
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(tagColorTitle(color));
        setAccessibleName(tagColorTitle(color));
    }
    TagColor color() const { return m_color; }
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        // The distance from the centre (12, 12) must be within the dot's radius of 9. A press at
        // the middle of the left edge is 12 away and misses, although it is inside the widget.
        return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= 9;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = ThemeService::tagColor(m_color);
        const QRectF dot = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(dot);
        if (isChecked()) {
            // The 2 wide pen runs along a circle inset by 1, so it covers the outer 2 pixels. The
            // dot starts at 3, which leaves a gap of 1 between dot and ring.
            painter.setPen(QPen(tint, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    TagColor m_color;
};

// Sets up the popover's own window, called from the constructors because changing window flags
// hides a widget. Only the width is fixed; the height comes from the layout when the binding calls
// adjustSize().
QWidget *makePopoverWindow(QWidget *popover)
{
    // A Qt::Popup window closes on a press outside it. The binding learns of that through the Hide
    // event.
    popover->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_StyledBackground);
    popover->setAutoFillBackground(true);
    popover->setFixedWidth(kPopoverWidth);
    return popover;
}

QLabel *makeTitle(QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setFont(pixelFont(parent->font(), 13, QFont::DemiBold));
    return title;
}

} // namespace

// ---- TabGroupFields ----------------------------------------------------------------------------

TabGroupFields::TabGroupFields(const QString &name, TagColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The frame keeps a reference to this object and reads color() when painting; m_color is
    // already set by the initialiser list.
    m_fieldFrame = new FieldFrame(*this, this);
    auto *frameRow = new QHBoxLayout(m_fieldFrame);
    frameRow->setContentsMargins(10, 0, 10, 0);
    m_field = new QLineEdit(name, m_fieldFrame);
    m_field->setObjectName(QStringLiteral("tabs.group.name"));
    m_field->setPlaceholderText(tr("Group name"));
    m_field->setFrame(false);
    m_field->setFont(pixelFont(font(), 13));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_field->palette();
    // Lets the frame's tinted rounded background show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    frameRow->addWidget(m_field);
    column->addWidget(m_fieldFrame);
    // Connected after the initial text is in place, so constructing the fields emits no
    // nameChanged.
    connect(m_field, &QLineEdit::textChanged, this, &TabGroupFields::nameChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &TabGroupFields::submitted);

    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(10);
    swatches->addStretch();
    for (const TagColor swatchColor : kSwatchOrder) {
        auto *swatch = new Swatch(swatchColor, this);
        swatch->setChecked(swatchColor == color);
        // clicked comes from the user only; the setChecked() calls here and in setColor() do not
        // emit it, so there is no loop.
        connect(swatch, &QAbstractButton::clicked, this, [this, swatchColor] { setColor(swatchColor); });
        m_swatches << swatch;
        swatches->addWidget(swatch);
    }
    swatches->addStretch();
    column->addLayout(swatches);
}

QString TabGroupFields::name() const
{
    return m_field->text();
}

// Checks exactly the matching swatch and reports a real change once. The swatches are in no button
// group, so the exclusive choice is kept here.
void TabGroupFields::setColor(TagColor color)
{
    // Runs even when the colour stays the same: a click on the checked blue swatch has just
    // unchecked it, and this checks it again before the early return.
    for (QAbstractButton *swatch : std::as_const(m_swatches))
        swatch->setChecked(static_cast<Swatch *>(swatch)->color() == color);
    if (color == m_color)
        return;
    // Stored before the repaint and the signal, because the frame and the slots read color()
    // rather than an argument.
    m_color = color;
    m_fieldFrame->update();
    Q_EMIT colorChanged(color);
}

QAbstractButton *TabGroupFields::swatch(TagColor color) const
{
    // The list holds nothing but Swatch objects, which makes the static_cast valid.
    for (QAbstractButton *swatch : m_swatches) {
        if (static_cast<Swatch *>(swatch)->color() == color)
            return swatch;
    }
    return nullptr;
}

void TabGroupFields::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
    // Now and again at the next turn, once the field has the focus, which may select or
    // deselect its text: typing replaces the whole name.
    m_field->selectAll();
    // The field is the timer's context object, so the call is dropped if the field is destroyed
    // before the next turn.
    QTimer::singleShot(0, m_field, [field = m_field] { field->selectAll(); });
}

// ---- TabGroupMenuRow ---------------------------------------------------------------------------

TabGroupMenuRow::TabGroupMenuRow(const QString &title, bool destructive, QWidget *parent)
    : QAbstractButton(parent)
    , m_destructive(destructive)
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    // A click on a row leaves the keyboard focus in the name field.
    setFocusPolicy(Qt::NoFocus);
    setFont(pixelFont(font(), 13));
}

QSize TabGroupMenuRow::sizeHint() const
{
    // The 16 is the 8 of padding that paintEvent() takes off each side of the text.
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 16, 26);
}

void TabGroupMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setPen(m_destructive ? ControlColors::systemRed() : ControlColors::primary());
    painter.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// The highlight depends on this flag alone, so enter and leave must each flip it and ask for a
// repaint.
void TabGroupMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TabGroupMenuRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- TabGroupNewPopover ------------------------------------------------------------------------

TabGroupNewPopover::TabGroupNewPopover(AppState &app, BrowserState &tab, QWidget *parent)
    : QWidget(parent)
    , m_app(&app)
    , m_tabID(tab.id())
{
    setObjectName(QStringLiteral("tabs.group.new"));
    makePopoverWindow(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    QLabel *title = makeTitle(this);
    title->setText(tr("New Group", "Title of the popover that makes a tab group"));
    column->addWidget(title);
    m_fields = new TabGroupFields(TabGroups::suggestedName(tab.currentURL()),
                                  TabGroups::suggestedColor(app.groupStore()->groups()), this);
    column->addWidget(m_fields);
    connect(m_fields, &TabGroupFields::submitted, this, &TabGroupNewPopover::create);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new PillButton(tr("Cancel"), PillButton::Style::secondary, this);
    cancel->setObjectName(QStringLiteral("tabs.group.cancel"));
    auto *createButton = new PillButton(tr("Create"), PillButton::Style::prominent, this);
    createButton->setObjectName(QStringLiteral("tabs.group.create"));
    connect(cancel, &QAbstractButton::clicked, this, &TabGroupNewPopover::cancel);
    connect(createButton, &QAbstractButton::clicked, this, &TabGroupNewPopover::create);
    buttons->addWidget(cancel);
    buttons->addWidget(createButton);
    column->addLayout(buttons);
}

// Makes the group, then clears the editor; the popover does not close itself but is closed by its
// binding in answer to the cleared editor.
void TabGroupNewPopover::create()
{
    // A local copy, so clearing the editor below needs no member of this popover after the group
    // has been made.
    const QPointer<AppState> app = m_app;
    if (!app)
        return;
    // A declined group (groups off, a pinned tab, a place that cannot be grouped) only closes.
    app->createTabGroup(m_fields->name(), m_fields->color(), m_tabID);
    app->setTabGroupEditor(std::nullopt);
}

// Leaves the closing to the binding, like create(), and does nothing once the app is gone.
void TabGroupNewPopover::cancel()
{
    if (m_app)
        m_app->setTabGroupEditor(std::nullopt);
}

void TabGroupNewPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        create();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TabGroupEditPopover -----------------------------------------------------------------------

TabGroupEditPopover::TabGroupEditPopover(AppState &app, const TabGroup &group, QWidget *parent)
    : QWidget(parent)
    , m_app(&app)
    , m_group(group)
{
    setObjectName(QStringLiteral("tabs.group.edit"));
    makePopoverWindow(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_title = makeTitle(this);
    column->addWidget(m_title);
    m_fields = new TabGroupFields(group.name, group.color, this);
    column->addWidget(m_fields);
    connect(m_fields, &TabGroupFields::nameChanged, this, &TabGroupEditPopover::apply);
    connect(m_fields, &TabGroupFields::colorChanged, this, &TabGroupEditPopover::apply);
    // Only closes: each keystroke has already been applied, so nothing is left to save.
    connect(m_fields, &TabGroupFields::submitted, this, [this] {
        if (m_app)
            m_app->setTabGroupEditor(std::nullopt);
    });

    auto *separator = new QWidget(this);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    // A plain widget with autofill paints its Window role, which makes this one pixel strip the
    // line.
    palette.setColor(QPalette::Window, ControlColors::withOpacity(ControlColors::separator(), 0.55));
    separator->setPalette(palette);
    column->addWidget(separator);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(2);
    // Title left empty, like the close row's, until refresh() below fills it in.
    m_collapse = new TabGroupMenuRow(QString(), false, this);
    m_collapse->setObjectName(QStringLiteral("tabs.group.collapse"));
    auto *ungroup = new TabGroupMenuRow(tr("Ungroup"), false, this);
    ungroup->setObjectName(QStringLiteral("tabs.group.ungroup"));
    m_close = new TabGroupMenuRow(QString(), true, this);
    m_close->setObjectName(QStringLiteral("tabs.group.close"));
    connect(m_collapse, &QAbstractButton::clicked, this, [this] {
        // Worked out before act() closes the popover, and captured by value, so the action does
        // not read m_group later.
        const bool collapsed = !m_group.isCollapsed;
        act([collapsed](AppState &app, const QUuid &id) { app.setTabGroupCollapsed(id, collapsed); });
    });
    connect(ungroup, &QAbstractButton::clicked, this,
            [this] { act([](AppState &app, const QUuid &id) { app.ungroupTabGroup(id); }); });
    connect(m_close, &QAbstractButton::clicked, this,
            [this] { act([](AppState &app, const QUuid &id) { app.closeTabGroup(id); }); });
    rows->addWidget(m_collapse);
    rows->addWidget(ungroup);
    rows->addWidget(m_close);
    column->addLayout(rows);

    // Two sources are needed: the store reports the group's name and fold state, and tabsChanged
    // covers the count in the close row.
    connect(app.groupStore(), &TabGroupStore::groupsChanged, this, &TabGroupEditPopover::refresh);
    connect(&app, &PaneHost::tabsChanged, this, &TabGroupEditPopover::refresh);
    // Must come last, as it writes to the title and both rows created above.
    refresh();
}

QString TabGroupEditPopover::title() const
{
    return m_title->text();
}

// Searches the children by object name, such as "tabs.group.ungroup", and gives null when none
// matches.
TabGroupMenuRow *TabGroupEditPopover::row(const char *objectName) const
{
    return findChild<TabGroupMenuRow *>(QString::fromLatin1(objectName));
}

// Takes over the stored group and rewrites the texts derived from it. If the group is no longer
// stored, the last known copy stays in use.
void TabGroupEditPopover::refresh()
{
    if (!m_app)
        return;
    // The titles follow the stored group; the fields keep what is being typed.
    if (const std::optional<TabGroup> stored = m_app->tabGroup(m_group.id))
        m_group = *stored;
    m_title->setText(m_group.name.isEmpty() ? tr("Edit Group")
                                            : tr("Edit \u201C%1\u201D", "Title of the popover that edits a tab group").arg(m_group.name));
    m_collapse->setText(m_group.isCollapsed ? tr("Expand Group") : tr("Collapse Group"));
    const int count = int(m_app->tabsInGroup(m_group.id).size());
    m_close->setText(tr("Close Group \u00B7 %n tabs", "Closes this window's tabs of the group", count));
}

// Sends name and colour together whichever of them changed, so the fields must already hold both
// current values.
void TabGroupEditPopover::apply()
{
    if (m_app)
        m_app->updateTabGroup(m_group.id, m_fields->name(), m_fields->color());
}

// The editor is cleared first, so the popover is on its way out before the action changes or
// removes its group. The parameter hides the method of the same name, so the call at the end runs
// the passed action.
void TabGroupEditPopover::act(const std::function<void(AppState &, const QUuid &)> &act)
{
    // App and id are copied to locals because closing the popover may end its use of the members.
    // The app is checked again after the editor is cleared, since slots run in between.
    const QPointer<AppState> app = m_app;
    const QUuid id = m_group.id;
    if (!app)
        return;
    app->setTabGroupEditor(std::nullopt);
    if (app)
        act(*app, id);
}

void TabGroupEditPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Closes the window directly; the Hide event then leads the binding to closed(), which
        // clears the editor.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TabGroupPopoverBinding --------------------------------------------------------------------

TabGroupPopoverBinding::TabGroupPopoverBinding(AppState &app, AppState::TabGroupEditorTarget target, QWidget &anchor,
                                               Factory make)
    : QObject(&anchor)
    , m_app(&app)
    , m_target(target)
    , m_anchor(anchor)
    , m_make(std::move(make))
{
    connect(&app, &AppState::tabGroupEditorChanged, this, &TabGroupPopoverBinding::sync);
    // At the next turn: the anchor may not be placed yet.
    QTimer::singleShot(0, this, &TabGroupPopoverBinding::sync);
}

// May run while the anchor is being destroyed, so it leaves m_anchor alone.
TabGroupPopoverBinding::~TabGroupPopoverBinding()
{
    if (m_popover) {
        // Removed before hide(), so closed() is not called and the editor keeps its target. A new
        // binding for the same target can then open the popover again.
        m_popover->removeEventFilter(this);
        m_popover->hide();
        // Needed because WA_DeleteOnClose acts on close(), not on hide(). Deferred, in case the
        // popover is still handling an event.
        m_popover->deleteLater();
    }
}

// Brings the popover in line with the editor and can be called repeatedly: an open popover that is
// still wanted is left as it is.
void TabGroupPopoverBinding::sync()
{
    const bool wanted = m_app && m_app->tabGroupEditor() == m_target;
    if (!wanted) {
        // close() sends Hide, so closed() runs inside this call and resets m_popover. The editor
        // no longer names the target there, so it is not changed again.
        if (m_popover)
            m_popover->close();
        return;
    }
    // With a hidden anchor there is nothing to place the popover under; the next editor change
    // tries again.
    if (m_popover || !m_anchor.isVisible())
        return;
    QWidget *popover = m_make();
    if (!popover)
        return;
    m_popover = popover;
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // Installed before show(), so that no later hide is missed.
    popover->installEventFilter(this);
    // Sized before placing, as centring under the anchor depends on the popover's width.
    popover->adjustSize();
    placePopupUnder(popover, &m_anchor, 6, PopupAlignment::centred);
    popover->show();
}

bool TabGroupPopoverBinding::eventFilter(QObject *watched, QEvent *event)
{
    // Hide is the one event shared by an outside click, Escape and close(). The event is still
    // passed on, so the popover handles it as usual.
    if (watched == m_popover && event->type() == QEvent::Hide)
        closed();
    return QObject::eventFilter(watched, event);
}

void TabGroupPopoverBinding::closed()
{
    // Forgotten before the editor is cleared: that change calls sync() again, which then finds no
    // popover to close.
    if (m_popover) {
        m_popover->removeEventFilter(this);
        m_popover = nullptr;
    }
    // Only our own target: an editor opened meanwhile elsewhere stays open.
    if (m_app && m_app->tabGroupEditor() == m_target)
        m_app->setTabGroupEditor(std::nullopt);
}

} // namespace wf
