/*
 * Builds the popup that filters mail attachments by account and by person. What it shows comes
 * from lists(), computed from the state's items, its filter and the search text. Picks are written
 * to the browser state, whose signals lead back to rebuild(); the popover does not update its own
 * marks directly. The header is remade only when what it shows has changed, while the list is
 * remade each time, also on typing. Rows report the pointer to the popover, which holds the one
 * hovered id they are painted by. Widgets are replaced with deleteLater(), because a rebuild can
 * start inside a signal of the very widget it replaces.
 */
#include "window/widgets/MailPeoplePopover.h"

#include "browser/BrowserState.h"
#include "platform/SymbolNames.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QLocale>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr int kHeaderHeight = 30;
constexpr int kSearchHeight = 28;
// The height functions in MailPeople are given only counts and cannot see these constants, so a
// change to the row, header, search or padding sizes has to be matched there, or the popup's
// height no longer fits its contents.
constexpr int kRowHeight = 28;
constexpr int kRowSpacing = 1;
constexpr qreal kRowFont = 12.5;
constexpr double kFaintFill = 0.06;

QLabel *secondaryLabel(const QString &text, qreal pixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(pixels));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}

QString allAccounts()
{
    //: Mail Attachments popover: the choice of every account
    return MailPeoplePopover::tr("All Accounts");
}

/// One row of the list: a checkmark while picked, the name, the count in monospaced digits;
/// white on an accent fill while it looks hovered.
class PersonRow : public QAbstractButton
{
public:
    // Made without a parent, which rebuildList() supplies. An empty `id` stands for everyone.
    PersonRow(MailPeoplePopover *popover, QString id, QString name, int count, bool checked)
        : QAbstractButton(nullptr)
        , m_popover(popover)
        , m_id(std::move(id))
        , m_count(count)
        , m_checked(checked)
    {
        setText(name);
        setObjectName(QStringLiteral("mailPeople.row"));
        setAccessibleName(name);
        setFixedHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The click ends in closing the popover, and the filter change before that may already
            // have replaced this row. Both are destroyed later, from the event loop, so the
            // handler can finish.
            if (m_popover)
                m_popover->pickPerson(m_id);
        });
    }
    const QString &id() const { return m_id; }
    int count() const { return m_count; }
    bool isPicked() const { return m_checked; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The row does not light itself. Enter and leave change the popover's hovered id, and
        // paintEvent() compares that id with its own.
        if (m_popover)
            m_popover->rowEntered(m_id);
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        if (m_popover)
            m_popover->rowLeft(m_id);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lit = m_popover && MailPeople::rowHovered(m_popover->hoveredID(), m_id);
        if (lit) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(fill, ControlColors::accent());
        }
        const QColor text = lit ? QColor(Qt::white) : ControlColors::primary();
        // Columns from the left: 8 px margin, 12 px for the checkmark, 8 px gap, so names start at
        // 28. The checkmark's column is kept in unpicked rows too, so the names line up.
        int x = 8;
        if (m_checked)
            painter.drawPixmap(x + 1, (height() - 10) / 2, symbolPixmap(QStringLiteral("checkmark"), 10, text, devicePixelRatioF()));
        x += 12 + 8;
        const QFont font = controlFont(kRowFont);
        // The desktop's UI fonts draw digits of one width already; Qt 6.4 cannot ask for it.
        const QFont &digits = font;
        // Written the user's way: 1234 becomes "1,234" in an American English locale.
        const QString count = QLocale().toString(m_count);
        const int countWidth = QFontMetrics(digits).horizontalAdvance(count);
        const int right = width() - 8;
        painter.setFont(font);
        painter.setPen(text);
        // The name gets what the count leaves. In a row 276 wide with a count 20 wide, `right` is
        // 268 and the name has 268 - 20 - 8 - 28 = 212 px. The lower bound of 0 keeps a very
        // narrow row from giving a negative width.
        const QRect nameRect(x, 0, std::max(0, right - countWidth - 8 - x), height());
        painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(this->text(), Qt::ElideRight, nameRect.width()));
        painter.setFont(digits);
        painter.setPen(lit ? ControlColors::withOpacity(Qt::white, 0.85) : ControlColors::secondary());
        painter.drawText(QRect(right - countWidth, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight, count);
    }

private:
    QPointer<MailPeoplePopover> m_popover;
    QString m_id;
    int m_count;
    bool m_checked;
};

constexpr int kSearchGlyph = 11;

