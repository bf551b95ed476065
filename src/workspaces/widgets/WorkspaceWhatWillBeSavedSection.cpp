/*
 * Shows what the sheet's draft would save: a preview, and beside it one group of folder rows for
 * each pane. refresh() runs once in the constructor and then on each changed() of the sheet. It
 * hands the preview the outline every time, but rebuilds the groups as a whole, and only when a
 * text key made from the layout and the folders differs from the last one. Rows, headers and
 * “more” labels aren't kept in members; the accessors search for them under m_groups.
 */
#include "workspaces/widgets/WorkspaceWhatWillBeSavedSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspacePaneHeader.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabRow.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// The limit holds for each pane by itself: panes of 7 and 3 folders list 6 and 3 rows.
constexpr int kRowsShown = 6;

} // namespace

WorkspaceWhatWillBeSavedSection::WorkspaceWhatWillBeSavedSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_preview(new WorkspaceLayoutPreview(WorkspaceOutline(), QSize(220, 136), QString(), 14))
    , m_groups(new QWidget)
{
    setObjectName(QStringLiteral("workspace.whatWillBeSaved"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    //: Section of the workspace editor for a workspace saved from the window, with its detail
    column->addWidget(new WorkspaceSectionTitle(tr("What will be saved"), tr("from this window"), nullptr, this));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(m_preview, 0, Qt::AlignTop);
    m_groupsLayout = new QVBoxLayout(m_groups);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(8);
    row->addWidget(m_groups, 1, Qt::AlignTop);
    // The preview and the groups were made without a parent; joining their row to this widget's
    // layout gives them one.
    column->addLayout(row);
    auto *note = new QHBoxLayout;
    note->setSpacing(4);
    note->addWidget(new WorkspaceSymbolView(QStringLiteral("info.circle"), 12, 14, &ControlColors::secondary, this));
    //: Workspace editor: what saving the window leaves out
    note->addWidget(new WorkspaceText(tr("Selection, scroll position and Quick Look aren’t saved."), 12, QFont::Normal,
                                      &ControlColors::secondary, this), 1);
    column->addLayout(note);
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceWhatWillBeSavedSection::refresh);
    // The signal tells only of later edits, so the first content is filled in by hand.
    refresh();
}

QList<WorkspaceTabRow *> WorkspaceWhatWillBeSavedSection::rows() const
{
    return m_groups->findChildren<WorkspaceTabRow *>();
}

QStringList WorkspaceWhatWillBeSavedSection::moreTexts() const
{
    QStringList texts;
    for (const WorkspaceText *label : m_groups->findChildren<WorkspaceText *>(QStringLiteral("workspace.moreInPane")))
        texts << label->text();
    return texts;
}

int WorkspaceWhatWillBeSavedSection::headerCount() const
{
    return int(m_groups->findChildren<WorkspacePaneHeader *>().size());
}

void WorkspaceWhatWillBeSavedSection::refresh()
{
    // The sheet is held weakly; once it is gone, the section keeps what it last showed.
    if (!m_sheet)
        return;
    const WorkspaceOutline outline = m_sheet->draft().outline();
    // The preview is updated before the key is compared, because the home folder's name isn't part
    // of the key and would otherwise not reach it when it changes alone.
    m_preview->setOutline(outline);
    m_preview->setEmptyPaneName(m_sheet->homeFolderName());
    // The key holds the layout's raw value and then each folder's location in its saved form,
    // joined by line breaks: three folders make four parts.
    QStringList keyParts{rawValue(outline.layout)};
    for (const WorkspaceOutline::Entry &entry : outline.entries())
        keyParts << savedLocationString(entry.url);
    const QString key = keyParts.join(QLatin1Char('\n'));
    // Without this stop each changed() would throw away and remake all the rows, even for an edit
    // that doesn't touch them.
    if (key == m_key)
        return;
    m_key = key;
    // takeAt() hands over the layout item but not the widget inside it, so the two are freed
    // separately.
    while (QLayoutItem *item = m_groupsLayout->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // A header tells panes apart, so a single pane goes without one.
    const bool headers = outline.panes.size() >= 2;
    for (qsizetype pane = 0; pane < outline.panes.size(); ++pane) {
        auto *group = new QWidget(m_groups);
        auto *stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        if (headers)
            stack->addWidget(new WorkspacePaneHeader(outline.layout, int(pane), QString(), group));
        const QList<WorkspaceOutline::Entry> &entries = outline.panes.at(pane);
        // With 8 folders the rows are those at 0 to 5 and the label below says “2 more”; with
        // exactly 6 there is no label.
        for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), kRowsShown); ++i) {
            const WorkspaceOutline::Entry &entry = entries.at(i);
            // Home is decided by position, the first of the tabs, and not by the URL: another tab
            // showing the home folder is an ordinary row.
            const bool isHome = entry.source.kind == WorkspaceOutline::Entry::Kind::tab && entry.source.index == 0;
            stack->addWidget(new WorkspaceTabRow(WorkspaceLocation(entry.url, platform::homeFolderPath()), isHome, std::nullopt,
                                                 int(pane), nullptr, group));
        }
        if (entries.size() > kRowsShown) {
            //: Workspace editor: folders of a pane not listed; %1 is how many
            auto *more = new WorkspaceText(tr("%1 more").arg(entries.size() - kRowsShown), 12, QFont::Normal,
                                           &ControlColors::secondary, group);
            // moreTexts() finds the label by this name, so the two strings have to stay equal.
            more->setObjectName(QStringLiteral("workspace.moreInPane"));
            more->setContentsMargins(32, 0, 0, 0);
            stack->addWidget(more);
        }
        m_groupsLayout->addWidget(group);
        // A child made after its parent is on screen isn't shown along with it; this shows the
        // group right away.
        group->show();
    }
}

} // namespace wf
