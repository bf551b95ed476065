/*
 * Lists the draft's folders as rows that can be reordered, or shows a dashed box with an add
 * button when there are none. The sheet owns the order: buttons and drops are passed to it, and
 * refresh() follows its changed signal. refresh() rebuilds the title only when its detail text
 * changes and the rows only when the tabs change, so other edits leave focus and scrolling alone.
 * A rebuild creates new row widgets, carries the focus over and then sets the list's height.
 */
#include "workspaces/widgets/WorkspaceTabsSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceTabOrder.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceEditorTabRow.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// "Add Folder…" with its plus, in the accent colour, as a plain button.
class AddFolderButton : public QAbstractButton
{
public:
    explicit AddFolderButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        //: Workspace editor: adds folders as tabs
        setText(WorkspaceTabsSection::tr("Add Folder…"));
        setObjectName(QStringLiteral("workspace.addFolder"));
        setFont(controlFont(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        followTheme(this);
    }
    QSize sizeHint() const override
    {
        // Icon 12, gap 4, the text and 2 spare: a text 70 wide gives 88. The height never falls
        // below 16, so the icon fits.
        return {12 + 4 + fontMetrics().horizontalAdvance(text()) + 2, std::max(16, fontMetrics().height())};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor accent = ControlColors::accent();
        painter.drawPixmap(QPointF(0, (height() - 12) / 2.0), symbolPixmap(QStringLiteral("plus"), 12, accent, devicePixelRatioF()));
        painter.setPen(accent);
        painter.setFont(font());
        // The text starts at 16, after the icon's 12 and the gap of 4 counted in sizeHint().
        painter.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The whole button is painted by hand, so the focus mark has to be drawn here too.
        if (hasFocus()) {
            painter.setPen(QPen(ControlColors::withOpacity(accent, 0.5), 1));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
};

/// The box shown while there is no tab: a dashed rounded outline around its content.
class DashedBox : public QWidget
{
public:
    explicit DashedBox(QWidget *parent)
        : QWidget(parent)
    {
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ControlColors::withOpacity(ControlColors::primary(), 0.18), 1);
        // The pattern counts in pen widths; with a pen of 1 that is 4 drawn and 3 left open.
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// There are two add buttons because they sit in different places: m_add in the title beside the
// tab count, m_emptyAdd in the dashed box. refresh() shows the one that fits.
WorkspaceTabsSection::WorkspaceTabsSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_titleHolder(new QWidget)
    , m_scroll(new QScrollArea)
    , m_rowsHolder(new QWidget)
    , m_empty(new DashedBox(nullptr))
    , m_add(new AddFolderButton)
    , m_emptyAdd(new AddFolderButton)
{
    setObjectName(QStringLiteral("workspace.tabs"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    auto *titleLayout = new QVBoxLayout(m_titleHolder);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_titleHolder);

    auto *well = new WorkspaceWell(6, this);
    m_listWell = well;
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    // Rows are inserted before this stretch, which keeps them together at the top.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsHolder);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the background filling on for the widget it is
    // given. With the viewport cleared as well, the well behind shows through.
    m_rowsHolder->setAutoFillBackground(false);
    well->contentLayout()->addWidget(m_scroll);
    m_column->addWidget(well);

    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(18, 18, 18, 18);
    emptyColumn->setSpacing(8);
    //: Workspace editor: a workspace without tabs yet
    auto *none = new WorkspaceText(tr("No folders yet. Add the folders this workspace should open as tabs."), 12.5,
                                   QFont::Normal, &ControlColors::secondary, m_empty);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    emptyColumn->addWidget(none);
    emptyColumn->addWidget(m_emptyAdd, 0, Qt::AlignCenter);
    m_column->addWidget(m_empty);

    for (QAbstractButton *button : {m_add, m_emptyAdd}) {
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_sheet)
                m_sheet->addFolders();
        });
    }
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceTabsSection::refresh);
    // Builds the first title and rows; the signal reports only later changes.
    refresh();
}

QString WorkspaceTabsSection::detailText() const
{
    return m_shownDetail;
}

// Position 0 belongs to the home folder and takes no drops. Elsewhere the data must come from a
// row of this very list, not merely from one of the same kind.
bool WorkspaceTabsSection::accepts(qsizetype index, const QMimeData *data) const
{
    const auto *own = qobject_cast<const WorkspaceTabDragData *>(data);
    return index > 0 && own && own->list() == this;
}

bool WorkspaceTabsSection::drop(qsizetype index, const QMimeData *data)
{
    // Only this list's own rows: the same text from another editor or another program names a
    // position in a list it never saw.
    const auto *own = qobject_cast<const WorkspaceTabDragData *>(data);
    if (!own || own->list() != this || !m_sheet)
        return false;
    // The dragged text carries the row's position; text that does not yield one is refused.
    const std::optional<qsizetype> source = WorkspaceTabOrder::draggedIndex(data->text());
    if (!source)
        return false;
    return m_sheet->dropTab(*source, index);
}

// Runs at each change of the draft, so it compares with what is shown before it rebuilds anything.
void WorkspaceTabsSection::refresh()
{
    if (!m_sheet)
        return;
    const QList<QUrl> &tabs = m_sheet->draft().tabs;
    QString detail;
    // Three tabs give "3 tabs · drag or Alt+↑↓ to reorder". A single tab has nothing to reorder
    // and shows its count alone; without tabs the detail stays empty.
    if (tabs.size() >= 2)
        //: Workspace editor: the tab count and how to reorder; %1 is "3 tabs"
        detail = tr("%1 · drag or Alt+↑↓ to reorder").arg(workspaceTabCountText(tabs.size()));
    else if (tabs.size() == 1)
        detail = workspaceTabCountText(1);
    // With an empty draft the first detail equals the empty m_shownDetail, so the count check is
    // what gets the first title built.
    if (detail != m_shownDetail || !m_titleHolder->layout()->count()) {
        m_shownDetail = detail;
        QLayout *holder = m_titleHolder->layout();
        while (QLayoutItem *item = holder->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                // m_add is used again in the next title. It is taken out first, or it would be
                // destroyed along with the old one.
                if (old->isAncestorOf(m_add))
                    m_add->setParent(nullptr);
                // Deletion waits for the event loop, because a click on the add button inside this
                // title may be what led here.
                old->deleteLater();
            }
            // takeAt() hands the layout item to the caller; deleting it leaves the widget alone.
            delete item;
        }
        //: Section of the workspace editor
        auto *title = new WorkspaceSectionTitle(tr("Tabs"), tabs.isEmpty() ? std::nullopt : std::optional(detail),
                                                tabs.isEmpty() ? nullptr : m_add, m_titleHolder);
        holder->addWidget(title);
        title->show();
    }
    m_add->setVisible(!tabs.isEmpty());
    m_empty->setVisible(tabs.isEmpty());
    m_listWell->setVisible(!tabs.isEmpty());
    // Changes to the name, colour or layout end here, and the existing rows stay.
    if (tabs == m_shownTabs && m_rows.size() == tabs.size())
        return;