/// The search field's backing: a rounded rectangle (radius 8) of the text colour at 6 % with
/// the magnifying glass at its leading end.
class FaintBacking : public QWidget
{
public:
    FaintBacking(std::optional<qreal> radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
    }
    static constexpr int kGlyphLeft = 9;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        // No radius means a capsule: half the height, so 14 for a field 28 high.
        const qreal radius = m_radius.value_or(area.height() / 2);
        QPainterPath path;
        path.addRoundedRect(area, radius, radius);
        painter.fillPath(path, ControlColors::withOpacity(ControlColors::primary(), kFaintFill));
        painter.drawPixmap(kGlyphLeft, (height() - kSearchGlyph) / 2,
                           symbolPixmap(QStringLiteral("magnifyingglass"), kSearchGlyph, ControlColors::secondary(), devicePixelRatioF()));
    }

private:
    std::optional<qreal> m_radius;
};

/// The account pull-down's face: "at", the picked account, a spacer and
/// "chevron.up.chevron.down", 12.5 px medium, padded 10, on a capsule of the text colour at 6 %.
class AccountPullDown : public QAbstractButton
{
public:
    AccountPullDown(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setObjectName(QStringLiteral("mailPeople.accountPullDown"));
        setAccessibleName(text);
        setFixedHeight(kHeaderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, ControlColors::withOpacity(ControlColors::primary(), kFaintFill));
        const QColor secondary = ControlColors::secondary();
        const qreal ratio = devicePixelRatioF();
        // Both branches draw in the same 12 px column at x = 10, so the account's text starts at
        // 10 + 12 + 6 = 28 either way.
        if (!platform::SymbolNames::themeIconName(QStringLiteral("at")).isEmpty()) {
            painter.drawPixmap(10, (height() - 12) / 2, symbolPixmap(QStringLiteral("at"), 12, secondary, ratio));
        } else {
            // No icon theme draws the sign; the font does.
            painter.setFont(controlFont(12, QFont::DemiBold));
            painter.setPen(secondary);
            painter.drawText(QRect(10, 0, 12, height()), Qt::AlignCenter, QStringLiteral("@"));
        }
        const int chevron = 9;
        painter.drawPixmap(width() - 10 - chevron, (height() - chevron) / 2,
                           symbolPixmap(QStringLiteral("chevron.up.chevron.down"), chevron, secondary, ratio));
        const QFont font = controlFont(kRowFont, QFont::Medium);
        painter.setFont(font);
        painter.setPen(ControlColors::primary());
        // Ends 4 px before the chevron: at a width of 200 the text has 200 - 10 - 9 - 4 - 28 = 149
        // px, and a longer one is elided.
        const QRect textRect(10 + 12 + 6, 0, std::max(0, width() - 10 - chevron - 4 - (10 + 12 + 6)), height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
    // The width is only a wish, as the horizontal policy lets the layout stretch the button; the
    // height is fixed.
    QSize sizeHint() const override { return {200, kHeaderHeight}; }
};

} // namespace

MailPeoplePopover::MailPeoplePopover(BrowserState *state, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("mailPeople"));
    // Each popover serves one opening. Whoever keeps a pointer to it needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The press outside that closes the popover is not handed on: a press on the chip closes
    // it rather than opening it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::NoFrame);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(kSpacing);
    m_column->setAlignment(Qt::AlignTop);

    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_header);

    auto *search = new FaintBacking(8.0, this);
    search->setFixedHeight(kSearchHeight);
    auto *searchRow = new QHBoxLayout(search);
    // Leaves room for the glass that the backing paints: text begins at 9 + 11 + 6 = 26.
    searchRow->setContentsMargins(FaintBacking::kGlyphLeft + kSearchGlyph + 6, 0, 9, 0);
    m_search = new QLineEdit(search);
    m_search->setObjectName(QStringLiteral("mailPeople.search"));
    m_search->setFrame(false);
    m_search->setFont(controlFont(kRowFont));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    //: Mail Attachments popover: placeholder of the field that searches the senders
    m_search->setPlaceholderText(tr("Search people"));
    // Typing renews only the list. The search field itself is never rebuilt, so it keeps its focus
    // and cursor.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    searchRow->addWidget(m_search, 1, Qt::AlignVCenter);
    m_column->addWidget(search);

    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    // Rows elide long names to their width, so there is nothing to scroll to sideways.
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroller);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(kRowSpacing);
    m_listLayout->setAlignment(Qt::AlignTop);
    m_scroller->setWidget(m_list);
    m_column->addWidget(m_scroller);

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.5);
    m_column->addWidget(divider);
    m_footer = secondaryLabel(QString(), 11, this);
    m_footer->setObjectName(QStringLiteral("mailPeople.footer"));
    m_footer->setContentsMargins(8, 0, 0, 0);
    m_column->addWidget(m_footer);

    if (m_state) {
        // This is also how the popover's own account picks come back: pickAccount() sets the
        // filter, and the signal moves the checkmarks and the header.
        connect(m_state, &BrowserState::mailFilterChanged, this, &MailPeoplePopover::rebuild);
        connect(m_state, &BrowserState::itemsRevisionChanged, this, &MailPeoplePopover::rebuild);
    }
    followTheme(this);
    // Has to come last: it reads the search field and fills the header, list and footer made
    // above.
    rebuild();
}

