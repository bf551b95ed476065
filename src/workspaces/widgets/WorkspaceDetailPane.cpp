/*
 * Shows one workspace in the manager: a header, banners about its state, what opening it does, its
 * tabs and the buttons that act on it. The pane keeps the workspace's ID; refresh() and the
 * handlers that need the workspace look it up again and do nothing if it is gone. The constructor
 * builds the lasting frame, then refresh() fills the header and lets the banner and opening
 * sections rebuild themselves when their stored text key differs. Actions on the workspace are
 * handed to the manager sheet. The functions at the end read back what is on show.
 */
#include "workspaces/widgets/WorkspaceDetailPane.h"

#include "app/AppState.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"
#include "model/locations/LocationNames.h"
#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceOutline.h"
#include "workspaces/WorkspaceTexts.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceBanner.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceManagerSheet.h"
#include "workspaces/widgets/WorkspaceManagerTabList.h"
#include "workspaces/widgets/WorkspaceSectionTitle.h"
#include "workspaces/widgets/WorkspaceStatement.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using Workspace = WorkspacesService::Workspace;

/// A 7 px dot in the accent colour.
class AccentDot : public QWidget
{
public:
    explicit AccentDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read at each paint and not stored, so a repaint after a theme change picks up the new
        // accent.
        painter.setBrush(ControlColors::accent());
        painter.drawEllipse(QRectF(rect()));
    }
};

/// Empties a container built again: its layout's items, and every widget it holds, which goes
/// out of sight at once and is deleted once the event that rebuilt it is over.
void clear(QWidget *container, QLayout *layout)
{
    // Layout items do not own their widgets, so this loop takes the layout structure apart and the
    // loop below removes the widgets. The call for a nested layout also detaches the container's
    // direct children, which leaves the outer call fewer or none to find.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clear(container, inner);
        // A nested layout is its own item: layout() returns the very object that was taken, so one
        // delete frees both.
        if (!item->layout())
            delete item;
        else
            delete item->layout();
    }
    for (QWidget *old : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        // Detaching takes the old widgets out of findChildren() at once. Otherwise the functions
        // that read the pane back, and the loop in rebuildOpening() that shows the new children,
        // could still meet them before the deletion runs.
        old->setParent(nullptr);
        // The widget may hold the button whose click led to this rebuild, so it has to outlive the
        // current event.
        old->deleteLater();
    }
}

