/*
 * Draws the search menu and turns presses into calls on its model. rebuild() asks the model for
 * the rows of its current page, makes new widgets only when the page, the headings or the row ids
 * differ from what is built, and then hands each row to its view through setRow(). A row view
 * keeps a copy of its row and paints from that; a click sends the row's action, or a dot's tag
 * action, to the model together with the pane's state. Widgets replaced by rebuild() are deleted
 * later, since such a click may still be running in one of them.
 */
#include "search/widgets/SearchMenuView.h"

#include "browser/BrowserState.h"
#include "search/widgets/TagDotButton.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// placeDots() and paintEvent() both measure with these, so the dot buttons and the painted text of
// a row keep clear of each other.
constexpr int kSide = 10;
constexpr int kMark = 18;
constexpr int kSpacing = 10;
constexpr int kDot = 13;
constexpr int kDotGap = 5;
constexpr qreal kRadius = 7;

/// A group's heading: a label on the root page, a way back to it on a sub-page.
class SearchMenuHeading : public QAbstractButton
{
public:
    SearchMenuHeading(const QString &text, bool first, bool back, QWidget *parent)
        : QAbstractButton(parent)
        , m_first(first)
        , m_back(back)
    {
        setText(text);
        setAccessibleName(text);
        setFocusPolicy(Qt::NoFocus);
        // A disabled button emits no clicks, so a heading on the root page is a mere label.
        setEnabled(back);
        setObjectName(QStringLiteral("searchMenuHeading"));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(controlFont(11, QFont::DemiBold));
        // The 2 or 8 px above and the 3 px below are used again in paintEvent(); change them in
        // both places.
        return {SearchMenuView::contentWidth, (m_first ? 2 : 8) + metrics.height() + 3};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = ControlColors::secondary();
        const int top = m_first ? 2 : 8;
        const QRect line(kSide, top, width() - 2 * kSide, height() - top - 3);
        int x = line.left();
        if (m_back) {
            const int chevron = 9;
            painter.drawPixmap(QPointF(x, line.center().y() - chevron / 2.0),
                               symbolPixmap(QStringLiteral("chevron.left"), chevron, ink, devicePixelRatioF()));
            x += chevron + 4;
        }
        painter.setFont(controlFont(11, QFont::DemiBold));
        painter.setPen(ink);
        const QRect label(x, line.top(), line.right() - x, line.height());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    bool m_first;
    bool m_back;
};

} // namespace

// ---- a row ----------------------------------------------------------------------------------

SearchMenuRowView::SearchMenuRowView(SearchMenuModel *menu, BrowserState *state, QWidget *parent)
    : QAbstractButton(parent)
    , m_menu(menu)
    , m_state(state)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(rowHeight);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copies: performing may rebuild the menu and let this row go.
        const SearchMenuModel::Action action = m_row.action;
        QPointer<BrowserState> state = m_state;
        if (m_menu && state)
            m_menu->perform(action, *state);
    });
}

void SearchMenuRowView::setRow(const SearchMenuModel::Row &row, bool highlighted)
{
    // Compared before m_row is overwritten, as the old value is needed to see whether the dots
    // come or go.
    const bool dotsChanged = row.showsTagDots != m_row.showsTagDots;
    m_row = row;
    m_highlighted = highlighted;
    setObjectName(QStringLiteral("searchMenuRow:") + row.id);
    setAccessibleName(row.detail.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.detail);
    // Qt ignores setChecked() on a button that is not checkable, so this comes first. A row that
    // is off is not checkable, so a click cannot check it by itself; only the model's answer does.
    setCheckable(row.isOn);
    setChecked(row.isOn);
    // Dots are kept as long as the row goes on showing them. Picking a tag can lead back here
    // through the model, and the dot whose click is running must not be deleted then.
    if (dotsChanged || (row.showsTagDots && m_dots.isEmpty())) {
        qDeleteAll(m_dots);
        m_dots.clear();
        if (row.showsTagDots) {
            for (const TagColor color : allCases<TagColor>()) {
                auto *dot = new TagDotButton(color, kDot, this);
                connect(dot, &QAbstractButton::clicked, this, [this, color] {
                    SearchMenuModel::Action action;
                    action.type = SearchMenuModel::Action::Type::tag;
                    action.tag = color;
                    QPointer<BrowserState> state = m_state;
                    if (m_menu && state)
                        m_menu->perform(action, *state);
                });
                dot->show();
                m_dots.append(dot);
            }
        }
    }
    // The selection is read from the pane's options each time, not from the row, so kept dots are
    // brought up to date too.
    if (m_state) {
        for (TagDotButton *dot : std::as_const(m_dots))
            dot->setSelected(m_state->searchOptions().tags.contains(SearchMenuModel::tagName(dot->tag())));
    }
    placeDots();
    update();
}

QSize SearchMenuRowView::sizeHint() const
{
    return {SearchMenuView::contentWidth, rowHeight};
}

void SearchMenuRowView::placeDots()
{
    if (m_dots.isEmpty())
        return;
    const QFontMetrics detail(controlFont(11.5));
    int right = width() - kSide;
    if (!m_row.detail.isEmpty())
        right -= detail.horizontalAdvance(m_row.detail) + kSpacing;
    // Counts back from the right edge: seven dots take 7 * 13 + 6 * 5 = 121 px, so in a 360 px row
    // without detail the first one starts at 350 - 121 = 229.
    int x = right - int(m_dots.size()) * kDot - int(m_dots.size() - 1) * kDotGap;
    for (TagDotButton *dot : std::as_const(m_dots)) {
        dot->move(x, (rowHeight - kDot) / 2);
        x += kDot + kDotGap;
    }
}

