/*
 * Shows a rule condition as a chip and edits it in a popover. Neither class keeps the condition
 * itself: an edit goes through the editor's write() as a whole new condition, then through the
 * chip's wrapped setter to the host, after which the face and the editor read the stored value
 * again. The popover follows the editing flag: the chip's refresh() opens or closes it to match,
 * and popoverClosed() clears the flag when the popover went first. The editor picks its controls
 * once, in its constructor, so a condition of another type needs a new editor.
 */
#include "rules/widgets/RuleConditionChip.h"

#include "rules/RuleConditionPicking.h"
#include "rules/widgets/RuleCheckRow.h"
#include "rules/widgets/RuleTagPicker.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "rules/widgets/RulePopover.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/PlainTextButton.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

using Condition = FolderRule::Condition;
using Type = Condition::Type;
namespace editing = ruleConditionEditing;

QLabel *sectionTitle(const QString &text)
{
    return ruleSheetLabel(text, 11, QFont::DemiBold, true, nullptr);
}

QVBoxLayout *stack(int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// Writes a number field's value again in the digits of a locale that has changed.
class LocaleFollower : public QObject
{
public:
    // A child of the field, so it is deleted with it and the caller need not hold a pointer.
    LocaleFollower(QLineEdit *field, std::function<qint64()> read)
        : QObject(field)
        , m_read(std::move(read))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // setText() does not emit textEdited, so writing the digits anew does not store the number
        // a second time.
        if (event->type() == QEvent::LocaleChange)
            static_cast<QLineEdit *>(watched)->setText(QLocale().toString(m_read()));
        // The event is only watched: the field still has to handle the locale change itself.
        return false;
    }

private:
    std::function<qint64()> m_read;
};

/// A number field of `width` showing `read()` in the locale's digits. Each edit that reads as
/// a number writes it; when what is stored then reads otherwise (raised to 1, kept in range,
/// shown in another unit) the field shows that.
QLineEdit *numberField(int width, const QString &name, std::function<qint64()> read, std::function<void(qint64)> write)
{
    // Made without a parent; the layout it is added to hands it to the editor.
    auto *field = new QLineEdit;
    field->setFixedWidth(width);
    field->setAccessibleName(name);
    field->setText(QLocale().toString(read()));
    new LocaleFollower(field, read);
    // textEdited reports typing only, not setText(), so the correction at the end of this handler
    // does not call it again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, read, write](const QString &text) {
        // Grouping as one types is the locale's business, not the person's: "1,2345" is 12345.
        const QLocale locale;
        QString digits = text.trimmed();
        digits.remove(locale.groupSeparator());
        bool ok = false;
        const qlonglong typed = locale.toLongLong(digits, &ok);
        // An empty or half-typed field is left alone and the stored value stays, so one can clear
        // the field and type a new number.
        if (!ok)
            return;
        // Written before it is read back, since read() tells what was really kept. When 0 is typed
        // and 1 is stored, read() gives 1, which differs from 0, and the field changes to 1.
        write(typed);
        // What was stored reads otherwise (raised to 1, kept in range, another unit): show it.
        if (read() != typed)
            field->setText(locale.toString(read()));
    });
    return field;
}