PillStyleButton *inRow(const QString &text, QWidget *parent)
{
    auto *button = new PillStyleButton(text, PillButtonStyle{false, std::nullopt, true, true}, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Widgets made here without a parent get one when their layout joins that of `content` or of the
// pane. The layouts of the banner and opening sections must exist before the closing refresh(),
// which fills them.
WorkspaceDetailPane::WorkspaceDetailPane(WorkspaceManagerSheet *manager, const QString &workspaceID, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_id(workspaceID)
    , m_tileHolder(new QWidget)
    , m_name(new WorkspaceText(QString(), 17, QFont::Bold, [] { return ControlColors::primary(); }))
    , m_homeRow(new QWidget)
    , m_home(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    , m_homeSymbolHolder(new QWidget)
    //: The workspace manager's edit button
    , m_edit(new PillStyleButton(tr("Edit…"), PillButtonStyle{false, std::nullopt, true, false}))
    //: The workspace manager's open button
    , m_open(new PillStyleButton(tr("Open Workspace"), PillButtonStyle{true, std::nullopt, true, false}))
    , m_status(new QWidget)
    , m_statusText(new WorkspaceText(QString(), 12, QFont::Normal, &ControlColors::secondary))
    , m_banners(new QWidget)
    , m_opening(new QWidget)
    , m_tabs(new WorkspaceManagerTabList(manager, workspaceID))
    //: The workspace manager's delete button
    , m_delete(new PlainTextButton(tr("Delete Workspace…"), controlFont(12, QFont::Medium), &ControlColors::error))
    //: The workspace manager's duplicate button
    , m_duplicate(new PillStyleButton(tr("Duplicate"), PillButtonStyle{false, std::nullopt, true, false}))
{
    setObjectName(QStringLiteral("workspaces.detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long texts adapt instead of scrolling sideways:
    // the name wraps and the home path is elided.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 8, 22, 20);
    column->setSpacing(18);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    m_tileHolder->setFixedSize(42, 42);
    headerRow->addWidget(m_tileHolder, 0, Qt::AlignVCenter);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    m_name->setWordWrap(true);
    m_name->setObjectName(QStringLiteral("workspaces.detailName"));
    markAsHeading(m_name);
    titleBlock->addWidget(m_name);
    auto *homeLine = new QHBoxLayout(m_homeRow);
    homeLine->setContentsMargins(0, 0, 0, 0);
    homeLine->setSpacing(4);
    m_homeSymbolHolder->setFixedSize(14, 14);
    homeLine->addWidget(m_homeSymbolHolder);
    // Cuts the path at its start, so the folder's own name at the end stays readable. The tooltip
    // set in refresh() carries the full path.
    m_home->setElideMode(Qt::ElideLeft);
    homeLine->addWidget(m_home, 1);
    titleBlock->addWidget(m_homeRow);
    headerRow->addLayout(titleBlock, 1);
    m_edit->setAutoDefault(false);
    //: Tooltip of the workspace manager's edit button; %1 is its keys
    m_edit->setToolTip(tr("Edit (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText)));
    // Looks the workspace up at the time of the click, so the editor starts from its current state
    // and not from the one last drawn. The open, delete and duplicate handlers do the same.
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id); shown && m_manager)
            m_manager->startEditor(*shown);
    });
    headerRow->addWidget(m_edit, 0, Qt::AlignVCenter);
    m_open->setObjectName(QStringLiteral("workspaces.open"));
    // Return presses this button. The other pill buttons, those of the banners included, turn
    // autoDefault off so that a focused one does not become the dialog's default in its place.
    m_open->setDefault(true);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id); shown && m_manager)
            m_manager->openHere(*shown);
    });
    headerRow->addWidget(m_open, 0, Qt::AlignVCenter);
    header->addLayout(headerRow);
    auto *statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusRow->addWidget(new AccentDot(m_status), 0, Qt::AlignVCenter);
    statusRow->addWidget(m_statusText, 1);
    header->addWidget(m_status);
    column->addLayout(header);

    m_bannersLayout = new QVBoxLayout(m_banners);
    m_bannersLayout->setContentsMargins(0, 0, 0, 0);
    m_bannersLayout->setSpacing(10);
    column->addWidget(m_banners);
    m_openingLayout = new QVBoxLayout(m_opening);
    m_openingLayout->setContentsMargins(0, 0, 0, 0);
    m_openingLayout->setSpacing(8);
    column->addWidget(m_opening);
    column->addWidget(m_tabs);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 8, 18, 14);
    footer->setSpacing(8);
    m_delete->setObjectName(QStringLiteral("workspaces.delete"));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setFocusPolicy(Qt::StrongFocus);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id); shown && m_manager)
            m_manager->confirmDelete(*shown);
    });
    footer->addWidget(m_delete);
    footer->addStretch(1);
    m_duplicate->setAutoDefault(false);
    //: Tooltip of the workspace manager's duplicate button; %1 is its keys
    m_duplicate->setToolTip(tr("Duplicate (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText)));
    connect(m_duplicate, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id); shown && m_manager)
            m_manager->duplicate(*shown);
    });
    footer->addWidget(m_duplicate);
    outer->addLayout(footer);

    // Ctrl+E and Ctrl+D anywhere in the manager act on the shown workspace.
    for (const auto &[keys, button] : {std::pair(QKeySequence(Qt::CTRL | Qt::Key_E), static_cast<QAbstractButton *>(m_edit)),
                                       std::pair(QKeySequence(Qt::CTRL | Qt::Key_D), static_cast<QAbstractButton *>(m_duplicate))}) {
        // The action clicks the button rather than calling the manager, so a shortcut takes the
        // same path as the mouse, and click() does nothing on a disabled button. Window context
        // lets it work wherever the focus is in the window.
        auto *action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, button, &QAbstractButton::click);
        addAction(action);
    }
    // A theme change redraws the symbols and reads the times again.
    followTheme(this, [this] {
        // A theme change alters none of the texts in the keys, so the sections would keep their
        // old look. An empty key forces the rebuild because no built key is empty: the shortest
        // banner key is "0" and a line break, and the opening key holds at least two line breaks.
        m_bannersKey.clear();
        m_openingKey.clear();
        refresh();
    });
    refresh();
}

