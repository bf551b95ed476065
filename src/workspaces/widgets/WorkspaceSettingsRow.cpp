/*
 * Shows one saved workspace as a settings row and writes edits of its name, pane layout and
 * automatic saving back to WorkspacesService. Each edit fetches the current record by id, changes
 * what it needs and hands the record to store(), so changes made elsewhere since the row was
 * filled are not overwritten by the row's older copy. store() takes the record over as m_workspace
 * and refreshes the row only when the service accepts it. Deleting asks first, then reports
 * through the callback given at construction.
 */
#include "workspaces/widgets/WorkspaceSettingsRow.h"

#include "model/locations/LocationNames.h"
#include "platform/AlertService.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PopupPlacing.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/PaneLayoutGlyph.h"
#include "window/PinnedTabsStore.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/WorkspaceName.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using Workspace = WorkspacesService::Workspace;

// Falls in the gap between badge and texts: the badge ends at 14 + 26 = 40 and the texts start 12
// further on, at 52.
constexpr int kDividerIndent = 44;

/// The workspace's symbol in white on its tint at 90 %, a 26 px rounded square.
class Badge : public QWidget
{
public:
    explicit Badge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(26, 26);
        followTheme(this);
    }
    void setLook(WorkspaceColor color, WorkspaceSymbol symbol)
    {
        m_color = color;
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(workspaceTint(m_color), 0.9));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        // An offset of 7 centres the 12 px symbol in the 26 px square (7 + 12 + 7). The pixel
        // ratio is passed so that the pixmap suits the screen it is drawn on.
        painter.drawPixmap(QPointF(7, 7), symbolPixmap(workspaceSymbolImage(m_symbol), 12, Qt::white, devicePixelRatioF()));
    }

private:
    WorkspaceColor m_color = WorkspaceColor::blue;
    WorkspaceSymbol m_symbol = WorkspaceSymbol::stack;
};

/// The layout's drawing (22 × 16, outlines 1 wide) in the secondary colour, clickable as a whole
/// in a 30 × 22 frame.
class LayoutButton : public QAbstractButton
{
public:
    explicit LayoutButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(30, 22);
        setCursor(Qt::PointingHandCursor);
        followTheme(this);
    }
    // Hides QWidget::setLayout(QLayout *) by name, so it is reachable only through a LayoutButton
    // pointer; refresh() casts for that reason.
    void setLayout(PaneLayout layout)
    {
        m_layout = layout;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF glyph = PaneLayoutGlyph::menuImageSize;
        // Half the leftover space goes on each side: a 22 × 16 drawing in the 30 × 22 frame starts
        // at (4, 3).
        PaneLayoutGlyph::paint(painter, m_layout,
                               QRectF(QPointF((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph), false,
                               1, ControlColors::secondary());
    }

private:
    PaneLayout m_layout = PaneLayout::single;
};

} // namespace

