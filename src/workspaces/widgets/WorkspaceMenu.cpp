#include "workspaces/widgets/WorkspaceMenu.h"

#include "app/AppState.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/PopupPlacing.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceMenuRow.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

namespace wf {

using Workspace = WorkspacesService::Workspace;

WorkspaceMenu::WorkspaceMenu(AppState *app, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_keyboard(this)
    , m_app(app)
    , m_dismiss(std::move(dismiss))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspaces.menu"));
    //: The workspace chip's menu as assistive tools read it
    setAccessibleName(tr("Workspaces"));
    // Qt replays the click that closed a popup; on the chip it would open the menu again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(kWidth);
    m_column->setContentsMargins(0, 5, 0, 5);
    m_column->setSpacing(2);
    const auto later = [this] {
        // One rebuild for a burst of changes, and never from inside a row's own action.
        if (std::exchange(m_rebuildQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    };
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, later);
    if (app) {
        connect(app, &AppState::activeWorkspaceIDChanged, this, later);
        connect(app, &AppState::contentsNoted, this, later);
        connect(app, &PaneHost::tabsChanged, this, later);
        connect(app, &AppState::paneLayoutChanged, this, later);
    }
    followTheme(this);
    rebuild();
}

bool WorkspaceMenu::showsUpdateRow(const AppState &app)
{
    const std::optional<Workspace> shown = app.activeWorkspace();
    if (!shown || shown->autoSync)
        return false;
    if (app.captureWorkspaceContents(shown->keepsView()).drift(*shown) == 0)
        return false;
    return !app.dismissedWorkspaceDrift || *app.dismissedWorkspaceDrift != app.workspaceFingerprint();
}

WorkspaceMenuRow *WorkspaceMenu::workspaceRow(const QString &id) const
{
    for (WorkspaceMenuRow *row : m_rows) {
        if (row->property("workspaceID").toString() == id)
            return row;
    }
    return nullptr;
}

WorkspaceMenuRow *WorkspaceMenu::row(const QString &title) const
{
    for (WorkspaceMenuRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

void WorkspaceMenu::dismiss()
{
    if (m_dismiss)
        m_dismiss();
}

int WorkspaceMenu::highlighted() const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->isMenuHighlighted())
            return int(i);
    }
    return -1;
}

void WorkspaceMenu::rebuild()
{
    const int was = highlighted();
    const std::optional<QString> highlightedID = was >= 0 ? std::optional(m_rows.at(was)->title()) : std::nullopt;
    // Later, not now: a row's own action may be what asked for the rebuild.
    for (QWidget *line : std::as_const(m_lines)) {
        m_column->removeWidget(line);
        line->hide();
        line->deleteLater();
    }
    m_lines.clear();
    m_rows.clear();
    if (!m_app)
        return;

    const QPointer<WorkspaceMenu> self(this);
    const QPointer<AppState> app = m_app;
    // What a command does, then the menu closes; the menu may be gone by then.
    const auto acting = [self](std::function<void()> act) {
        return [self, act = std::move(act)] {
            act();
            if (self)
                self->dismiss();
        };
    };
    const auto add = [this](QWidget *line) {
        m_column->addWidget(line);
        line->show(); // the menu may be on screen already
        m_lines << line;
        if (auto *row = qobject_cast<WorkspaceMenuRow *>(line)) {
            m_rows << row;
            connect(row, &WorkspaceMenuRow::hovered, this, [this, row] { highlight(int(m_rows.indexOf(row))); });
            connect(row, &WorkspaceMenuRow::unhovered, this, [this, row] {
                if (highlighted() == m_rows.indexOf(row))
                    highlight(-1);
            });
        }
    };
    const auto divider = [&] {
        auto *holder = new QWidget;
        auto *box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 4, 0, 4);
        box->addWidget(new Divider(Qt::Horizontal, holder));
        add(holder);
    };
    const auto plain = [&](const QString &symbol, const QString &title, std::function<void()> action) {
        add(new WorkspaceMenuRow(symbol, std::nullopt, title, false, {}, std::move(action)));
    };

