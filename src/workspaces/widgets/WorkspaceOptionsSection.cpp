#include "workspaces/widgets/WorkspaceOptionsSection.h"

#include "settings/widgets/SettingsToggle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceOptionRow.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The sort keys a workspace offers, in the pop-up's order.
constexpr SortKey kSortKeys[] = {SortKey::name,     SortKey::kind, SortKey::modified, SortKey::dateAdded,
                                 SortKey::lastOpened, SortKey::size, SortKey::tags};

QVBoxLayout *section(const QString &title, QVBoxLayout *parent, QWidget *owner)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(new WorkspaceSectionTitle(title, std::nullopt, nullptr, owner));
    parent->addLayout(column);
    return column;
}

} // namespace

WorkspaceOptionsSection::WorkspaceOptionsSection(WorkspaceEditorSheet *sheet)
    : m_sheet(sheet)
    , m_keepsView(new SettingsToggle)
    , m_autoSync(new SettingsToggle)
    , m_pickers(new QWidget)
    , m_view(new QComboBox)
    , m_sort(new QComboBox)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    //: Section of the workspace editor
    QVBoxLayout *opening = section(tr("When you open it"), column, this);
    auto *always = new QWidget;
    auto *alwaysRow = new QHBoxLayout(always);
    alwaysRow->setContentsMargins(0, 0, 0, 0);
    alwaysRow->setSpacing(4);
    alwaysRow->addWidget(new WorkspaceSymbolView(QStringLiteral("checkmark"), 12, 12, &ControlColors::secondary, always));
    //: Workspace editor: tabs and panes are saved in every workspace
    alwaysRow->addWidget(new WorkspaceText(tr("Always"), 12, QFont::Normal, &ControlColors::secondary, always));
    //: Workspace editor option
    m_tabsRow = new WorkspaceOptionRow(QStringLiteral("macwindow"), tr("Tabs and panes"), QString(), always, this);
    opening->addWidget(m_tabsRow);
    m_keepsView->setObjectName(QStringLiteral("workspace.keepsView"));
    //: Hidden label of the workspace editor's view switch, read by assistive tools
    m_keepsView->setAccessibleName(tr("Save view and sorting"));
    connect(m_keepsView, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_sheet || m_sheet->draft().keepsView == on)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.keepsView = on;
        m_sheet->setDraft(draft);
    });
    //: Workspace editor option
    m_viewRow = new WorkspaceOptionRow(QStringLiteral("eye"), tr("View and sorting"), QString(), m_keepsView, this);
    opening->addWidget(m_viewRow);

    auto *pickerRow = new QHBoxLayout(m_pickers);
    pickerRow->setContentsMargins(42, 0, 0, 0);
    pickerRow->setSpacing(10);
    m_view->setObjectName(QStringLiteral("workspace.viewMode"));
    m_view->setFont(controlFont(12));
    //: Hidden label of the workspace editor's view pop-up
    m_view->setAccessibleName(tr("View"));
    for (const ViewMode mode : allCases<ViewMode>())
        m_view->addItem(title(mode), QVariant::fromValue(int(mode)));
    m_view->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_view, &QComboBox::activated, this, [this](int index) {
        if (!m_sheet)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.viewMode = ViewMode(m_view->itemData(index).toInt());
        m_sheet->setDraft(draft);
    });
    m_sort->setObjectName(QStringLiteral("workspace.sortKey"));
    m_sort->setFont(controlFont(12));
    //: Hidden label of the workspace editor's sort pop-up
    m_sort->setAccessibleName(tr("Sort by"));
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        if (!m_sheet)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.sortKey = SortKey(m_sort->itemData(index).toInt());
        m_sheet->setDraft(draft);
    });
    //: Label of the workspace editor's view pop-up
    pickerRow->addWidget(new WorkspaceText(tr("View"), 12, QFont::Normal, [] { return ControlColors::primary(); }, m_pickers));
    pickerRow->addWidget(m_view);
    //: Label of the workspace editor's sort pop-up
    pickerRow->addWidget(new WorkspaceText(tr("Sort by"), 12, QFont::Normal, [] { return ControlColors::primary(); }, m_pickers));
    pickerRow->addWidget(m_sort);
    pickerRow->addStretch(1);
    opening->addWidget(m_pickers);

    //: Section of the workspace editor
    QVBoxLayout *updating = section(tr("Keep updated"), column, this);
    m_autoSync->setObjectName(QStringLiteral("workspace.autoSync"));
    //: Workspace editor option
    m_autoSync->setAccessibleName(tr("Save changes automatically"));
    connect(m_autoSync, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_sheet || m_sheet->draft().autoSync == on)
            return;
        WorkspaceDraft draft = m_sheet->draft();
        draft.autoSync = on;
        m_sheet->setDraft(draft);
    });
    m_autoSyncRow = new WorkspaceOptionRow(QStringLiteral("arrow.triangle.2.circlepath"), tr("Save changes automatically"),
                                           QString(), m_autoSync, this);
    updating->addWidget(m_autoSyncRow);

    connect(sheet, &WorkspaceEditorSheet::changed, this, &WorkspaceOptionsSection::refresh);
    refresh();
}

QList<QWidget *> WorkspaceOptionsSection::tabChain() const
{
    return {m_keepsView, m_view, m_sort, m_autoSync};
}

void WorkspaceOptionsSection::refresh()
{
    if (!m_sheet)
        return;
    const WorkspaceDraft &draft = m_sheet->draft();
    const bool fromWindow = !m_sheet->isEditing() && m_sheet->source() == WorkspaceEditorSheet::Source::window;
    //: Workspace editor: what every workspace keeps; %1 is "3 tabs", %2 a layout's name
    m_tabsRow->setDetail(tr("%1 in %2. Always saved; this is what a workspace is.")
                             .arg(workspaceTabCountText(draft.tabs.size()), paneLayouts::title(draft.layout)));
    QString detail;
    if (!draft.keepsView)
        //: Workspace editor: the view is not kept
        detail = tr("Not saved. Each folder opens with the view it had last time.");
    else if (!fromWindow)
        //: Workspace editor: the view picked below is kept
        detail = tr("Every tab opens in this view.");
    else
        //: Workspace editor: the window's view is kept; %1 is "List view, sorted by Name"
        detail = tr("Saves this window’s %1 and applies it to every tab when the workspace opens.").arg(draft.viewSummary());
    m_viewRow->setDetail(detail);
    {
        const QSignalBlocker quiet(m_keepsView);
        m_keepsView->setChecked(draft.keepsView);
    }
    m_pickers->setVisible(draft.keepsView && !fromWindow);
    m_view->setCurrentIndex(m_view->findData(int(draft.viewMode)));
    m_sort->clear();
    for (const SortKey key : kSortKeys)
        m_sort->addItem(title(key), int(key));
    // A key the pop-up does not offer (From, on a mail page) stays the draft's own.
    if (m_sort->findData(int(draft.sortKey)) < 0)
        m_sort->addItem(title(draft.sortKey), int(draft.sortKey));
    m_sort->setCurrentIndex(m_sort->findData(int(draft.sortKey)));
    {
        const QSignalBlocker quiet(m_autoSync);
        m_autoSync->setChecked(draft.autoSync);
    }
    m_autoSyncRow->setDetail(draft.autoSync
        //: Workspace editor: saving changes automatically is on
        ? tr("While the workspace is open, changes to its tabs, panes and view are saved as you work. Turn it off to keep a fixed version.")
        //: Workspace editor: saving changes automatically is off
        : tr("The workspace stays as saved. When you change the window, Wrenfold offers to update it, and nothing changes unless you agree."));
}

} // namespace wf
