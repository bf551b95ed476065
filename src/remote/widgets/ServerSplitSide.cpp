/*
 * Arranges one column of a server split in one of two forms: the browser view alone, or a header
 * and chips bar on top with a tree, a line and the view below. Signals from the BrowserState drive
 * it: a new folder renames the group, a change of the tree goes through rebuild(), and a new tree
 * width goes to layOut(). A drag on the strip only writes the width into the state, and its
 * release stores that width for the side. The five widgets of the tree form are made and deleted
 * together, so m_tree alone tells which form is in force.
 */
#include "remote/widgets/ServerSplitSide.h"

#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "model/locations/LocationNames.h"
#include "remote/ServerSplitLayout.h"
#include "remote/widgets/ServerSideTree.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtGui/QPainter>

#include <cmath>

namespace wf {

namespace {
// Wider than the 1 px line so that it can be grabbed: layOut() puts 4 px of it over the tree, 1
// over the line and 5 over the view.
constexpr int kTreeStripWidth = 10;

/// A 1 px line in the separator colour.
class SeparatorLine : public QWidget
{
public:
    explicit SeparatorLine(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is asked for at each paint, so a repaint is enough to pick up another theme.
        painter.fillRect(rect(), ControlColors::separator());
    }
};
} // namespace

// The view is made in the initialiser list because rebuild() and layOut() use it without a check.
// With a null state nothing is connected, the group gets no name and the side stays in its plain
// form.
ServerSplitSide::ServerSplitSide(BrowserState *state, bool localSide, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_localSide(localSide)
    , m_view(new BrowserView(state, this))
{
    setObjectName(localSide ? QStringLiteral("server.side.local") : QStringLiteral("server.side.server"));
    setAccessibleRole(this, QAccessible::Grouping);
    if (m_state) {
        connect(m_state.data(), &BrowserState::currentURLChanged, this, &ServerSplitSide::rename);
        // The tree form needs both the switch and a tree store, and the two can change in either
        // order, so both signals lead to the same check.
        connect(m_state.data(), &BrowserState::showsTreeChanged, this, &ServerSplitSide::rebuild);
        connect(m_state.data(), &BrowserState::treeChanged, this, &ServerSplitSide::rebuild);
        connect(m_state.data(), &BrowserState::treeWidthChanged, this, &ServerSplitSide::layOut);
    }
    rename();
    rebuild();
}

QString ServerSplitSide::groupName(bool localSide, const QUrl &folder)
{
    const QString name = folder.path() == QLatin1String("/") && folder.isLocalFile() ? rootVolumeTitle()
                         : folder.path().isEmpty() || folder.path() == QLatin1String("/") ? QStringLiteral("/")
                                                                                          : localizedName(folder);
    if (localSide)
        return tr("This computer, %1", "server split: the local side; the folder's name").arg(name);
    // A URL without a host is named by its text with the path taken off.
    const QString server = folder.host().isEmpty() ? folder.toDisplayString(QUrl::RemovePath) : folder.host();
    return tr("%1, %2", "server split: the server side; the server's name, the folder's name").arg(server, name);
}

void ServerSplitSide::rename()
{
    if (m_state)
        setAccessibleName(groupName(m_localSide, m_state->currentURL()));
}

double ServerSplitSide::shownTreeWidth() const
{
    if (!m_tree || !m_state)
        return 0;
    // A stored width the column cannot give is not written back here, so it is still there when
    // the column grows.
    return ServerSplitLayout::treeWidth(width(), m_state->treeWidth());
}

// Widgets are made or deleted only when the form changes; a signal that leaves it as it was costs
// just a new layout.
void ServerSplitSide::rebuild()
{
    const bool wanted = m_state && m_state->showsTree() && m_state->tree();
    if (wanted == (m_tree != nullptr)) {
        layOut();
        return;
    }
    if (wanted) {
        m_header = new BrowserHeader(m_state.data(), false, std::nullopt, this);
        m_chips = new FilterChipsBar(m_state.data(), std::nullopt, this);
        m_tree = new ServerSideTree(m_state.data(), this);
        m_treeLine = new SeparatorLine(this);
        m_treeStrip = new ResizeDragStrip(ResizeDragStrip::Axis::horizontal, [this](qreal d) { treeMoved(d); },
                                          [this] { treeReleased(); }, this);
        m_treeStrip->setObjectName(QStringLiteral("server.tree.divider"));
        m_treeStrip->setAccessibleName(tr("Resize folder tree"));
        // Qt keeps a child hidden when it is added to a parent that is already visible, so each
        // part is shown explicitly.
        for (QWidget *part : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_chips), static_cast<QWidget *>(m_tree),
                              m_treeLine, static_cast<QWidget *>(m_treeStrip)})
            part->show();
    } else {
        for (QWidget *part : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_chips), static_cast<QWidget *>(m_tree),
                              m_treeLine, static_cast<QWidget *>(m_treeStrip)})
            delete part;
        // Cleared before layOut() below, which reads m_tree to choose the form.
        m_header = nullptr;
        m_chips = nullptr;
        m_tree = nullptr;
        m_treeLine = nullptr;
        m_treeStrip = nullptr;
        // A strip deleted in mid-drag reports no release; a start left behind would be the base of
        // the next drag.
        m_treeDragStart.reset();
    }
    // The view leaves its own header and chips bar out while the side shows them above the tree.
    EnvironmentValues::setTreeBeside(m_view, wanted);
    layOut();
    update();
}