// The popup is the parent of its title and grid. Members are initialised in the order the class
// declares them, so m_popup has to be declared before those two.
WorkspaceSettingsRow::WorkspaceSettingsRow(const Workspace &workspace, bool isFirst, std::function<void()> onDeleted,
                                           QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_isFirst(isFirst)
    , m_onDeleted(std::move(onDeleted))
    , m_badge(new Badge(this))
    , m_name(new QLineEdit(workspace.name, this))
    , m_summary(new WorkspaceText(QString(), 11, QFont::Normal, &ControlColors::secondary, this))
    , m_layoutButton(new LayoutButton(this))
    , m_popup(new QWidget(this, Qt::Popup | Qt::FramelessWindowHint))
    , m_popupTitle(new WorkspaceText(QString(), 12, QFont::DemiBold, &ControlColors::secondary, m_popup))
    , m_grid(new PaneLayoutGrid(layoutOf(workspace), m_popup))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("workspaces.settingsRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name->setObjectName(QStringLiteral("workspaces.settingsName"));
    m_name->setFrame(false);
    //: Placeholder of a workspace's name field on the Workspaces settings page
    m_name->setPlaceholderText(tr("Name"));
    m_name->setFont(controlFont(13, QFont::DemiBold));
    m_name->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Return is what commits a name; until then the typed text lives only in the field.
    connect(m_name, &QLineEdit::returnPressed, this, &WorkspaceSettingsRow::commitRename);
    texts->addWidget(m_name);
    m_summary->setElideMode(Qt::ElideRight);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_layoutButton->setObjectName(QStringLiteral("workspaces.settingsLayout"));
    connect(m_layoutButton, &QAbstractButton::clicked, this, [this] {
        if (m_popup->isVisible()) {
            m_popup->hide();
            return;
        }
        // The popup's title changes with the layout, so its size is settled before it is placed
        // centred under the button.
        m_popup->adjustSize();
        placePopupUnder(m_popup, m_layoutButton, 4, PopupAlignment::centred);
        m_popup->show();
    });
    row->addWidget(m_layoutButton, 0, Qt::AlignVCenter);
    m_popup->setObjectName(QStringLiteral("workspaces.settingsLayoutPopup"));
    // A click outside closes a Qt popup and may then be replayed to the widget beneath. On the
    // layout button that would open the popup again straight away.
    m_popup->setAttribute(Qt::WA_NoMouseReplay);
    m_popup->setAutoFillBackground(true);
    auto *popupColumn = new QVBoxLayout(m_popup);
    popupColumn->setContentsMargins(12, 12, 12, 12);
    popupColumn->setSpacing(8);
    popupColumn->addWidget(m_popupTitle);
    popupColumn->addWidget(m_grid);
    connect(m_grid, &PaneLayoutGrid::picked, this, &WorkspaceSettingsRow::pickLayout);

    auto *more = new SymbolButton(QStringLiteral("ellipsis.circle"), 15, 22, this);
    more->setObjectName(QStringLiteral("workspaces.settingsMenu"));
    //: The menu button of a workspace row on the Workspaces settings page
    more->setToolTip(tr("More"));
    m_autoSync = m_menu->addAction(tr("Save changes automatically"));
    m_autoSync->setCheckable(true);
    // triggered() comes from the person's choice and not from setChecked(), so refresh() can set
    // the check mark without causing a store.
    connect(m_autoSync, &QAction::triggered, this, &WorkspaceSettingsRow::setAutoSync);
    m_menu->addSeparator();
    //: Menu item of a workspace row on the Workspaces settings page; asks before deleting
    connect(m_menu->addAction(tr("Delete Workspace…")), &QAction::triggered, this, &WorkspaceSettingsRow::confirmDelete);
    connect(more, &QAbstractButton::clicked, this, [this, more] { m_menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    row->addWidget(more, 0, Qt::AlignVCenter);
    followTheme(this);
    // Has to come after the menu is built, because refresh() sets the check mark of m_autoSync.
    refresh();
}

void WorkspaceSettingsRow::setWorkspace(const Workspace &workspace, bool isFirst)
{
    m_workspace = workspace;
    m_isFirst = isFirst;
    refresh();
}

// A stored layout wins if its raw value is known. A missing or unknown value falls back to the
// record's second location: row2 when there is one, single otherwise.
PaneLayout WorkspaceSettingsRow::layoutOf(const Workspace &workspace)
{
    if (workspace.paneLayout) {
        if (const std::optional<PaneLayout> stored = fromRawValue<PaneLayout>(*workspace.paneLayout))
            return *stored;
    }
    return workspace.secondaryURL ? PaneLayout::row2 : PaneLayout::single;
}

// Names up to three locations, then the layout. With no readable location the layout's title
// stands alone, without the separator.
QString WorkspaceSettingsRow::summary(const Workspace &workspace)
{
    QStringList names;
    for (const QString &text : workspace.urls) {
        // Counts the names collected, not the entries visited, so an unreadable entry takes up no
        // place: of five locations with the second unreadable, the first, third and fourth are
        // named.
        if (names.size() == 3)
            break;
        const std::optional<QUrl> url = savedLocation(text);
        if (!url)
            continue;
        QString name = localizedName(*url);
        // Locations without a localized name are shown by the last part of their path.
        if (name.isEmpty())
            name = url->fileName();
        names << name;
    }
    const QString layout = paneLayouts::title(layoutOf(workspace));
    return names.isEmpty() ? layout : names.join(QStringLiteral(", ")) + QStringLiteral(" · ") + layout;
}

// Brings everything that depends on m_workspace up to date except the name field, so text being
// typed survives a refresh.
void WorkspaceSettingsRow::refresh()
{
    const PaneLayout layout = layoutOf(m_workspace);
    static_cast<Badge *>(m_badge)->setLook(m_workspace.color, m_workspace.symbol);
    m_summary->setText(summary(m_workspace));
    static_cast<LayoutButton *>(m_layoutButton)->setLayout(layout);
    //: Tooltip of a workspace's layout button on the Workspaces settings page; %1 is the layout's name
    m_layoutButton->setToolTip(tr("Pane layout: %1").arg(paneLayouts::title(layout)));
    m_popupTitle->setText(paneLayouts::title(layout));
    m_grid->setSelected(layout);
    m_autoSync->setChecked(m_workspace.autoSync);
    update();
}

void WorkspaceSettingsRow::store(const Workspace &changed)
{
    // When the service does not take the record, m_workspace and the display keep their earlier
    // state.
    if (!WorkspacesService::shared().replace(changed))
        return;
    m_workspace = changed;
    refresh();
}

void WorkspaceSettingsRow::commitRename()
{
    const QString typed = m_name->text().trimmed();
    std::optional<Workspace> current = WorkspacesService::shared().workspace(m_workspace.id);
    if (!current)
        return; // deleted meanwhile: nothing is stored and the typed text stays
    // Nothing is stored for an empty or unchanged name, and the field returns to the stored one.
    // With "Photos" stored, typing " Photos " only drops the spaces.
    if (typed.isEmpty() || typed == current->name) {
        m_name->setText(current->name);
        return;
    }
    // A name is kept to its 80 user-perceived characters wherever it is stored.
    current->name = normalizedWorkspaceName(typed);
    store(*current);
    // Normalizing can change what was typed, so the field is set to the resulting name.
    m_name->setText(current->name);
}

void WorkspaceSettingsRow::pickLayout(PaneLayout layout)
{
    // Closed before the lookup, so the popup goes away even if the workspace no longer exists.
    m_popup->hide();
    std::optional<Workspace> current = WorkspacesService::shared().workspace(m_workspace.id);
    if (!current)
        return;
    // An older record keeps its second pane's folder only in `secondaryURL`; once a layout is
    // stored the pane folders are read instead, so that folder moves there with it.
    if (!current->paneURLs && current->secondaryURL)
        current->paneURLs = QStringList{*current->secondaryURL};
    // Stored as the raw value that layoutOf() turns back into a layout.
    current->paneLayout = rawValue(layout);
    store(*current);
}

void WorkspaceSettingsRow::setAutoSync(bool on)
{
    std::optional<Workspace> current = WorkspacesService::shared().workspace(m_workspace.id);
    if (!current) {
        // The click has already flipped the check mark, so it is put back to the row's last known
        // state when there is no record to change.
        m_autoSync->setChecked(m_workspace.autoSync);
        return;
    }
    current->autoSync = on;
    store(*current);
}

void WorkspaceSettingsRow::confirmDelete()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Title of the question before deleting a workspace on the Workspaces settings page; %1 is its name
    alert.title = tr("Delete “%1”?").arg(m_workspace.name);
    alert.message = tr("This removes the saved workspace. Your files and open windows aren't affected.");
    //: Button of the question before deleting a workspace
    alert.buttons = {tr("Delete"), tr("Cancel")};
    // An index into the buttons above, as is the number the reply receives: 0 is Delete, 1 is
    // Cancel.
    alert.cancelButton = 1;
    alert.window = window();
    // The id and the callback are copied so that the reply uses no member of the row. Removing the
    // workspace may lead the owner to drop this row before deleted() runs.
    const QString id = m_workspace.id;
    const std::function<void()> deleted = m_onDeleted;
    platform::AlertService::shared().show(alert, this, [id, deleted](int button) {
        // Any answer other than Delete leaves the workspace as it is.
        if (button != 0)
            return;
        WorkspacesService::shared().remove(id);
        if (deleted)
            deleted();
    });
}

void WorkspaceSettingsRow::paintEvent(QPaintEvent *)
{
    // The line separates a row from the one above it, so the first row has none.
    if (m_isFirst)
        return;
    QPainter painter(this);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.4), 1));
    // A pen 1 wide centred on 0.5 covers y from 0 to 1, the row's topmost line of pixels.
    painter.drawLine(QPointF(kDividerIndent, 0.5), QPointF(width(), 0.5));
}

} // namespace wf
