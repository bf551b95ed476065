/*
 * Shows the choice of a launch workspace and the list of saved workspaces, both filled from the
 * shared WorkspacesService and again at each workspacesChanged(). refresh() refills the picker,
 * then matches rows to workspaces by id, so that a workspace still saved keeps its widget. The
 * launch choice has no copy in the page: it lives as an id in DefaultsStore, written when the
 * person picks and emptied by forgetLaunchWorkspace().
 */
#include "workspaces/widgets/WorkspacesSettings.h"

#include "platform/DefaultsStore.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "workspaces/WorkspacesService.h"
#include "workspaces/widgets/WorkspaceSettingsRow.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using platform::DefaultsStore;

// Nothing stored reads as an empty id, which is also what the “None” item carries.
QString launchID()
{
    return DefaultsStore::shared().stringValue(QLatin1StringView(WorkspacesSettings::kLaunchKey)).value_or(QString());
}

/// A caption over its group, nothing between them.
QWidget *section(SettingsGroupLabel *label, QWidget *group, QWidget *parent)
{
    // The layout makes the holder the parent of both widgets, so the label can be passed in
    // without one.
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addWidget(group);
    return holder;
}

} // namespace

WorkspacesSettings::WorkspacesSettings(QWidget *parent)
    : QWidget(parent)
    , m_picker(new QComboBox)
{
    setObjectName(QStringLiteral("settings.workspaces"));
    auto *page = new QVBoxLayout(this);
    page->setSpacing(24);
    page->addWidget(new SettingsPageHeader(
        //: Title of the Workspaces settings page
        tr("Workspaces"), tr("A saved setup of tabs, panes, favorites and toolbar you can jump back to."), this));

    m_picker->setObjectName(QStringLiteral("workspaces.launchPicker"));
    m_picker->setMaximumWidth(200);
    // The width follows the minimum of 8 characters and not the longest entry, so a long workspace
    // name can't widen the row.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(8);
    // QComboBox emits activated only for a choice made by the person, so setting the index in
    // refreshPicker() doesn't write to the store.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        DefaultsStore::shared().setString(QLatin1StringView(kLaunchKey), m_picker->itemData(index).toString());
    });
    auto *startup = new SettingsGroup({new SettingsRow(tr("Open a workspace at launch"),
                                                       tr("Start every launch with this setup instead of the last session."),
                                                       true, std::nullopt, m_picker)},
                                      this);
    //: Group caption on the Workspaces settings page
    page->addWidget(section(new SettingsGroupLabel(tr("Startup")), startup, this));

    m_group = new SettingsGroup({}, this);
    // The cast is unchecked: it relies on SettingsGroup laying out its rows in a QVBoxLayout.
    m_rows = static_cast<QVBoxLayout *>(m_group->layout());
    //: Group caption on the Workspaces settings page
    page->addWidget(section(new SettingsGroupLabel(tr("Your Workspaces")), m_group, this));
    page->addStretch(1);

    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &WorkspacesSettings::refresh);
    refresh();
}

QList<WorkspaceSettingsRow *> WorkspacesSettings::rows() const
{
    QList<WorkspaceSettingsRow *> shown;
    // An entry turns null when its row is destroyed, and is then left out.
    for (const QPointer<WorkspaceSettingsRow> &row : m_rowOrder) {
        if (row)
            shown << row;
    }
    return shown;
}

// Rows get this as their callback. An id other than the stored one changes nothing, so the launch
// choice survives when a different workspace is passed.
void WorkspacesSettings::forgetLaunchWorkspace(const QString &id)
{
    if (launchID() == id) {
        DefaultsStore::shared().setString(QLatin1StringView(kLaunchKey), QString());
        refreshPicker();
    }
}

void WorkspacesSettings::refreshPicker()
{
    const QList<WorkspacesService::Workspace> &saved = WorkspacesService::shared().workspaces();
    // clear() and the first addItem() both move the current index; the blocker keeps that from
    // reaching anything connected to the picker.
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    //: The launch workspace picker's choice of no workspace
    m_picker->addItem(tr("None"), QString());
    for (const WorkspacesService::Workspace &workspace : saved)
        m_picker->addItem(workspace.name, workspace.id);
    // An id no longer saved shows as none, and stays stored until the person picks.
    const int at = m_picker->findData(launchID());
    // findData() gives -1 when no item matches, and max() turns that into 0, the “None” item.
    m_picker->setCurrentIndex(std::max(0, at));
    // With nothing saved “None” is the sole entry, so there is nothing to pick.
    m_picker->setEnabled(!saved.isEmpty());
}

void WorkspacesSettings::refresh()
{
    refreshPicker();
    const QList<WorkspacesService::Workspace> &saved = WorkspacesService::shared().workspaces();
    // Rows are taken out of this map as they are reused, so what remains after the loop has lost
    // its workspace. With rows Home, Work, Trips and a saved list of Trips, Home, Music, two rows
    // are reused, Music gets a new one and Work remains to be deleted.
    QHash<QString, WorkspaceSettingsRow *> kept;
    for (const QPointer<WorkspaceSettingsRow> &row : std::as_const(m_rowOrder)) {
        if (row)
            kept.insert(row->workspace().id, row);
    }
    // The placeholder isn't reused: it is dropped at each refresh and made anew at the end if the
    // list is empty.
    for (QWidget *widget : {m_empty}) {
        if (widget)
            widget->deleteLater();
    }
    m_empty = nullptr;
    QList<QPointer<WorkspaceSettingsRow>> order;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const WorkspacesService::Workspace &workspace = saved.at(i);
        WorkspaceSettingsRow *row = kept.take(workspace.id);
        if (row) {
            // Whether the row is first is passed on reuse too, since a new order can change it.
            row->setWorkspace(workspace, i == 0);
        } else {
            // The callback checks a weak pointer in case the page is gone when it runs, and copies
            // the id because `workspace` refers into the service's list, which can change later.
            const QPointer<WorkspacesSettings> self(this);
            row = new WorkspaceSettingsRow(workspace, i == 0, [self, id = workspace.id] {
                if (self)
                    self->forgetLaunchWorkspace(id);
            });
        }
        // Taking each row out and appending it again brings the layout into the saved order; for a
        // new row the removal does nothing.
        m_rows->removeWidget(row);
        m_rows->addWidget(row);
        row->show(); // the page may be on screen already
        order << row;
    }
    for (WorkspaceSettingsRow *gone : std::as_const(kept)) {
        // deleteLater() keeps the row alive until control is back in the event loop, which matters
        // if the row's own handler led here. Removing and hiding it first makes it disappear at
        // once.
        m_rows->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rowOrder = order;
    if (saved.isEmpty()) {
        m_empty = new SettingsRow(tr("No workspaces yet"),
                                  tr("Save a window as a workspace from the Workspaces button in the toolbar."), true,
                                  std::nullopt, nullptr);
        m_rows->addWidget(m_empty);
        m_empty->show();
    }
}

} // namespace wf