void ServerSplitSide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ServerSplitSide::layOut()
{
    if (!m_tree) {
        m_view->setGeometry(rect());
        return;
    }
    int top = 0;
    for (QWidget *bar : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_chips)}) {
        const int h = bar->sizeHint().height();
        bar->setGeometry(0, top, width(), h);
        top += h;
    }
    // Rounded once, so that the tree, line, view and strip all share the same edge without a gap.
    const int treeWidth = int(std::lround(shownTreeWidth()));
    // A column lower than its bars gives the parts below a height of 0, not a negative one.
    const int below = std::max(0, height() - top);
    m_tree->setGeometry(0, top, treeWidth, below);
    m_treeLine->setGeometry(treeWidth, top, 1, below);
    m_view->setGeometry(treeWidth + 1, top, std::max(0, width() - treeWidth - 1), below);
    m_treeStrip->setGeometry(treeWidth - (kTreeStripWidth - 1) / 2, top, kTreeStripWidth, below);
    // The divider lies above its neighbours.
    m_treeStrip->raise();
}

void ServerSplitSide::paintEvent(QPaintEvent *)
{
    if (!m_tree)
        return;
    // Behind the bars and the tree: the content colour, at half strength under the system look.
    QColor color = ThemeService::contentColor();
    if (!ThemeService::shared().colors())
        color.setAlphaF(color.alphaF() * 0.5f);
    QPainter painter(this);
    painter.fillRect(rect(), color);
}

// The distance counts from the press, not from the last move: from 200, distances of 10 and then
// 25 ask for 210 and 225, not 235. The first move therefore fixes the start, which is kept until
// the release.
void ServerSplitSide::treeMoved(double distance)
{
    if (!m_state)
        return;
    // From the width as shown, not a larger stored one the column cannot give.
    if (!m_treeDragStart)
        m_treeDragStart = shownTreeWidth();
    const double width = ServerSplitLayout::treeWidth(this->width(), *m_treeDragStart + distance);
    // No widget is moved here: the new geometry comes back through treeWidthChanged and layOut().
    if (width != m_state->treeWidth())
        m_state->setTreeWidth(width);
}

void ServerSplitSide::treeReleased()
{
    m_treeDragStart.reset();
    if (m_state)
        BrowserState::saveServerTreeWidth(m_state->treeWidth(), m_localSide);
}

} // namespace wf