    // The row that had the focus keeps it at its new place.
    qsizetype focused = -1;
    for (const WorkspaceEditorTabRow *row : std::as_const(m_rows)) {
        if (row->hasFocus())
            focused = row->index();
    }
    // Copied before m_shownTabs is overwritten, since the focus search below needs the folder that
    // was at the old position.
    const QList<QUrl> before = m_shownTabs;
    m_shownTabs = tabs;
    for (WorkspaceEditorTabRow *row : std::as_const(m_rows)) {
        // The old rows live on until the event loop runs. Taking them out of the layout now keeps
        // them from counting in the new rows' positions and in the height measured below.
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        auto *row = new WorkspaceEditorTabRow(this, i, tabs.size(), WorkspaceLocation(tabs.at(i), platform::homeFolderPath()),
                                              m_rowsHolder);
        m_rowsLayout->insertWidget(int(i), row);
        row->show(); // added to a list already on screen
        m_rows << row;
    }
    // The home row at 0 is left out, and -1 means that no row had the focus.
    if (focused > 0 && focused < before.size()) {
        // Where the focused folder went: its new position, else the row now at its place.
        qsizetype now = -1;
        const QUrl was = before.at(focused);
        // Looks only at the same place and one step either way, so a copy of the folder further
        // off is not mistaken for it. With tabs H, A, B and the focus on A at 1, moving A down
        // gives H, B, A and finds it at 2.
        for (qsizetype i = 1; i < tabs.size() && now < 0; ++i) {
            if (tabs.at(i) == was && (i == focused || std::abs(i - focused) == 1))
                now = i;
        }
        // The folder was removed or moved further. Removing B at 2 from H, A, B gives min(2, 1) =
        // 1, so A gets the focus. If only the home tab is left the result is 0 and no row is
        // focused.
        if (now < 0)
            now = std::min(focused, tabs.size() - 1);
        if (now > 0)
            m_rows.at(now)->setFocus(Qt::OtherFocusReason);
    }

    // Up to 7 tabs the list is as tall as its rows; from 8 on it scrolls within 258.
    m_rowsHolder->adjustSize();
    // Read from the layout after the swap, so it is the height of the new rows alone.
    const int content = m_rowsLayout->sizeHint().height();
    if (tabs.size() < kScrollingFrom) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setFixedHeight(content);
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The limit is a maximum, not a set height: contents 240 high get 240, and contents 300
        // high get 258 and scroll.
        m_scroll->setFixedHeight(std::min(content, kMaximumListHeight));
    }
}

} // namespace wf
