/*
 * Lists panes 2 and up of the workspace draft, one row each, with a button for choosing that
 * pane's folder. The sheet owns the draft: its changed signal leads to refresh(), which rebuilds
 * the rows, and a row's button calls back into the sheet with the pane's index. The lists of rows,
 * texts and buttons are filled in one pass, so the same position in each describes the same pane.
 * A text key built from what the rows show lets refresh() skip the rebuild when none of it has
 * changed.
 */
#include "workspaces/widgets/WorkspaceOtherPanesSection.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/widgets/PaneHighlightGlyph.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWell.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

WorkspaceOtherPanesSection::WorkspaceOtherPanesSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
{
    setObjectName(QStringLiteral("workspace.otherPanes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    //: Section of the workspace editor, with what it holds
    column->addWidget(new WorkspaceSectionTitle(tr("Other panes"),
                                                tr("The tabs above open in pane 1. Each other pane opens one folder."), nullptr,
                                                this));
    auto *well = new WorkspaceWell(6, this);
    m_rows = well->contentLayout();
    m_rows->setSpacing(1);
    column->addWidget(well);
    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceOtherPanesSection::refresh);
    // The signal reports later changes only, so the first rows have to be built by hand.
    refresh();
}

QStringList WorkspaceOtherPanesSection::paneTexts() const
{
    return m_texts;
}

// Pane 0 has no row, so pane n sits at index n - 1: with three panes, 1 and 2 give the two buttons
// while 0 and 3 give null. A rebuild deletes the buttons, so don't keep the pointer across a
// change of the draft.
QAbstractButton *WorkspaceOtherPanesSection::chooseButton(int pane) const
{
    return pane >= 1 && pane <= m_buttons.size() ? m_buttons.at(pane - 1) : nullptr;
}

void WorkspaceOtherPanesSection::refresh()
{
    if (!m_sheet)
        return;
    const WorkspaceDraft &draft = m_sheet->draft();
    const int count = paneLayouts::paneCount(draft.layout);
    setVisible(count >= 2);
    // Part of the key because rows without a folder of their own show this name.
    const QString home = m_sheet->homeFolderName();
    QStringList keyParts{rawValue(draft.layout), home};
    // An entry without a folder still adds "-", which keeps the positions apart: {none, A} and {A,
    // none} give different keys.
    for (const std::optional<QUrl> &folder : draft.paneFolders)
        keyParts << (folder ? savedLocationString(*folder) : QStringLiteral("-"));
    const QString key = keyParts.join(QLatin1Char('\n'));
    // The key holds at least one line break, between layout and home name, so it can't equal the
    // initially empty m_key and the first call builds the rows.
    if (key == m_key)
        return;
    m_key = key;
    for (QWidget *row : std::as_const(m_shown)) {
        m_rows->removeWidget(row);
        // Deletion waits for the event loop, so the old row is taken out of the layout and hidden
        // first. Deleting at once could destroy a button that is still emitting clicked().
        row->hide();
        row->deleteLater();
    }
    m_shown.clear();
    m_texts.clear();
    m_buttons.clear();
    for (int pane = 1; pane < count; ++pane) {
        auto *row = new QWidget;
        row->setMinimumHeight(30);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        line->addWidget(new PaneHighlightGlyph(draft.layout, pane, QSize(20, 14), row));
        //: A further pane in the workspace editor; %1 is its number from 2
        auto *label = new WorkspaceText(tr("Pane %1").arg(pane + 1), 12, QFont::DemiBold, &ControlColors::secondary, row);
        label->setFixedWidth(52);
        line->addWidget(label);
        // The folder list starts at pane 1 and may be shorter than the layout needs. With four
        // panes and one stored folder, pane 1 reads entry 0, and panes 2 and 3 fall back to the
        // home text.
        const std::optional<QUrl> folder = pane - 1 < draft.paneFolders.size() ? draft.paneFolders.at(pane - 1) : std::nullopt;
        if (folder) {
            const WorkspaceLocation place(*folder, platform::homeFolderPath());
            line->addWidget(new WorkspaceSymbolView(WorkspaceLocation::symbolName(place.kind), 12, 16, &ControlColors::accent, row));
            auto *name = new WorkspaceText(place.name, 12.5, QFont::Medium, [] { return ControlColors::primary(); }, row);
            line->addWidget(name);
            auto *where = new WorkspaceText(place.location, 12.5, QFont::Normal, &ControlColors::secondary, row);
            where->setElideMode(Qt::ElideLeft);
            where->setToolTip(place.fullPath);
            line->addWidget(where, 1);
            m_texts << place.name;
        } else {
            //: A further pane without a folder of its own; %1 is the folder it opens
            const QString opens = tr("Opens %1").arg(home);
            line->addWidget(new WorkspaceText(opens, 12.5, QFont::Normal, &ControlColors::secondary, row), 1);
            m_texts << opens;
        }
        line->addSpacing(6);
        //: Workspace editor: chooses a pane's folder
        auto *choose = new PillStyleButton(tr("Choose…"), PillButtonStyle{false, std::nullopt, true, true}, row);
        // The pane's index is captured by value because the loop variable is gone by the time of a
        // click.
        connect(choose, &QAbstractButton::clicked, this, [this, pane] {
            if (m_sheet)
                m_sheet->choosePaneFolder(pane);
        });
        line->addWidget(choose);
        m_rows->addWidget(row);
        // Must follow addWidget(), which gives the row its parent; a widget shown without a parent
        // opens as a window of its own.
        row->show();
        m_shown << row;
        m_buttons << choose;
    }
}

} // namespace wf