const MailPeople::Lists &MailPeoplePopover::lists()
{
    // Static, so the reference below has a list to bind to when there is no state; the revision is
    // then -1.
    static const QList<FileItem> none;
    const QList<FileItem> &items = m_state ? m_state->items() : none;
    // All inputs of the lists go in with each call. Callers therefore ask again after a change
    // instead of keeping an earlier result.
    return m_cache.get(items, m_state ? m_state->itemsRevision() : -1, m_state ? m_state->mailFilter() : MailAttachmentFilter{},
                       m_search->text());
}

MailPeople::HeaderForm MailPeoplePopover::headerForm()
{
    return MailPeople::headerForm(lists().accounts);
}

QString MailPeoplePopover::query() const
{
    return m_search->text();
}

void MailPeoplePopover::setQuery(const QString &query)
{
    m_search->setText(query);
}

QSize MailPeoplePopover::sizeHint() const
{
    // lists() is not const because it works through the cache. The cast lets this const method use
    // it; nothing the popover shows is changed.
    auto *self = const_cast<MailPeoplePopover *>(this);
    const MailPeople::Lists &now = self->lists();
    // Whether the query is empty matters because the row for everyone exists only then. Rounding
    // up keeps a fractional height from cutting the last pixel: 301.2 becomes 302.
    const int height = qCeil(MailPeople::contentHeight(int(now.shown.size()), query().isEmpty(), int(now.accounts.size())));
    return {MailPeople::kPopoverWidth, height};
}

void MailPeoplePopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A theme with colours of its own supplies the floating style; without one the system material
    // is used.
    painter.fillRect(rect(), ThemeService::shared().colors() ? ThemeService::floatingStyle()
                                                              : SurfaceBackground::systemMaterial(SurfaceBackground::Kind::floating));
    painter.setPen(ControlColors::withOpacity(ControlColors::primary(), 0.12));
    // The half pixel puts the 1 px outline on pixel centres, so it is sharp and the right and
    // bottom edges stay inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void MailPeoplePopover::rowEntered(const QString &id)
{
    m_hoveredID = id;
    // Two rows may change at once, the one that loses the highlight and the one that gains it, so
    // the whole list is repainted.
    for (QWidget *row : std::as_const(m_rows))
        row->update();
}

void MailPeoplePopover::rowLeft(const QString &id)
{
    // Takes both the current id and the one being left, so that leaving a row can be told apart
    // from leaving the row that is highlighted now.
    m_hoveredID = MailPeople::hoverAfterLeaving(m_hoveredID, id);
    for (QWidget *row : std::as_const(m_rows))
        row->update();
}

void MailPeoplePopover::pickPerson(const QString &id)
{
    if (m_state) {
        // Works on a copy of the current filter and changes only the sender, so the picked account
        // stays. The empty id of the row for everyone becomes "no sender".
        MailAttachmentFilter filter = m_state->mailFilter();
        filter.senderAddress = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        m_state->setMailFilter(filter);
    }
    close();
}

void MailPeoplePopover::pickAccount(const std::optional<QString> &id)
{
    if (!m_state)
        return;
    MailAttachmentFilter filter = m_state->mailFilter();
    // Only the account changes; a picked sender stays in the filter. Unlike pickPerson() this
    // leaves the popover open, so a person can be picked next.
    filter.accountID = id;
    m_state->setMailFilter(filter);
}

void MailPeoplePopover::rebuild()
{
    rebuildHeader();
    rebuildList();
}

