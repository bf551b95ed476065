/*
 * Builds a searchable list of open tabs: a text field on top, painted rows or an empty message in
 * the middle, and a footer with key hints and a count. Rows come from the registry, pass through
 * the query filter in listedRows() and are pushed into the list, the footer and the empty page by
 * refresh(). The selection is one index held by the view and mirrored in the list for painting.
 * Typed text enters through setQuery(), navigation keys through the event filter and clicks
 * through the list's callback; keys and clicks both end in activateSelection(), which activates
 * the tab and asks for dismissal.
 */
#include "window/widgets/SwitcherView.h"

#include "browser/widgets/PaneStateStyle.h"
#include "sidebar/FolderTint.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/SwitcherRows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

constexpr int kRowHeight = 56; // 9 + the 38 px tile + 9
// Row height plus spacing gives a pitch of 58 px, which painting, hit testing and the scroll range
// all share. Row 3, for example, starts at 8 + 3 × 58 = 182 in content coordinates.
constexpr int kRowSpacing = 2;
constexpr int kListPadding = 8;
constexpr int kRowPadding = 12;
constexpr int kTile = 38;
// Equals the radius SwitcherPanel gives its own shape; if the two differed, the footer's fill
// would not follow the panel's bottom corners.
constexpr qreal kPanelRadius = 16;

using paneState::secondaryText;
using paneState::tertiaryText;