// The header is updated on each call, while the two sections below it compare keys first. If the
// workspace or the manager is gone, the pane stays as it was.
void WorkspaceDetailPane::refresh()
{
    const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id);
    if (!shown || !m_manager)
        return;
    const WorkspaceOutline outline(*shown);
    // The holder has one tile at a time. On the first call findChild() gives null, which delete
    // accepts. The holder has no layout, and a child added to a visible parent starts hidden, so
    // the new tile needs its own show().
    delete m_tileHolder->findChild<WorkspaceTile *>();
    auto *tile = new WorkspaceTile(shown->color, shown->symbol, 42, false, m_tileHolder);
    tile->show();
    // The pixmap is drawn in the current primary colour, so it is made again on each refresh to
    // follow the theme.
    m_duplicate->setIcon(QIcon(symbolPixmap(QStringLiteral("plus.square.on.square"), 12, ControlColors::primary(), 2)));
    m_name->setText(shown->name);
    if (const std::optional<QUrl> home = outline.homeURL()) {
        const WorkspaceLocation place(*home, platform::homeFolderPath());
        m_home->setText(abbreviatingWithTilde(place.fullPath));
        m_home->setToolTip(place.fullPath);
        delete m_homeSymbolHolder->findChild<WorkspaceSymbolView *>();
        auto *symbol = new WorkspaceSymbolView(WorkspaceLocation::symbolName(place.kind), 12, 14, &ControlColors::secondary,
                                               m_homeSymbolHolder);
        symbol->setFixedHeight(14);
        symbol->show();
        m_homeRow->show();
    } else {
        m_homeRow->hide();
    }

    const bool openHere = m_manager->isActive(*shown);
    m_open->setEnabled(!openHere);
    m_open->setToolTip(openHere
        //: Tooltip of the workspace manager's open button while this window shows the workspace
        ? tr("Already open in this window")
        //: Tooltip of the workspace manager's open button
        : tr("Open in this window (Return)"));
    m_status->setVisible(openHere);
    if (openHere) {
        // The time is given when the workspace both syncs itself and has a saved time; if either
        // is missing, the shorter text stands.
        const QString text = shown->autoSync && shown->savedAt
            //: Status of the workspace this window shows, saving itself; %1 is "5 minutes ago"
            ? tr("Open in this window · Saved automatically %1")
                  .arg(workspaceRelativeTimeText(*shown->savedAt, QDateTime::currentDateTimeUtc()))
            //: Status of the workspace this window shows
            : tr("Open in this window");
        m_statusText->setText(text);
        m_status->setAccessibleName(text);
    }
    rebuildBanners();
    rebuildOpening();
    m_tabs->refresh();
}