void MailPeoplePopover::rebuildHeader()
{
    const QList<MailPeople::Account> accounts = lists().accounts;
    const MailPeople::HeaderForm form = MailPeople::headerForm(accounts);
    const std::optional<QString> picked = m_state ? m_state->mailFilter().accountID : std::nullopt;
    // A list of everything the header shows: its form, the picked id, then four strings for each
    // account. If it equals the last one, the present widgets stay. A control character marks
    // "nothing picked", which keeps that apart from an empty id.
    QStringList madeFor{QString::number(int(form)), picked.value_or(QStringLiteral("\x1f"))};
    for (const MailPeople::Account &account : accounts)
        madeFor << account.id << account.label << account.name << account.email.value_or(QString());
    // Done before the early return, so the visibility is right even when nothing is remade.
    m_header->setVisible(form != MailPeople::HeaderForm::none);
    if (madeFor == m_headerFor)
        return;
    m_headerFor = madeFor;
    QLayout *layout = m_header->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so each is disposed of
        // separately. The widget may be the segments whose selectionChanged led here, so it must
        // outlive this call.
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // The old menu is a child of the old pull-down and goes with it. Both pointers are cleared so
    // that only the form built below sets one.
    m_segments = nullptr;
    m_accountMenu = nullptr;
    if (form == MailPeople::HeaderForm::segments) {
        // The empty string is the option for all accounts. The handler below turns it back into
        // "no account" before it reaches the filter.
        QVariantList options{QString()};
        for (const MailPeople::Account &account : accounts)
            options << account.id;
        // Holds its own copy of the accounts, so it does not depend on this method's locals. An id
        // that matches no account is shown as it is.
        const auto label = [accounts](const QVariant &value) {
            const QString id = value.toString();
            if (id.isEmpty())
                return allAccounts();
            for (const MailPeople::Account &account : accounts) {
                if (account.id == id)
                    return account.label;
            }
            return id;
        };
        m_segments = new CapsuleSegments(options, picked.value_or(QString()), label, {}, true, true, m_header);
        m_segments->setObjectName(QStringLiteral("mailPeople.accounts"));
        connect(m_segments, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
            const QString id = value.toString();
            pickAccount(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        layout->addWidget(m_segments);
    } else if (form == MailPeople::HeaderForm::pullDown) {
        // This text stays when no account is picked, or when the picked id is not among the
        // accounts.
        QString faceText = allAccounts();
        for (const MailPeople::Account &account : accounts) {
            if (account.id == picked)
                faceText = account.email ? account.name + QStringLiteral(" \u00b7 ") + *account.email : account.name;
        }
        auto *pullDown = new AccountPullDown(faceText, m_header);
        m_accountMenu = new QMenu(pullDown);
        m_accountMenu->setObjectName(QStringLiteral("mailPeople.accountMenu"));
        connect(m_accountMenu->addAction(allAccounts()), &QAction::triggered, this, [this] { pickAccount(std::nullopt); });
        for (const MailPeople::Account &account : accounts) {
            // A menu item has one line: the e-mail follows the name.
            const QString title = account.email && *account.email != account.name
                ? account.name + QStringLiteral(" \u2014 ") + *account.email
                : account.name;
            // Each action needs its own copy: `account` refers into a list that is gone when the
            // menu is used.
            const QString id = account.id;
            connect(m_accountMenu->addAction(title), &QAction::triggered, this, [this, id] { pickAccount(id); });
        }
        QMenu *menu = m_accountMenu;
        // With the menu as context the connection ends when the menu is destroyed. popup() returns
        // at once, and its point is the button's lower left corner, (0, 30) at the fixed height.
        connect(pullDown, &QAbstractButton::clicked, menu, [pullDown, menu] { menu->popup(pullDown->mapToGlobal(QPoint(0, pullDown->height()))); });
        layout->addWidget(pullDown);
    }
}

void MailPeoplePopover::rebuildList()
{
    const MailPeople::Lists &now = lists();
    const bool queryEmpty = query().isEmpty();
    const std::optional<QString> sender = m_state ? m_state->mailFilter().senderAddress : std::nullopt;
    // This may run inside a row's own click, by way of pickPerson() and the filter's signal.
    // Deleting the row at once would destroy it, and the id it passed by reference, while they are
    // in use.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    if (m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    // Only the layout items are left to delete; their widgets were dealt with above.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    const auto add = [this](const QString &id, const QString &name, int count, bool checked) {
        auto *row = new PersonRow(this, id, name, count, checked);
        row->setParent(m_list);
        m_listLayout->addWidget(row);
        // A child added to a parent that is already visible stays hidden until it is shown, and
        // most rebuilds happen while the popover is open.
        row->show();
        m_rows << row;
    };
    // A search looks for particular people, so the row for everyone is left out of it. Otherwise
    // it is picked when the filter has no sender, and it carries the total.
    if (queryEmpty) {
        //: Mail Attachments popover: the row of every sender
        add(QString(), tr("Everyone"), now.total, !sender);
    }
    for (const MailPeople::Person &person : now.shown)
        add(person.id, person.name, person.count, sender && sender->toLower() == person.id);
    // This can also happen without a search, when there are no people at all; the label then
    // stands below the row for everyone.
    if (now.shown.isEmpty()) {
        //: Mail Attachments popover: the search matches no sender
        m_empty = secondaryLabel(tr("No one matches"), 12, m_list);
        m_empty->setObjectName(QStringLiteral("mailPeople.empty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setContentsMargins(0, 12, 0, 12);
        m_listLayout->addWidget(m_empty);
        m_empty->show();
    }
    m_scroller->setFixedHeight(qCeil(MailPeople::listHeight(int(now.shown.size()), queryEmpty)));
    //: Mail Attachments popover: how many senders the account selection has
    m_footer->setText(tr("%n people", "", int(now.people.size())));
    // Comes after the list is done, so the popup grows or shrinks with the number of rows as the
    // user types.
    setFixedSize(sizeHint());
}

} // namespace wf
