#include "workspaces/widgets/WorkspaceManagerTabList.h"

#include "platform/UserFolders.h"
#include "rules/RuleText.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceManagerSheet.h"
#include "workspaces/widgets/WorkspacePaneHeader.h"
#include "workspaces/widgets/WorkspaceSearchField.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabRow.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceManagerTabList::WorkspaceManagerTabList(WorkspaceManagerSheet *manager, const QString &workspaceID, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_id(workspaceID)
    , m_titleHolder(new QWidget(this))
    , m_showAll(new PlainTextButton(QString(), controlFont(12, QFont::Medium), &ControlColors::accent))
    , m_filterCapsule(new WorkspaceSearchField(12.5, this))
    , m_filter(static_cast<WorkspaceSearchField *>(m_filterCapsule)->field())
    , m_scroll(new QScrollArea(this))
    , m_panes(new QWidget)
{
    setObjectName(QStringLiteral("workspaces.tabList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QVBoxLayout(m_titleHolder);
    title->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_titleHolder);
    m_showAll->setObjectName(QStringLiteral("workspaces.showAll"));
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->setFocusPolicy(Qt::StrongFocus);
    connect(m_showAll, &QAbstractButton::clicked, this, [this] {
        if (!m_manager)
            return;
        if (const std::optional<WorkspacesService::Workspace> shown = WorkspacesService::shared().workspace(m_id))
            m_manager->toggleShowAll(*shown);
    });

    m_filter->setObjectName(QStringLiteral("workspaces.tabFilter"));
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_manager)
            m_manager->setTabFilter(text);
    });
    column->addWidget(m_filterCapsule);

    m_panesLayout = new QVBoxLayout(m_panes);
    m_panesLayout->setContentsMargins(0, 0, 0, 0);
    m_panesLayout->setSpacing(12);
    m_scroll->setWidget(m_panes);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_panes->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    refresh();
}

QList<WorkspaceTabRow *> WorkspaceManagerTabList::rows() const
{
    QList<WorkspaceTabRow *> shown;
    for (WorkspaceTabRow *row : m_panes->findChildren<WorkspaceTabRow *>()) {
        if (!row->isHidden())
            shown << row;
    }
    return shown;
}

QStringList WorkspaceManagerTabList::moreTexts() const
{
    QStringList texts;
    for (const WorkspaceText *label : m_panes->findChildren<WorkspaceText *>(QStringLiteral("workspaces.moreInPane"))) {
        if (!label->isHidden())
            texts << label->text();
    }
    return texts;
}

QStringList WorkspaceManagerTabList::headerDetails() const
{
    QStringList details;
    for (const WorkspacePaneHeader *header : m_panes->findChildren<WorkspacePaneHeader *>()) {
        if (!header->isHidden())
            details << header->detailLabel()->text();
    }
    return details;
}