// Builds up to two banners: one when the window differs from the saved workspace, and one when
// folders cannot open. Expects the manager to be there, which refresh() checks before the call.
void WorkspaceDetailPane::rebuildBanners()
{
    const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id);
    if (!shown)
        return;
    const int changes = m_manager->outOfDateChanges(*shown);
    const QList<WorkspaceOutline::Entry> missing = m_manager->unavailableEntries(*shown);
    // The key is made of what the banners say: the number of changes and its message, then the URL
    // and reason of each missing folder. A folder whose reason alone changes therefore gets a new
    // banner.
    QStringList keyParts{QString::number(changes), changes ? WorkspaceManagerSheet::changeMessage(changes, *shown) : QString()};
    for (const WorkspaceOutline::Entry &entry : missing)
        keyParts << entry.url.toString() << m_manager->problems().value(entry.url).message();
    const QString key = keyParts.join(QLatin1Char('\n'));
    // With an unchanged key the widgets stay, so a refresh does not take the focus or a
    // half-finished click from a banner's button.
    if (key == m_bannersKey)
        return;
    m_bannersKey = key;
    clear(m_banners, m_bannersLayout);
    if (changes) {
        auto *actions = new QWidget;
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        //: Button of the banner of a window changed since its workspace was saved
        PillStyleButton *update = inRow(tr("Update Workspace"), actions);
        //: Button of that banner
        PillStyleButton *keep = inRow(tr("Keep Saved Version"), actions);
        // The handlers capture copies, since this function's locals are gone by the time of a
        // click. The QPointer turns null if the sheet is destroyed first.
        const QPointer<WorkspaceManagerSheet> manager = m_manager;
        const QString id = m_id;
        connect(update, &QAbstractButton::clicked, this, [manager, id] {
            if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(id); current && manager)
                manager->updateFromWindow(*current);
        });
        connect(keep, &QAbstractButton::clicked, this, [manager] {
            if (manager)
                manager->keepSavedVersion();
        });
        row->addWidget(update);
        row->addWidget(keep);
        //: Title of the banner of a window changed since its workspace was saved
        auto *banner = new WorkspaceBanner(WorkspaceBanner::Tone::info, tr("This window has changed since you saved the workspace"),
                                           WorkspaceManagerSheet::changeMessage(changes, *shown), actions, m_banners);
        m_bannersLayout->addWidget(banner);
        // Shown explicitly so that isHidden() is false at once and banners() finds it, even while
        // the pane is not on screen.
        banner->show();
    }
    if (!missing.isEmpty()) {
        QStringList items;
        for (const WorkspaceOutline::Entry &entry : missing) {
            // Passing both texts to one arg() call fills the two places in a single pass, so a
            // folder with "%2" in its name keeps it as it is.
            items << QStringLiteral("“%1”: %2").arg(WorkspaceLocation(entry.url, platform::homeFolderPath()).name,
                                                   m_manager->problems().value(entry.url).message());
        }
        auto *actions = new QWidget;
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const QPointer<WorkspaceManagerSheet> manager = m_manager;
        const QString id = m_id;
        //: Button of the banner of folders that cannot open: finds the first one again
        PillStyleButton *locate = inRow(tr("Locate…"), actions);
        // The button serves one folder at a time. With A and B missing it locates A; once A is off
        // the list the key differs, and the rebuilt button serves B.
        const WorkspaceOutline::Entry first = missing.first();
        connect(locate, &QAbstractButton::clicked, this, [manager, id, first] {
            if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(id); current && manager)
                manager->locate(first, *current);
        });
        row->addWidget(locate);
        // The tab at index 0 does not count as removable, so there is no button when it is the one
        // missing entry. With tabs 0 and 2 missing, tab 2 brings the button in, and the handler
        // passes on the whole list, tab 0 included.
        const bool removable = std::any_of(missing.begin(), missing.end(), [](const WorkspaceOutline::Entry &entry) {
            return !(entry.source.kind == WorkspaceOutline::Entry::Kind::tab && entry.source.index == 0);
        });
        if (removable) {
            //: Button of that banner: drops the folders that cannot open
            PillStyleButton *remove = inRow(tr("Remove from Workspace"), actions);
            connect(remove, &QAbstractButton::clicked, this, [manager, id, missing] {
                if (const std::optional<Workspace> current = WorkspacesService::shared().workspace(id); current && manager)
                    manager->removeUnavailable(missing, *current);
            });
            row->addWidget(remove);
        }
        const QString title = missing.size() == 1
            //: Title of the banner of folders that cannot open
            ? tr("1 folder isn’t available")
            //: Title of the banner of folders that cannot open; %1 is how many
            : tr("%1 folders aren’t available").arg(missing.size());
        //: Message of that banner; %1 lists the folders with their reasons
        auto *banner = new WorkspaceBanner(WorkspaceBanner::Tone::warning, title,
                                           tr("%1. The rest of the workspace still opens.").arg(items.join(QStringLiteral(" · "))),
                                           actions, m_banners);
        m_bannersLayout->addWidget(banner);
        banner->show();
    }
    // An empty but visible container would still cost the column its 18 px of spacing.
    m_banners->setVisible(changes || !missing.isEmpty());
}