QFont trackedFont(qreal pixels, QFont::Weight weight, qreal tracking)
{
    QFont font = controlFont(pixels, weight);
    // Absolute spacing adds a fixed number of pixels after each letter, so the widths measured
    // with this font already include the tracking.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

/// One row: the tinted folder tile, the name over the path, and the window and active-tab
/// marks at the trailing edge.
void paintRow(QPainter &painter, const QRectF &frame, const TabBeacon &beacon, bool selected, qreal ratio)
{
    const SwitcherRows::Labels labels = SwitcherRows::labels(beacon);
    // The painter is shared by the whole row loop, so the pen, brush, font and render hint set
    // here are undone before the next row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        const QColor accent = ControlColors::accent();
        painter.setBrush(ControlColors::withOpacity(accent, 0.16));
        painter.setPen(QPen(ControlColors::withOpacity(accent, 0.32), 0.5));
        // Insetting by half of the 0.5 px pen keeps the outline wholly inside the row's frame.
        painter.drawRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    }

    // Centred vertically, the tile keeps 9 px above and below. For a row whose frame starts at x =
    // 8 it spans 20 to 58, so the text column begins at 70.
    const QRectF tile(frame.left() + kRowPadding, frame.center().y() - kTile / 2.0, kTile, kTile);
    const QColor tint = folderTint(labels.title);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, ControlColors::withOpacity(tint, 0.75));
    gradient.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, 10, 10);
    const QPixmap folder = symbolPixmap(QStringLiteral("folder.fill"), 16, Qt::white, ratio);
    painter.drawPixmap(QPointF(tile.center().x() - 8, tile.center().y() - 8), folder);

    // The trailing column first: the text column takes what it leaves.
    const QFont windowFont = controlFont(10, QFont::Medium);
    const QFont activeFont = trackedFont(9, QFont::Bold, 0.5);
    // With the dot the line grows by 11 px, a 5 px gap and a 6 px circle. The text is drawn from
    // the left of this width and the dot against its right end, so the two never overlap.
    const qreal windowWidth = QFontMetricsF(windowFont).horizontalAdvance(labels.window) + (labels.keyDot ? 5 + 6 : 0);
    const qreal activeWidth = labels.activeTab.isEmpty() ? 0 : QFontMetricsF(activeFont).horizontalAdvance(labels.activeTab);
    const qreal trailingWidth = std::max(windowWidth, activeWidth);
    const qreal right = frame.right() - kRowPadding;
    const qreal windowHeight = QFontMetricsF(windowFont).height();
    // Includes the 2 px gap above the second line, which is why the drawing below takes 2 off
    // again. With no active-tab mark it is 0 and the window label is centred alone.
    const qreal activeHeight = labels.activeTab.isEmpty() ? 0 : 2 + QFontMetricsF(activeFont).height();
    qreal y = frame.center().y() - (windowHeight + activeHeight) / 2;
    const qreal windowLeft = right - windowWidth;
    painter.setFont(windowFont);
    painter.setPen(tertiaryText());
    painter.drawText(QRectF(windowLeft, y, windowWidth, windowHeight), Qt::AlignLeft | Qt::AlignVCenter, labels.window);
    if (labels.keyDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::systemGreen());
        painter.drawEllipse(QRectF(right - 6, y + windowHeight / 2 - 3, 6, 6));
    }
    if (!labels.activeTab.isEmpty()) {
        y += windowHeight + 2;
        painter.setFont(activeFont);
        painter.setPen(ControlColors::accent());
        // The rectangle is one pixel wider than the measured text, extended to the left, which
        // leaves slack for rounding while the right edge stays aligned.
        painter.drawText(QRectF(right - activeWidth - 1, y, activeWidth + 1, activeHeight - 2), Qt::AlignRight | Qt::AlignVCenter,
                         labels.activeTab);
    }

    const qreal textLeft = tile.right() + 12;
    // Clamped at zero so that a wide trailing column cannot produce a negative width. With a frame
    // from 8 to 592 and a 60 px trailing column, the right limit is 580 and the text gets 580 - 60
    // - 12 - 70 = 438 px.
    const qreal textWidth = std::max<qreal>(0, right - trailingWidth - 12 - textLeft);
    const QFont nameFont = controlFont(13, QFont::DemiBold);
    const QFont pathFont = controlFont(11);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal pathHeight = QFontMetricsF(pathFont).height();
    y = frame.center().y() - (nameHeight + 1 + pathHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(ControlColors::primary());
    // The name loses its end, while the path below loses its middle, so that both the start of the
    // path and its last folder stay readable.
    painter.drawText(QRectF(textLeft, y, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(labels.title, Qt::ElideRight, textWidth));
    painter.setFont(pathFont);
    painter.setPen(secondaryText());
    painter.drawText(QRectF(textLeft, y + nameHeight + 1, textWidth, pathHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(pathFont).elidedText(labels.path, Qt::ElideMiddle, textWidth));
    painter.restore();
}

} // namespace

/// The rows, painted (only those in view) rather than one widget each, in a scrolling area
/// whose geometry is exact at once, so that a highlight can be centred as soon as it moves.
class SwitcherList : public QAbstractScrollArea
{
public:
    explicit SwitcherList(QWidget *parent)
        : QAbstractScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A click on a row must not take the keyboard from the search field, where typing and the
        // navigation keys are handled.
        setFocusPolicy(Qt::NoFocus);
        // With neither the viewport nor the area filling itself, the surface painted by the parent
        // shows between the rows.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(kRowHeight / 2);
    }

    // Called with the row's index on a left press, not on release. It may be empty, in which case
    // a press on a row is passed on like one beside it.
    std::function<void(int)> onClick;

    const QList<TabBeacon> &rows() const { return m_rows; }
    void setRows(const QList<TabBeacon> &rows, int selected)
    {
        // The index is stored as given: one outside the rows simply highlights nothing. The range
        // is recomputed before the repaint because the content height depends on the new row
        // count.
        m_rows = rows;
        m_selected = selected;
        updateRange();
        viewport()->update();
    }
    void setSelected(int selected)
    {
        m_selected = selected;
        viewport()->update();
    }
    void centreOn(int index)
    {
        if (index < 0 || index >= m_rows.size())
            return;
        // Row 10 has its top at 588 and its middle at 616, so a 300 px viewport scrolls to 466.
        // The scroll bar clamps the value to its range, so rows near either end stay off centre
        // rather than leave blank space.
        const int middle = rowTop(index) + kRowHeight / 2;
        verticalScrollBar()->setValue(middle - viewport()->height() / 2);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // The range depends on the viewport's height, so it has to follow every resize.
        updateRange();
    }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        const int offset = verticalScrollBar()->value();
        // The exposed rectangle is moved into content coordinates, where rowTop() counts; the
        // offset is subtracted again when a row is drawn.
        const QRect exposed = event->rect().translated(0, offset);
        const int width = viewport()->width() - 2 * kListPadding;
        // Division finds the first row that can touch the exposed area without walking the earlier
        // ones. An exposed top of 200 gives (200 - 8) / 58 = 3, and row 3 covers 182 to 238.
        const int first = std::max(0, (exposed.top() - kListPadding) / (kRowHeight + kRowSpacing));
        for (int i = first; i < m_rows.size(); ++i) {
            const int top = rowTop(i);
            if (top > exposed.bottom())
                break;
            paintRow(painter, QRectF(kListPadding, top - offset, width, kRowHeight), m_rows.at(i), i == m_selected,
                     devicePixelRatioF());
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The whole row takes the click, the gaps around its text included.
        const int y = int(event->position().y()) + verticalScrollBar()->value() - kListPadding;
        // Negative positions are sorted out first because integer division rounds towards zero: a
        // press at -3, in the top padding, would otherwise count as row 0.
        const int index = y >= 0 ? y / (kRowHeight + kRowSpacing) : -1;
        // The remainder within the pitch tells a row from the gap under it: y = 55 is still row 0,
        // while 56 and 57 fall in the spacing. The side paddings are excluded as well.
        const bool onRow = index >= 0 && index < m_rows.size() && y - index * (kRowHeight + kRowSpacing) < kRowHeight
            && event->position().x() >= kListPadding && event->position().x() < viewport()->width() - kListPadding;
        if (event->button() == Qt::LeftButton && onRow && onClick) {
            event->accept();
            onClick(index);
            return;
        }
        // Left unaccepted, the press travels up through the parents, which is how the empty parts
        // of the list let SwitcherPanel start a window move.
        event->ignore();
    }

private:
    static int rowTop(int index) { return kListPadding + index * (kRowHeight + kRowSpacing); }
    void updateRange()
    {
        // The last row has no spacing after it, hence the subtraction. Ten rows take 16 + 580 - 2
        // = 594 px, so a 300 px viewport scrolls from 0 to 294; three rows take 188 and do not
        // scroll.
        const int content = m_rows.isEmpty() ? 0 : 2 * kListPadding + int(m_rows.size()) * (kRowHeight + kRowSpacing) - kRowSpacing;
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    }

    QList<TabBeacon> m_rows;
    int m_selected = 0;
};