void WorkspaceManagerTabList::refresh()
{
    if (!m_manager)
        return;
    const std::optional<WorkspacesService::Workspace> workspace = WorkspacesService::shared().workspace(m_id);
    if (!workspace)
        return;
    const WorkspaceOutline outline(*workspace);
    const qsizetype tabs = outline.panes.isEmpty() ? 0 : outline.panes.first().size();
    const bool expanded = m_manager->showingAll().contains(m_id);
    const bool filterShown = expanded && tabs >= kFilterFrom;
    const QString filter = filterShown ? ruleText::trimmedBlanks(m_manager->tabFilter(), ruleText::Blanks::spacesAndTabs) : QString();
    const QString emptyName = m_manager->emptyPaneName(*workspace);

    // Nothing shown changed: the field being typed in, the rows and their scroll stay as they are.
    QStringList keyParts{rawValue(outline.layout), QString::number(expanded), filter, emptyName};
    for (const WorkspaceOutline::Entry &entry : outline.entries()) {
        keyParts << savedLocationString(entry.url);
        if (const auto problem = m_manager->problems().constFind(entry.url); problem != m_manager->problems().cend())
            keyParts << problem->message();
    }
    const QString key = keyParts.join(QLatin1Char('\n'));
    if (key == m_key)
        return;
    m_key = key;

    // The title, with Show All from 11 tabs on.
    QLayout *titleLayout = m_titleHolder->layout();
    while (QLayoutItem *item = titleLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            if (old->isAncestorOf(m_showAll))
                m_showAll->setParent(nullptr);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    const bool offersAll = tabs >= kFoldedFrom;
    //: Workspace manager: shows every tab of a long list; %1 is how many
    m_showAll->setText(expanded ? tr("Show Fewer") : tr("Show All %1 Tabs").arg(tabs));
    //: Section of the workspace manager's detail, with the tab count
    auto *title = new WorkspaceSectionTitle(tr("Tabs"), QString::number(tabs), offersAll ? m_showAll : nullptr, m_titleHolder);
    titleLayout->addWidget(title);
    title->show();
    m_showAll->setVisible(offersAll);

    m_filterCapsule->setVisible(filterShown);
    //: Placeholder of the workspace manager's tab filter; %1 is how many tabs
    m_filter->setPlaceholderText(tr("Filter %1 tabs by name or location").arg(tabs));
    if (m_filter->text() != m_manager->tabFilter())
        m_filter->setText(m_manager->tabFilter());

    while (QLayoutItem *item = m_panesLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr); // out of what the list reports at once
            old->deleteLater();
        }
        delete item;
    }
    m_blocks = 0;
    const int paneCount = paneLayouts::paneCount(outline.layout);
    const bool limited = !expanded && !outline.panes.isEmpty() && tabs >= kFoldedFrom;
    const int limit = paneCount <= 3 ? 3 : 2;
    const QString wanted = filter.normalized(QString::NormalizationForm_C);
    for (qsizetype pane = 0; pane < outline.panes.size(); ++pane) {
        QList<WorkspaceOutline::Entry> entries = outline.panes.at(pane);
        if (!wanted.isEmpty()) {
            QList<WorkspaceOutline::Entry> matching;
            for (const WorkspaceOutline::Entry &entry : std::as_const(entries)) {
                const WorkspaceLocation place(entry.url, platform::homeFolderPath());
                const QString searched = (place.name + QLatin1Char(' ') + place.location).normalized(QString::NormalizationForm_C);
                if (searched.contains(wanted, Qt::CaseInsensitive))
                    matching << entry;
            }
            if (matching.isEmpty())
                continue; // no block at all for a pane the filter leaves empty
            entries = matching;
        }
        auto *block = new QWidget(m_panes);
        auto *stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        if (paneCount >= 2) {
            //: Workspace manager: a pane without a folder of its own; %1 is the folder it opens
            const QString detail = entries.isEmpty() ? tr("No folder saved · opens %1").arg(emptyName)
                                                     : workspaceTabCountText(entries.size());
            stack->addWidget(new WorkspacePaneHeader(outline.layout, int(pane), detail, block));
        }
        auto *well = new WorkspaceWell(6, block);
        QBoxLayout *rows = well->contentLayout();
        rows->setSpacing(1);
        const qsizetype shown = limited ? std::min<qsizetype>(entries.size(), limit) : entries.size();
        for (qsizetype i = 0; i < shown; ++i) {
            const WorkspaceOutline::Entry &entry = entries.at(i);
            const bool isHome = entry.source.kind == WorkspaceOutline::Entry::Kind::tab && entry.source.index == 0;
            const auto problem = m_manager->problems().constFind(entry.url);
            rows->addWidget(new WorkspaceTabRow(WorkspaceLocation(entry.url, platform::homeFolderPath()), isHome,
                                                problem != m_manager->problems().cend() ? std::optional(*problem) : std::nullopt,
                                                int(pane), nullptr, well));
        }
        if (shown < entries.size()) {
            //: Workspace manager: folders of a pane not listed; %1 is how many
            auto *more = new WorkspaceText(tr("%1 more in this pane").arg(entries.size() - shown), 12, QFont::Normal,
                                           &ControlColors::secondary, well);
            more->setObjectName(QStringLiteral("workspaces.moreInPane"));
            more->setContentsMargins(32, 0, 0, 0);
            more->setMinimumHeight(24);
            rows->addWidget(more);
        }
        stack->addWidget(well);
        m_panesLayout->addWidget(block);
        block->show();
        ++m_blocks;
    }

    // A whole long list scrolls within 258 px of its own, so that its last rows stay reachable.
    m_panes->adjustSize();
    const int natural = m_panesLayout->sizeHint().height();
    const bool capped = expanded && tabs >= kFoldedFrom;
    m_scroll->setVerticalScrollBarPolicy(capped ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(capped ? std::min(natural, kCappedHeight) : natural);
}

} // namespace wf