void WorkspaceDetailPane::rebuildOpening()
{
    const std::optional<Workspace> shown = WorkspacesService::shared().workspace(m_id);
    if (!shown)
        return;
    const WorkspaceOutline outline(*shown);
    // The tab count is the length of the first pane's list, or 0 for an outline without panes. The
    // pane count is held to at least 1, so the sentence below does not speak of 0 panes.
    const qsizetype tabs = outline.panes.isEmpty() ? 0 : outline.panes.first().size();
    const int panes = std::max(1, outline.filledPaneCount());
    // Stays empty when no view is stored or the stored value matches no ViewMode; both end in the
    // statement that each folder keeps its own view. An empty sort key is named as SortKey::name.
    const std::optional<ViewMode> view = shown->viewMode ? fromRawValue<ViewMode>(*shown->viewMode) : std::nullopt;
    const std::optional<SortKey> sort = shown->sortKey ? fromRawValue<SortKey>(*shown->sortKey) : std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    //: Workspace manager: a workspace never opened
    const QString lastOpened = shown->lastUsed ? tr("Last opened %1").arg(workspaceRelativeTimeText(*shown->lastUsed, now))
                                               : tr("Never opened");
    // The last opened text is in the key because it ages with the clock: when its wording moves on
    // from "5 minutes ago", the section is rebuilt although the workspace is the same. The encoded
    // workspace covers changes to its stored fields.
    const QStringList key{QString(WorkspacesService::encode({*shown})), m_manager->emptyPaneName(*shown), lastOpened};
    if (key.join(QLatin1Char('\n')) == m_openingKey)
        return;
    m_openingKey = key.join(QLatin1Char('\n'));
    clear(m_opening, m_openingLayout);
    //: Section of the workspace manager's detail
    m_openingLayout->addWidget(new WorkspaceSectionTitle(tr("When you open it"), std::nullopt, nullptr, m_opening));
    // The widgets for this row are created with m_opening as their parent, although they sit in
    // nested layouts. The loop at the end and clear() look at direct children, so a widget placed
    // deeper would be reached only through its parent.
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new WorkspaceLayoutPreview(outline, QSize(230, 140), m_manager->emptyPaneName(*shown), 14, m_opening),
                   0, Qt::AlignTop);
    auto *statements = new QVBoxLayout;
    statements->setSpacing(9);
    //: Workspace manager: what opening does; %1 is "3 tabs", %2 "2 panes"
    statements->addWidget(new WorkspaceStatement(QStringLiteral("checkmark.circle"), true,
                                                 tr("Opens %1 in %2").arg(workspaceTabCountText(tabs), workspacePaneCountText(panes)),
                                                 paneLayouts::title(outline.layout), m_opening));
    if (view) {
        //: Workspace manager: the view a workspace restores; %1 "List", %2 "Name"
        statements->addWidget(new WorkspaceStatement(QStringLiteral("checkmark.circle"), true,
                                                     tr("Switches to %1 view, sorted by %2").arg(title(*view), title(sort.value_or(SortKey::name))),
                                                     tr("View and sorting are saved"), m_opening));
    } else {
        statements->addWidget(new WorkspaceStatement(QStringLiteral("minus.circle"), false, tr("Keeps each folder’s own view"),
                                                     tr("View and sorting aren’t saved"), m_opening));
    }
    if (shown->autoSync) {
        statements->addWidget(new WorkspaceStatement(QStringLiteral("arrow.triangle.2.circlepath"), true, tr("Keeps itself updated"),
                                                     tr("Saves your changes while it’s open"), m_opening));
    } else {
        statements->addWidget(new WorkspaceStatement(QStringLiteral("pin"), false, tr("Stays as you saved it"),
                                                     tr("Update it yourself when you want"), m_opening));
    }
    auto *last = new QHBoxLayout;
    last->setSpacing(4);
    last->addWidget(new WorkspaceSymbolView(QStringLiteral("clock"), 12, 14, &ControlColors::secondary, m_opening));
    auto *lastText = new WorkspaceText(lastOpened, 12, QFont::Normal, &ControlColors::secondary, m_opening);
    // lastOpenedText() finds the label among the section's other texts by this name.
    lastText->setObjectName(QStringLiteral("workspaces.lastOpened"));
    last->addWidget(lastText, 1);
    statements->addLayout(last);
    statements->addStretch(1);
    row->addLayout(statements, 1);
    m_openingLayout->addLayout(row);
    // Marks the new widgets as shown now instead of leaving it to the layout, since statements()
    // and lastOpenedText() skip hidden ones.
    for (QWidget *child : m_opening->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
}

// Asks whether the status line would show if the pane did, so the answer does not depend on the
// window being open. The check is needed because refresh() hides the line without emptying its
// text.
QString WorkspaceDetailPane::statusText() const
{
    return m_status->isVisibleTo(this) ? m_statusText->text() : QString();
}

// The statements come in the order in which rebuildOpening() created them: tabs and panes, view,
// then syncing.
QList<WorkspaceStatement *> WorkspaceDetailPane::statements() const
{
    QList<WorkspaceStatement *> shown;
    for (WorkspaceStatement *statement : m_opening->findChildren<WorkspaceStatement *>()) {
        if (!statement->isHidden())
            shown << statement;
    }
    return shown;
}

// An empty result means that no label is shown. A workspace that was never opened still gives a
// text, "Never opened" in the user's language.
QString WorkspaceDetailPane::lastOpenedText() const
{
    for (const WorkspaceText *label : m_opening->findChildren<WorkspaceText *>(QStringLiteral("workspaces.lastOpened"))) {
        if (!label->isHidden())
            return label->text();
    }
    return QString();
}

// When both banners are there, the one about changes comes before the one about missing folders.
QList<WorkspaceBanner *> WorkspaceDetailPane::banners() const
{
    QList<WorkspaceBanner *> shown;
    for (WorkspaceBanner *banner : m_banners->findChildren<WorkspaceBanner *>()) {
        if (!banner->isHidden())
            shown << banner;
    }
    return shown;
}

// Compares the whole label as displayed, so `text` has to be in the current language. The search
// covers all levels because the buttons are children of a row widget and not of the container
// itself. Gives null when nothing matches.
QAbstractButton *WorkspaceDetailPane::bannerButton(const QString &text) const
{
    for (QAbstractButton *button : m_banners->findChildren<QAbstractButton *>()) {
        if (!button->isHidden() && button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace wf