/// The key hints and the count, on the window surface; its bottom corners follow the panel's.
class SwitcherFooter : public QWidget
{
public:
    explicit SwitcherFooter(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(8 + 18 + 8);
        followTheme(this);
    }

    // Assigning this does not repaint the footer; whoever sets it must call update(), as
    // SwitcherView::refresh() does.
    QString count;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath surface;
        const QRectF area = rect();
        surface.addRoundedRect(area, kPanelRadius, kPanelRadius);
        surface.addRect(area.adjusted(0, 0, 0, -kPanelRadius)); // square top corners
        // The rounded and the square parts overlap. Under the default odd-even rule the overlap
        // would become a hole; winding fill makes them one area, and the rule must be set before
        // simplified() merges them.
        surface.setFillRule(Qt::WindingFill);
        painter.fillPath(surface.simplified(), ThemeService::windowStyle());

        struct Hint {
            QString label;
            QStringList keys;
        };
        const Hint hints[] = {
            //: Switcher footer hint: press Return to focus the selected tab
            {tr("Focus"), {QStringLiteral("⏎")}},
            //: Switcher footer hint: arrow keys navigate the list
            {tr("Navigate"), {QStringLiteral("↑"), QStringLiteral("↓")}},
            //: Switcher footer hint: Escape dismisses the switcher
            {tr("Dismiss"), {QStringLiteral("esc")}},
        };
        const QFont keyFont = controlFont(10, QFont::DemiBold);
        const QFont labelFont = controlFont(10);
        const QFontMetricsF keyMetrics(keyFont);
        const QFontMetricsF labelMetrics(labelFont);
        const qreal middle = area.center().y();
        // A running left edge: each key cap and label is placed where the previous one ended. A
        // key 10 px wide gets a 20 px cap from 14 to 34, and the next item starts at 38.
        qreal x = 14;
        for (const Hint &hint : hints) {
            for (const QString &key : hint.keys) {
                const QRectF cap(x, middle - keyMetrics.height() / 2 - 1, keyMetrics.horizontalAdvance(key) + 10,
                                 keyMetrics.height() + 2);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ThemeService::controlHoverStyle());
                painter.drawRoundedRect(cap, 4, 4);
                painter.setFont(keyFont);
                painter.setPen(secondaryText());
                painter.drawText(cap, Qt::AlignCenter, key);
                x = cap.right() + 4;
            }
            painter.setFont(labelFont);
            painter.setPen(tertiaryText());
            const qreal width = labelMetrics.horizontalAdvance(hint.label);
            painter.drawText(QRectF(x, 0, width + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, hint.label);
            // The wider step after a label separates one hint from the next.
            x += width + 14;
        }
        painter.setFont(labelFont);
        painter.setPen(tertiaryText());
        painter.drawText(area.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, count);
    }