    const QList<Workspace> &saved = WorkspacesService::shared().workspaces();
    const std::optional<Workspace> shown = m_app->activeWorkspace();
    if (!saved.isEmpty()) {
        //: Header of the workspace menu's list of saved workspaces
        auto *header = new WorkspaceText(tr("Workspace"), 11, QFont::DemiBold, &ControlColors::secondary);
        header->setContentsMargins(10, 4, 10, 2);
        add(header);
        for (const Workspace &workspace : saved) {
            const bool checked = shown && shown->id == workspace.id;
            auto *row = new WorkspaceMenuRow(
                workspaceSymbolImage(workspace.symbol), workspaceTint(workspace.color), workspace.name, checked,
                acting([app, workspace] {
                    if (app)
                        app->openWorkspace(workspace, true);
                }),
                acting([app, workspace] {
                    if (app)
                        app->openWorkspace(workspace, false);
                }));
            row->setProperty("workspaceID", workspace.id);
            add(row);
        }
        divider();
    }
    //: Workspace menu: saves this window as a new workspace
    plain(QStringLiteral("plus"), tr("Save Window as Workspace…"), acting([app] {
              if (app)
                  app->setWorkspaceSheet(AppState::WorkspaceSheetRequest{QUuid::createUuid(), std::nullopt, false});
          }));
    if (shown && showsUpdateRow(*m_app)) {
        //: Workspace menu: writes the window's tabs and panes into its workspace; %1 is its name
        plain(QStringLiteral("arrow.triangle.2.circlepath"), tr("Update “%1” from This Window").arg(shown->name),
              acting([app] {
                  if (!app)
                      return;
                  // Looked up again: it may have gone since the menu was drawn.
                  if (const std::optional<Workspace> current = app->activeWorkspace()) {
                      app->syncActiveWorkspace(*current);
                      app->dismissedWorkspaceDrift.reset();
                  }
              }));
    }
    if (shown) {
        //: Workspace menu: opens the editor on the window's workspace; %1 is its name
        plain(QStringLiteral("pencil"), tr("Edit “%1”…").arg(shown->name), acting([app] {
                  if (!app)
                      return;
                  if (const std::optional<Workspace> current = app->activeWorkspace())
                      app->setWorkspaceSheet(AppState::WorkspaceSheetRequest{QUuid::createUuid(), current, false});
              }));
    }
    if (!saved.isEmpty()) {
        //: Workspace menu: opens the workspace manager
        plain(QStringLiteral("slider.horizontal.3"), tr("Manage Workspaces…"), acting([app] {
                  if (app && !app->showWorkspaceManager())
                      app->setShowWorkspaceManager(true);
              }));
    }
    if (shown) {
        divider();
        //: Workspace menu: saves the workspace if it saves itself, then closes its window
        plain(QStringLiteral("xmark"), tr("Close Workspace"), [self, app] {
            // The menu goes first: closing the window takes the chip and the menu with it.
            if (self)
                self->dismiss();
            if (app)
                app->closeWorkspace();
        });
    }
    if (highlightedID) {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i)->title() == *highlightedID)
                highlight(int(i));
        }
    }
    fitWidth();
    m_column->activate();
    setFixedHeight(m_column->sizeHint().height());
}

void WorkspaceMenu::fitWidth()
{
    // As wide as its longest line needs, never narrower than its own width nor wider than the
    // screen it opens on: a line is cut only where the screen has no more room.
    int wide = kWidth;
    for (const WorkspaceMenuRow *row : std::as_const(m_rows))
        wide = std::max(wide, row->widthShowingAll());
    if (const QScreen *screen = m_anchor ? m_anchor->screen() : this->screen())
        wide = std::min(wide, std::max(kWidth, screen->availableGeometry().width() - 16));
    setFixedWidth(wide);
}

void WorkspaceMenu::highlight(int index)
{
    m_keyboard.setCurrent(index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr);
}

void WorkspaceMenu::popUpBelow(QWidget *anchor)
{
    m_anchor = anchor;
    fitWidth(); // for the screen it opens on
    adjustSize();
    placePopupUnder(this, anchor, 4, PopupAlignment::leading);
    show();
    setFocus(Qt::PopupFocusReason);
    m_keyboard.announceShown();
}

void WorkspaceMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Lines that come while it is open make it taller: it stays on the screen.
    if (isVisible() && m_anchor)
        placePopupUnder(this, m_anchor, 4, PopupAlignment::leading);
}

void WorkspaceMenu::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const bool shift = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    if (shift && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (const int index = highlighted(); index >= 0)
            m_rows.at(index)->triggerInNewWindow();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        const QPointer<QWidget> chip = m_anchor;
        dismiss();
        if (chip && chip->isVisible())
            chip->setFocus(Qt::PopupFocusReason);
        return;
    }
    m_keyboard.handleKey(event);
}

void WorkspaceMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_keyboard.announceHidden();
    dismiss();
}

void WorkspaceMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::floatingStyle());
    painter.setPen(QPen(ControlColors::separator(), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace wf
