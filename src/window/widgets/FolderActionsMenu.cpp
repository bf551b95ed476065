#include "window/widgets/FolderActionsMenu.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/FolderActions.h"
#include "window/PaneSlot.h"
#include "window/widgets/MiniBarButton.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr int kSymbolSize = 12;

} // namespace

FolderActionsMenu::FolderActionsMenu(BrowserState *state, AppState *app, bool flat, QWidget *parent)
    : ChipButton(flat, parent)
    , m_state(state)
    , m_app(app)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("folderGear"));
    //: Tooltip of the gear at the end of the chips bar
    setToolTip(tr("Folder actions"));
    setAccessibleName(tr("Folder actions"));
    m_menu->setObjectName(QStringLiteral("folderGearMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &FolderActionsMenu::fillMenu);
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    if (state)
        connect(state, &BrowserState::currentURLChanged, this, &FolderActionsMenu::follow);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == u"Wrenfold.settings.devtools.embeddedTerminal")
            follow();
    });
    followTheme(this);
    follow();
}

bool FolderActionsMenu::isOffered() const
{
    return m_state && FolderActions::gearShown(FolderActions::place(m_state->currentURL()), FolderActions::embeddedTerminalOn());
}

void FolderActionsMenu::follow()
{
    setVisible(isOffered());
}

void FolderActionsMenu::fillMenu()
{
    m_menu->clear();
    if (!m_state)
        return;
    if (!m_app)
        m_app = WrenfoldWindow::appStateOf(this);
    QPointer<BrowserState> pane = m_state;
    QPointer<AppState> window = m_app;
    const QUrl url = m_state->currentURL();
    const QList<FolderActions::Item> items = FolderActions::items(FolderActions::place(url), FolderActions::embeddedTerminalOn());
    for (const FolderActions::Item item : items) {
        switch (item) {
        case FolderActions::Item::organize: {
            //: Folder gear: sorts the folder's files into subfolders
            QAction *action = m_menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("square.grid.3x1.folder.badge.plus")),
                                                tr("Organize This Folder…"));
            action->setObjectName(QStringLiteral("folderGear.organize"));
            action->setEnabled(window && isReady(Offer::organize));
            connect(action, &QAction::triggered, this, [pane, window] {
                if (pane && window)
                    FolderActions::organize(*window, *pane);
            });
            break;
        }
        case FolderActions::Item::terminalPanel: {
            const PaneSlot *slot = m_app ? FolderActions::terminalSlot(*m_app, m_state) : nullptr;
            const bool shown = slot && slot->terminal().isVisible;
            QAction *action = m_menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("square.bottomthird.inset.filled")),
                                                //: Folder gear: hides or shows the pane's terminal panel
                                                shown ? tr("Hide Terminal Panel") : tr("Show Terminal Panel"));
            action->setObjectName(QStringLiteral("folderGear.terminalPanel"));
            action->setEnabled(slot != nullptr && isReady(CommandID::toggleTerminal, m_app));
            connect(action, &QAction::triggered, this, [pane, window] {
                if (pane && window)
                    FolderActions::toggleTerminalPanel(*window, *pane);
            });
            break;
        }
        case FolderActions::Item::openInTerminal: {
            //: Folder gear: opens the folder in the terminal application
            QAction *action = m_menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("terminal")), tr("Open in Terminal"));
            action->setObjectName(QStringLiteral("folderGear.openInTerminal"));
            connect(action, &QAction::triggered, this, [url] { FileOperations::openInTerminal(url); });
            break;
        }
        }
    }
}

QList<ChipPiece> FolderActionsMenu::face() const
{
    return {ChipPiece::ofSymbol(QStringLiteral("gearshape"), kSymbolSize, ControlColors::primary())};
}

void FolderActionsMenu::paintEvent(QPaintEvent *)
{
    paintRound();
}

bool FolderActionsMenu::hitButton(const QPoint &pos) const
{
    return hitsCircle(pos);
}

} // namespace wf