void SearchMenuRowView::paintEvent(QPaintEvent *)
{
    // The width may have changed since setRow(), and the title's right end below is taken from the
    // first dot's position, so the dots are placed again first.
    placeDots();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = isLit();
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::selection());
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    const QColor onAccent = ControlColors::onAccent();
    // The leading mark: the row's symbol, or a circle in its tag's colour.
    const QRectF mark(kSide, 0, kMark, rowHeight);
    if (m_row.tag) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::tagColor(*m_row.tag));
        painter.drawEllipse(QRectF(mark.center().x() - 5.5, mark.center().y() - 5.5, 11, 11));
    } else if (!m_row.symbol.isEmpty()) {
        const int pixels = 13;
        painter.drawPixmap(QPointF(mark.center().x() - pixels / 2.0, mark.center().y() - pixels / 2.0),
                           symbolPixmap(m_row.symbol, pixels, lit ? onAccent : ControlColors::secondary(), devicePixelRatioF()));
    }

    // The right end of the free space; it moves left as the detail, then the dots or the check
    // mark, take their part.
    int right = width() - kSide;
    if (!m_row.detail.isEmpty()) {
        painter.setFont(controlFont(11.5));
        const int advance = painter.fontMetrics().horizontalAdvance(m_row.detail);
        painter.setPen(lit ? ControlColors::withOpacity(onAccent, 0.85) : ControlColors::secondary());
        painter.drawText(QRect(right - advance, 0, advance, rowHeight), Qt::AlignVCenter | Qt::AlignRight, m_row.detail);
        right -= advance + kSpacing;
    }
    if (!m_dots.isEmpty()) {
        right = m_dots.first()->x() - kSpacing;
    } else if (m_row.isOn) {
        const int check = 10;
        painter.drawPixmap(QPointF(right - check, (rowHeight - check) / 2.0),
                           symbolPixmap(QStringLiteral("checkmark"), check, lit ? onAccent : ControlColors::accent(), devicePixelRatioF()));
        right -= check + kSpacing;
    }
    const int left = kSide + kMark + kSpacing;
    painter.setFont(controlFont(13));
    painter.setPen(lit ? onAccent : ControlColors::primary());
    // Leaves 8 px between the title and what follows it. With a detail 40 px wide in a 360 px row,
    // right is 300 and left is 38, so the title gets 264 px and ends at 302, while the detail
    // starts at 310.
    const int available = std::max(0, right - 8 + kSpacing - left);
    painter.drawText(QRect(left, 0, available, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_row.title, Qt::ElideRight, available));
}

void SearchMenuRowView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SearchMenuRowView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- the panel ------------------------------------------------------------------------------

SearchMenuView::SearchMenuView(SearchMenuModel *menu, BrowserState *state, QWidget *parent)
    : MenuSurface(12, parent)
    , m_menu(menu)
    , m_state(state)
{
    setObjectName(QStringLiteral("searchMenu"));
    setFocusPolicy(Qt::NoFocus);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(1);
    // Ties the panel's size to its layout's size hint, so it shrinks as well as grows when the
    // rows change.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    followTheme(this);
}

SearchMenuRowView *SearchMenuView::rowView(const QString &id) const
{
    for (SearchMenuRowView *view : m_rowViews) {
        if (view->row().id == id)
            return view;
    }
    return nullptr;
}

void SearchMenuView::rebuild()
{
    if (!m_menu || !m_state)
        return;
    const QList<SearchMenuModel::Row> rows = m_menu->rows(*m_state);
    const bool back = m_menu->page() != SearchMenuModel::Page::root;
    // The page comes first because the same rows need different headings on the root page and on a
    // sub-page.
    QStringList shape{back ? QStringLiteral("sub") : QStringLiteral("root")};
    // The separator character keeps a section "ab" with id "c" apart from a section "a" with id
    // "bc".
    for (const SearchMenuModel::Row &row : rows)
        shape << row.section + u'\x01' + row.id;
    if (shape != m_shape) {
        // Gone at the next turn: the row that was pressed may be on the stack.
        for (QWidget *old : std::as_const(m_rowViews)) {
            old->hide();
            old->deleteLater();
        }
        for (QWidget *old : std::as_const(m_headings)) {
            old->hide();
            old->deleteLater();
        }
        // Deletes the layout items only; their widgets are already waiting for deletion.
        while (m_layout->count() > 0)
            delete m_layout->takeAt(0);
        m_rowViews.clear();
        m_headings.clear();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rows[i].section.isEmpty()) {
                auto *heading = new SearchMenuHeading(rows[i].section, i == 0, back, this);
                connect(heading, &QAbstractButton::clicked, this, [this] {
                    if (m_menu)
                        m_menu->popToRoot();
                });
                m_layout->addWidget(heading);
                heading->show();
                m_headings.append(heading);
            }
            auto *view = new SearchMenuRowView(m_menu, m_state, this);
            view->setFixedWidth(contentWidth);
            m_layout->addWidget(view);
            view->show();
            m_rowViews.append(view);
        }
        m_shape = shape;
    }
    // Equal shapes mean equally many rows, so every index has its view here whether or not the
    // widgets were just made.
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_rowViews[i]->setRow(rows[i], rows[i].id == m_menu->highlight());
    // Brings the layout up to date before the size is taken, as the caller places the panel by its
    // size right after.
    m_layout->activate();
    adjustSize();
}

} // namespace wf