private:
    // Hides QWidget's tr() so that these strings are looked up in SwitcherView's translation
    // context; the class has no Q_OBJECT and so no context of its own.
    static QString tr(const char *text) { return QCoreApplication::translate("SwitcherView", text); }
};

namespace {

/// The field's clear button: the symbol alone, no backing.
class ClearButton : public QAbstractButton
{
public:
    explicit ClearButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(16, 16);
        setCursor(Qt::ArrowCursor);
        // Clicking it leaves the focus in the search field, so typing can go on at once.
        setFocusPolicy(Qt::NoFocus);
        //: Accessibility name of the switcher's clear button
        setAccessibleName(QCoreApplication::translate("SwitcherView", "Clear"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, symbolPixmap(QStringLiteral("xmark.circle.fill"), 16, tertiaryText(), devicePixelRatioF()));
    }
};

} // namespace

SwitcherView::SwitcherView(WindowRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
{
    // The children are made before the signals are connected, and refresh() comes last because it
    // writes to the list, the clear button, the empty label, the stack and the footer.
    setFixedSize(kSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, 14);
    header->setSpacing(10);
    header->addWidget(paneState::symbol(QStringLiteral("rectangle.stack"), 16, secondaryText(), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("switcherSearch"));
    m_field->setFrame(false);
    m_field->setFont(controlFont(16));
    //: Placeholder of the switcher's search field
    m_field->setPlaceholderText(tr("Switch to…"));
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets the surface behind the field show instead of the style's field
    // colour.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    header->addWidget(m_field, 1);
    m_clear = new ClearButton(this);
    m_clear->setVisible(false);
    header->addWidget(m_clear);
    column->addLayout(header);

    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setOpacity(0.3);
    column->addWidget(divider);

    m_body = new QStackedWidget(this);
    m_list = new SwitcherList(m_body);
    m_list->onClick = [this](int index) {
        // The selection has to be set first, since activateSelection() takes no index and reads
        // the selected one.
        setSelectedIndex(index);
        activateSelection();
    };
    m_body->addWidget(m_list);
    m_empty = new QWidget(m_body);
    QVBoxLayout *emptyStack = paneState::centredStack(m_empty, 6);
    emptyStack->addWidget(paneState::symbol(QStringLiteral("magnifyingglass"), 22, tertiaryText(), m_empty), 0, Qt::AlignHCenter);
    m_emptyLabel = paneState::secondary(QString(), 12, QStringLiteral("emptyText"), m_empty);
    emptyStack->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    m_footer = new SwitcherFooter(this);
    column->addWidget(m_footer);

    connect(m_field, &QLineEdit::textChanged, this, &SwitcherView::setQuery);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { setQuery(QString()); });
    // The registry signals from inside an activation, possibly under a row's click: the rows
    // are rebuilt on the next turn, never under the caller.
    connect(&m_registry, &WindowRegistry::tabBeaconsChanged, this, &SwitcherView::scheduleRefresh);
    // The filter watches the field, which normally has the focus, and the view itself, so the
    // navigation keys also work when a key event reaches the view directly.
    m_field->installEventFilter(this);
    installEventFilter(this);
    followTheme(this);
    refresh();
}

QList<TabBeacon> SwitcherView::listedRows() const
{
    // Computed from the registry on each call, so it can be ahead of shownRows() while a queued
    // refresh is pending.
    return SwitcherRows::filtered(m_registry.tabBeacons(), m_query);
}

QList<TabBeacon> SwitcherView::shownRows() const
{
    return m_list->rows();
}

void SwitcherView::setQuery(const QString &query)
{
    // Called from code, this nests: setText() emits textChanged, the inner call finds the text
    // equal and does the work, and the outer call then stops at the query check. The rows are
    // therefore rebuilt once per change, whether it was typed or set.
    if (m_field->text() != query)
        m_field->setText(query); // comes back here through textChanged
    if (m_query == query)
        return;
    m_query = query;
    // The old index refers to the previous filter's rows, so a new query starts again at the first
    // match. It is reset before refresh(), which hands it to the list.
    m_selectedIndex = 0;
    refresh();
    m_list->centreOn(0);
}

void SwitcherView::setSelectedIndex(int index)
{
    // The index is not checked here: handleKey() clamps it beforehand and a click passes one that
    // was just hit. The list ignores an index outside its rows when centring.
    m_selectedIndex = index;
    m_list->setSelected(index);
    m_list->centreOn(index);
}

void SwitcherView::scheduleRefresh()
{
    // Several registry signals within one turn lead to a single rebuild.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the rebuild, so that a change signalled during refresh() queues another
        // one instead of being lost. As the view is the call's context, Qt drops the call if the
        // view is destroyed first.
        m_refreshQueued = false;
        refresh();
    }, Qt::QueuedConnection);
}