bool plainKey(const QKeyEvent *event)
{
    // Arrow keys can carry the keypad modifier on some platforms, macOS among them, so that bit is
    // masked out. Shift, Ctrl or Alt still make the key not plain.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

// ---- Editor -----------------------------------------------------------------------------------

RuleConditionEditor::RuleConditionEditor(RuleBinding<Condition> condition, QList<FileItem> folderItems,
                                         std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_condition(std::move(condition))
    , m_items(std::move(folderItems))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Used to choose the controls and to fill the tag picker. The callbacks read the binding again
    // instead, as this copy is out of date after the first edit.
    const Condition now = m_condition.get();
    switch (now.type) {
    case Type::kind: buildKinds(column); break;
    case Type::fileExtension:
        buildText(column, tr("Extension", "Rule condition type"), tr("pdf", "Rule editor extension placeholder"), {});
        break;
    case Type::nameContains:
        buildText(column, tr("The name contains", "Rule condition type"), tr("Invoice", "Rule editor name placeholder"), {});
        break;
    case Type::olderThan:
    case Type::newerThan: buildDate(column); break;
    case Type::largerThan: buildSize(column); break;
    case Type::hasTag:
        // refresh() does not touch the tag picker, so the callback marks the new tag itself. It
        // goes through m_tags, which is set only once the picker is constructed, so it must not
        // run from the picker's constructor.
        m_tags = new RuleTagPicker(now.text, m_items, [this](const QString &name) {
            write(Condition::ofText(Type::hasTag, name));
            m_tags->setSelected(name);
        });
        column->addWidget(m_tags);
        break;
    case Type::downloadedFrom:
        buildText(column, tr("Downloaded from", "Rule condition type"), QStringLiteral("github.com"),
                  tr("Any part of the address the browser saved with the file.", "Rule condition note"));
        break;
    case Type::contentContains:
        buildText(column, tr("Contains the text", "Rule condition type"),
                  tr("invoice", "Rule editor text-content placeholder"),
                  tr("Looks inside text, code and PDF files.", "Rule condition note"));
        break;
    case Type::commentContains:
        buildText(column, tr("The comment contains", "Rule condition type"),
                  tr("reviewed", "Rule editor comment placeholder"),
                  //: Rule condition note; the comment is the one Properties shows and edits
                  tr("The comment from Properties.", "Rule condition note"));
        break;
    }
    QFont removeFont = rulePixelFont(font(), 12, QFont::Normal);
    auto *remove = new PlainTextButton(tr("Remove", "Rule condition popover: remove this condition"), removeFont,
                                       [] { return ControlColors::secondary(); });
    // Tab reaches the button as well as a click, so a condition can be removed from the keyboard.
    remove->setFocusPolicy(Qt::StrongFocus);
    // The lambda holds its own copy of the callback; with an empty one the button does nothing.
    connect(remove, &QAbstractButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    m_remove = remove;
    column->addWidget(remove, 0, Qt::AlignLeft);
    // The rows above are all built unchecked; this first pass sets their marks from the stored
    // condition.
    refresh();
}

QWidget *RuleConditionEditor::firstField() const
{
    // Each of these is filled by one branch of the constructor's switch, so at most one test
    // succeeds and their order does not matter. The date editor also has rows, but its amount
    // field is the one that takes the focus.
    if (m_text)
        return m_text;
    if (m_amount)
        return m_amount;
    if (m_megabytes)
        return m_megabytes;
    if (m_tags)
        return m_tags->searchField();
    if (!m_kindRows.isEmpty())
        return m_kindRows.first();
    return nullptr;
}

void RuleConditionEditor::write(const Condition &condition)
{
    // The refresh after this shows what the host stored, not what was asked for. With no setter,
    // the check marks and segments go back to the old value.
    if (m_condition.set)
        m_condition.set(condition);
    refresh();
}

void RuleConditionEditor::buildKinds(QLayout *into)
{
    auto *rows = stack(2);
    for (const KindFilter kind : allCases<KindFilter>()) {
        if (kind == KindFilter::all)
            continue;
        auto *row = new RuleCheckRow(rawValue(kind), title(kind), false, {}, RuleCheckRow::Look::choice);
        // The click may have changed the row's own mark; the refresh() inside write() sets all
        // rows again, so exactly the stored kind is checked, also when the checked row is clicked
        // once more.
        connect(row, &QAbstractButton::clicked, this, [this, kind] { write(Condition::ofKind(kind)); });
        // Sends the row's key presses through eventFilter(), which moves the focus with Up and
        // Down.
        row->installEventFilter(this);
        rows->addWidget(row);
        m_kindRows << row;
    }
    // The cast is unchecked: a caller must pass a QVBoxLayout, as the constructor does. The same
    // holds for the other build methods.
    static_cast<QVBoxLayout *>(into)->addLayout(rows);
}

void RuleConditionEditor::buildText(QLayout *into, const QString &title, const QString &placeholder, const QString &note)
{
    auto *group = stack(6);
    group->addWidget(sectionTitle(title));
    // Filled here only. refresh() leaves this field alone, so the cursor stays put while each
    // keystroke is stored.
    m_text = new QLineEdit(m_condition.get().text);
    m_text->setPlaceholderText(placeholder);
    m_text->setAccessibleName(title);
    // Several condition types share this builder. The captured type keeps an edit within the same
    // type, as ofText() makes a new condition rather than changing the old one.
    const Type type = m_condition.get().type;
    // The whole text as typed: trimming and case are for where it is read.
    connect(m_text, &QLineEdit::textEdited, this, [this, type](const QString &text) { write(Condition::ofText(type, text)); });
    group->addWidget(m_text);
    if (!note.isEmpty()) {
        QLabel *label = ruleSheetLabel(note, 11, QFont::Normal, true, nullptr);
        label->setWordWrap(true);
        group->addWidget(label);
    }
    static_cast<QVBoxLayout *>(into)->addLayout(group);
}

void RuleConditionEditor::buildDate(QLayout *into)
{
    auto *group = stack(10);
    m_moreOrLess = new CapsuleSegments({true, false}, editing::isMoreThan(m_condition.get()), [](const QVariant &value) {
        return value.toBool() ? tr("more than", "Rule date condition: more than N days ago")
                              : tr("less than", "Rule date condition: less than N days ago");
    });
    // Connected after the segments have their first selection, so building the editor writes
    // nothing. The present condition is read at the time of the change, not captured.
    connect(m_moreOrLess, &CapsuleSegments::selectionChanged, this,
            [this](const QVariant &value) { write(editing::withMoreThan(m_condition.get(), value.toBool())); });
    group->addWidget(m_moreOrLess, 0, Qt::AlignLeft);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    // The amount and the unit are both worked out from the condition's day count, so this field
    // and the segments beside it have to be shown from the same condition.
    m_amount = numberField(
        50, tr("Amount", "Rule date condition: the number of days, weeks or months"),
        [this] { return editing::shownAmount(editing::daysOf(m_condition.get())); },
        [this](qint64 typed) { write(editing::typedAmount(m_condition.get(), typed)); });
    amountRow->addWidget(m_amount);
    QVariantList units;
    for (const FolderRule::DateUnit unit : {FolderRule::DateUnit::days, FolderRule::DateUnit::weeks, FolderRule::DateUnit::months})
        units << int(unit);
    // The unit travels through QVariant as an int. The list of values, the selection given in
    // refresh() and the casts back must all keep to int, or the segments would not match.
    m_units = new CapsuleSegments(units, int(editing::unitFor(editing::daysOf(m_condition.get()))),
                                  [](const QVariant &value) { return FolderRule::title(FolderRule::DateUnit(value.toInt())); });
    connect(m_units, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
        write(editing::switchedUnit(m_condition.get(), FolderRule::DateUnit(value.toInt())));
    });
    amountRow->addWidget(m_units);
    amountRow->addStretch(1);
    group->addLayout(amountRow);

    group->addWidget(sectionTitle(tr("Which date", "Rule date condition: section title")));
    auto *rows = stack(2);
    for (const FolderRule::DateBasis basis : allCases<FolderRule::DateBasis>()) {
        auto *row = new RuleCheckRow(rawValue(basis), FolderRule::title(basis), false, {}, RuleCheckRow::Look::plain);
        // The basis is applied to the condition as it stands at the click, so an amount typed
        // since the editor opened is taken into account.
        connect(row, &QAbstractButton::clicked, this, [this, basis] { write(editing::withBasis(m_condition.get(), basis)); });
        row->installEventFilter(this);
        rows->addWidget(row);
        m_basisRows << row;
    }
    group->addLayout(rows);
    static_cast<QVBoxLayout *>(into)->addLayout(group);
}

void RuleConditionEditor::buildSize(QLayout *into)
{
    auto *group = stack(6);
    const QString title = tr("Larger than", "Rule condition type");
    group->addWidget(sectionTitle(title));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // refresh() does not update this field; numberField() alone puts a corrected value back after
    // an edit.
    m_megabytes = numberField(
        70, title, [this] { return m_condition.get().megabytes; },
        [this](qint64 typed) { write(editing::typedMegabytes(typed)); });
    row->addWidget(m_megabytes);
    row->addWidget(ruleSheetLabel(tr("MB", "Rule size condition unit"), 12, QFont::Normal, true, nullptr));
    row->addStretch(1);
    group->addLayout(row);
    static_cast<QVBoxLayout *>(into)->addLayout(group);
}

void RuleConditionEditor::refresh()
{
    const Condition now = m_condition.get();
    // setChecked() does not emit clicked, so setting the marks here does not lead back into
    // write(). The kind is compared only when the condition is of the kind type.
    for (RuleCheckRow *row : std::as_const(m_kindRows))
        row->setChecked(now.type == Type::kind && row->name() == rawValue(now.kind));
    for (RuleCheckRow *row : std::as_const(m_basisRows))
        row->setChecked(row->name() == rawValue(editing::basisOf(now)));
    // The controls of the other condition types are null, so each is tested before use.
    if (m_moreOrLess)
        m_moreOrLess->setSelection(editing::isMoreThan(now));
    if (m_units)
        m_units->setSelection(int(editing::unitFor(editing::daysOf(now))));
    // Skipped while the person is in the field: typing 1234 would otherwise be rewritten as 1,234
    // under the cursor in a locale that groups by commas. A value that was corrected is shown by
    // numberField() instead.
    if (m_amount && !m_amount->hasFocus())
        m_amount->setText(QLocale().toString(editing::shownAmount(editing::daysOf(now))));
}

bool RuleConditionEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested first, as the cast to QKeyEvent is valid only for a key event.
    if (event->type() != QEvent::KeyPress || !plainKey(static_cast<QKeyEvent *>(event)))
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Other keys go on to the row, so Space still presses it.
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    for (const QList<RuleCheckRow *> &rows : {m_kindRows, m_basisRows}) {
        // Gives -1 when the row is in the other list, and the search moves on to that one.
        const qsizetype at = rows.indexOf(qobject_cast<RuleCheckRow *>(watched));
        if (at < 0)
            continue;
        // The focus stops at the ends instead of wrapping. With three rows, Down on the last gives
        // 3, which is out of range, so nothing moves; the key is still consumed, or the button's
        // own arrow handling would carry the focus elsewhere.
        const qsizetype to = key == Qt::Key_Down ? at + 1 : at - 1;
        if (to >= 0 && to < rows.size())
            rows.at(to)->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

// ---- Chip -------------------------------------------------------------------------------------

RuleConditionChip::RuleConditionChip(RuleBinding<Condition> condition, QUrl folder, QList<FileItem> folderItems,
                                     bool outlined, std::function<void()> onRemove, RuleBinding<bool> isEditing,
                                     QWidget *parent)
    : RuleChipLabel({}, parent)
    , m_condition(std::move(condition))
    , m_folder(std::move(folder))
    , m_items(std::move(folderItems))
    , m_outlined(outlined)
    , m_onRemove(std::move(onRemove))
    , m_editing(std::move(isEditing))
{
    setAccessibleDescription(tr("Condition", "Rule condition chip, for screen readers"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_editing.set)
            m_editing.set(true);
        // If the host already refreshed the chip from within its setter, the popover is there by
        // now and this call only refreshes the editor. If the host left the flag false, nothing
        // opens.
        refresh();
    });
    showFace();
}

std::optional<QColor> RuleConditionChip::tint(const Condition &condition)
{
    if (condition.type != Type::hasTag)
        return std::nullopt;
    // The text of a tag condition is the tag's name; a tag without a colour falls through to no
    // tint.
    if (const std::optional<TagColor> color = ruleConditionPicking::colourOf(condition.text))
        return ThemeService::tagColor(*color);
    return std::nullopt;
}

MenuPopupWindow *RuleConditionChip::popover() const
{
    return m_popover ? m_popover->window() : nullptr;
}

void RuleConditionChip::showFace()
{
    const Condition now = m_condition.get();
    setLook({now.summary(), {}, tint(now), false, true, m_outlined});
}

void RuleConditionChip::refresh()
{
    showFace();
    // A binding without a getter counts as not editing, so the popover does not open. With flag
    // and popover in agreement, only an open editor is refreshed.
    const bool editing = m_editing.get && m_editing.get();
    if (editing && !m_popover)
        openPopover();
    else if (!editing && m_popover)
        closePopover();
    else if (m_editor)
        m_editor->refresh();
}

void RuleConditionChip::openPopover()
{
    // The editor writes through this wrapper, so the chip's summary and tint follow each edit
    // while the popover is open. The getter is the host's own.
    RuleBinding<Condition> written{m_condition.get, [this](const Condition &condition) {
                                       if (m_condition.set)
                                           m_condition.set(condition);
                                       showFace();
                                   }};
    // The popover closes first; the host then drops the condition, and with it this chip.
    const auto remove = [this] {
        closePopover();
        // Copied out of the chip and queued on the window, since the chip may be gone before the
        // call is delivered.
        if (const std::function<void()> onRemove = m_onRemove)
            QMetaObject::invokeMethod(window(), [onRemove] { onRemove(); }, Qt::QueuedConnection);
    };
    // Made before the popover, which needs both the editor as content and its first field to
    // focus.
    m_editor = new RuleConditionEditor(written, m_items, remove);
    m_popover = RulePopover::show(this, RulePopover::onSurface(m_editor, kPopoverWidth, 14), [this] { popoverClosed(); },
                                    m_editor->firstField());
    m_popover->window()->setObjectName(QStringLiteral("ruleConditionPopover"));
}

void RuleConditionChip::closePopover()
{
    // Only asks the popover to close; the pointers and the flag are cleared in popoverClosed(),
    // the callback given to it, so every way of closing ends in the same place.
    if (m_popover)
        m_popover->close();
}

void RuleConditionChip::popoverClosed()
{
    // Cleared before the flag is written: a host that calls refresh() from its setter then finds
    // neither a popover nor editing, and does not try to close again.
    m_popover = nullptr;
    m_editor = nullptr;
    // The flag is still true when the person closed the popover. When the host cleared it first,
    // the setter is not called a second time.
    if (m_editing.get && m_editing.get() && m_editing.set)
        m_editing.set(false);
    showFace();
}

} // namespace wf

namespace wf {

void RuleConditionChip::setOutlined(bool outlined)
{
    // An unchanged value redraws nothing, so a host may call this for each chip on every pass.
    if (m_outlined == outlined)
        return;
    m_outlined = outlined;
    showFace();
}

} // namespace wf
