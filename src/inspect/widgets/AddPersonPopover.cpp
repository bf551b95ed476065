/*
 * Runs the Add person popup from opening to pick. open() resets the state, shows the popup at once
 * and reads the names on the pool; the reply stores them and calls refill(), which also runs on
 * each change of the search text. refill() rebuilds the rows from offeredNames(), and a click on a
 * row hides the popup before picked() goes out. Focus stays in the search field, whose key presses
 * pass through eventFilter() to the list's keyboard.
 */
#include "inspect/widgets/AddPersonPopover.h"

#include "inspect/LocalAccounts.h"
#include "inspect/widgets/UserRowButton.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "ui/widgets/MenuKeyboard.h"
#include "ui/widgets/PopupPlacing.h"
#include "ui/widgets/ClearButton.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

// One source shared by all popovers; while it is empty, open() reads the real accounts.
std::function<QStringList()> &peopleSource()
{
    static std::function<QStringList()> source;
    return source;
}

} // namespace

AddPersonPopover::AddPersonPopover(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_search(new QLineEdit(this))
    , m_rows(new QVBoxLayout)
    , m_empty(new QLabel(tr("No users found"), this))
{
    setObjectName(QStringLiteral("addPersonPopover"));
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(220, 230);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    m_search->setPlaceholderText(tr("Search users"));
    m_search->setAccessibleName(m_search->placeholderText());
    enableNamedClearButton(m_search);
    column->addWidget(m_search);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("addPersonList"));
    //: The list of people Add person offers, as assistive tools read it
    list->setAccessibleName(tr("People"));
    m_keyboard = std::make_unique<MenuKeyboard>(list, MenuKeyboard::Role::list);
    m_rows->setParent(nullptr);
    list->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item for good: refill() removes rows while more than one item is
    // left and inserts new ones before it.
    m_rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    connect(m_search, &QLineEdit::textChanged, this, &AddPersonPopover::refill);
    m_search->installEventFilter(this);
    //: The Add person popup as assistive tools read it
    setAccessibleName(tr("Add Person"));
}

// Defined here, where MenuKeyboard is a complete type, as the unique_ptr needs to delete it; the
// header only declares the class.
AddPersonPopover::~AddPersonPopover() = default;

bool AddPersonPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // A guarded copy, taken before hiding, turns null if the anchor is destroyed meanwhile,
        // and the focus is then left alone.
        const QPointer<QWidget> anchor = m_anchor;
        hide();
        if (anchor && anchor->isVisible())
            anchor->setFocus(Qt::PopupFocusReason);
        return true;
    }
    // Typing filters the people; the arrows and Return act on them.
    return m_keyboard->handleKey(key, MenuKeyboard::Keys::besideTextField);
}

void AddPersonPopover::hideEvent(QHideEvent *event)
{
    // Announcing here covers every way of closing: Escape, a pick or a click outside.
    QFrame::hideEvent(event);
    m_keyboard->announceHidden();
}

void AddPersonPopover::setPeopleSourceForTesting(std::function<QStringList()> source)
{
    peopleSource() = std::move(source);
}

QStringList AddPersonPopover::matching(const QStringList &people, const QStringList &excluded, const QString &query)
{
    // With the query " ADM " the needle is "adm", which finds "admin" and "sysadmin". Exclusion
    // compares exactly, so an excluded "Admin" does not remove "admin".
    const QString needle = query.trimmed().toCaseFolded();
    QStringList names;
    for (const QString &name : people) {
        if (!excluded.contains(name) && name.toCaseFolded().contains(needle))
            names.append(name);
    }
    return names;
}

void AddPersonPopover::open(QWidget *anchor, const QStringList &excluded)
{
    m_anchor = anchor;
    m_excluded = excluded;
    m_people.clear();
    m_loading = true;
    m_search->clear();
    // Clearing an already empty field sends no textChanged, so the rows of the last opening must
    // be removed by this call.
    refill();
    if (anchor) {
        adjustSize();
        placePopupUnder(this, anchor, 4, PopupAlignment::leading);
    }
    show();
    m_search->setFocus(Qt::PopupFocusReason);
    m_keyboard->announceShown();
    // The passwd database may be a network directory: read it on the pool.
    const int generation = ++m_generation;
    // Copied on the GUI thread, so that the pool's task never touches the shared static.
    std::function<QStringList()> source = peopleSource();
    QPointer<AddPersonPopover> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [source] { return source ? source() : localAccountNames(); }),
        this, [self, generation](const QStringList &people) {
            // Drops the reply of an earlier opening: if the popup is opened twice, reply 1 finds
            // m_generation at 2 and changes nothing. Hiding does not raise the number, so a reply
            // that arrives after closing is still stored.
            if (!self || generation != self->m_generation)
                return;
            self->m_people = people;
            self->m_loading = false;
            self->refill();
            Q_EMIT self->loaded();
        });
}

QStringList AddPersonPopover::offeredNames() const
{
    return m_loading ? QStringList() : matching(m_people, m_excluded, m_search->text());
}

void AddPersonPopover::refill()
{
    while (m_rows->count() > 1) {
        // takeAt() hands over the item, and deleting a layout item does not delete its widget, so
        // both are deleted.
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QStringList names = offeredNames();
    for (const QString &name : names) {
        auto *row = new UserRowButton(name);
        connect(row, &QToolButton::clicked, this, [this, name] {
            hide();
            Q_EMIT picked(name);
        });
        // Inserting just before the stretch keeps the rows in the order of the names, and gives
        // the row its parent.
        m_rows->insertWidget(m_rows->count() - 1, row);
        // Shown now, not at the layout's next turn: the next key walks the rows that are there.
        if (isVisible())
            row->show();
    }
    m_empty->setVisible(names.isEmpty());
}

} // namespace wf