void SwitcherView::refresh()
{
    const QList<TabBeacon> rows = listedRows();
    // The selected index is kept as it is, so after a change in the registry the highlight stays
    // at the same position, not necessarily on the same tab.
    m_list->setRows(rows, m_selectedIndex);
    m_clear->setVisible(!m_query.isEmpty());
    m_emptyLabel->setText(SwitcherRows::emptyText(m_query));
    m_body->setCurrentWidget(rows.isEmpty() ? m_empty : m_list);
    m_footer->count = SwitcherRows::countText(rows.size());
    m_footer->update();
}

QAbstractButton *SwitcherView::clearButton() const
{
    return m_clear;
}

QString SwitcherView::emptyText() const
{
    // The label's text is updated on each refresh even when there are rows, so the page on show
    // decides whether it counts.
    return m_body->currentWidget() == m_empty ? m_emptyLabel->text() : QString();
}

QString SwitcherView::countText() const
{
    return m_footer->count;
}

void SwitcherView::activateSelection()
{
    const QList<TabBeacon> rows = listedRows();
    // Covers an empty list, where index 0 has no row, and an index left beyond the end by rows
    // that have gone. Nothing is activated then and the switcher stays open.
    if (m_selectedIndex < 0 || m_selectedIndex >= rows.size())
        return;
    // Held by value: the registry can signal a change from inside activate(), which only queues a
    // refresh and leaves this row as it was.
    const TabBeacon chosen = rows.at(m_selectedIndex);
    m_registry.activate(chosen.entryID, chosen.tabID);
    Q_EMIT dismissRequested();
}

bool SwitcherView::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        Q_EMIT dismissRequested();
        return true;
    case Qt::Key_Down: {
        const qsizetype count = listedRows().size();
        // Stops at the last row without wrapping: with 3 rows, index 2 stays 2. With none, the
        // inner maximum turns -1 into 0, so the index never becomes negative.
        setSelectedIndex(std::min(m_selectedIndex + 1, int(std::max<qsizetype>(count - 1, 0))));
        return true;
    }
    case Qt::Key_Up:
        setSelectedIndex(std::max(m_selectedIndex - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateSelection();
        return true;
    default:
        return false;
    }
}

bool SwitcherView::eventFilter(QObject *watched, QEvent *event)
{
    // The field would take Up, Down, Return and Escape for itself; the panel answers them first.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        const bool ours = key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return
            || key == Qt::Key_Enter;
        // The keypad modifier is disregarded because the Enter key of the number pad carries it.
        // With any other modifier, such as Shift+Up, the key goes on to the widget that has the
        // focus.
        if (ours && (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // no window shortcut takes it; the press comes here next
                return true;
            }
            // handleKey() returns true for all five keys let through here, so the press ends at
            // this point and the field does not see it.
            return handleKey(key);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SwitcherView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes straight into the field, once the window is up.
    m_field->setFocus();
    // The zero timer repeats the request once control is back in the event loop. With the field as
    // its context, the call is dropped if the field has been destroyed by then.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

} // namespace wf
