/*
 * Draws the folder tree and turns clicks, menus and drops on its lines into navigation, unfolding
 * and file transfers. What is unfolded lives in the TreeStore: toggle() changes it there, and when
 * the model reports new rows, rowsChanged() brings the view's own expansion, the spinner and the
 * height into line. Painting goes from paintEvent() straight to TreeLineDelegate, which asks the
 * tree for the geometry, font and chevron angle. Drops pass through a TreeRowDrop made by
 * lineDrop() for each event, and dropped files end in the coroutine dropSteps(), which can outlive
 * the tree.
 */
#include "sidebar/widgets/SidebarTree.h"

#include "archives/ArchiveBrowser.h"
#include "app/AppState.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/FolderTreeExpansion.h"
#include "sidebar/widgets/SidebarRowMenus.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ActivationRepaint.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/FileManagerReveal.h"
#include "window/FolderContextMenuModel.h"
#include "window/FolderMenuRules.h"

#include <QtCore/QMimeData>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

// The height a row takes, gap included: 24 + 1 = 25 px, so 10 rows take 250 px.
constexpr int kPitch = SidebarTree::kLineHeight + SidebarTree::kGap;

// The arguments are taken by value so that they live in the coroutine across its waits. The pane
// and the store are QPointers because either may be destroyed while a copy is running, which is
// why they are tested again after each wait.
QCoro::Task<> dropSteps(QList<QUrl> urls, QUrl folder, QPointer<BrowserState> pane, QPointer<TreeStore> store)
{
    QList<QUrl> entries, files;
    for (const QUrl &url : std::as_const(urls)) {
        // Archive entries are picked out first, whatever kind of url they have. A url that is
        // neither an entry nor a local file is left out.
        if (ArchiveBrowser::isEntryURL(url))
            entries << url;
        else if (url.isLocalFile())
            files << url;
    }
    if (!entries.isEmpty())
        co_await copyArchiveEntries(entries, folder, pane ? pane->keyWindowUndoManager() : nullptr);
    // Starts only when the entries are done. The undo manager is asked for again here, since the
    // pane may have gone in the meantime.
    if (!files.isEmpty())
        co_await FileOperations::transfer(files, folder, pane ? pane->keyWindowUndoManager() : nullptr, FileTransferKind::copy);
    // Whatever came of it, the pane and the folder show what is there now.
    if (pane)
        pane->reload();
    if (store)
        store->reload(folder);
}

/// Draws one line of the tree.
class TreeLineDelegate : public QStyledItemDelegate
{
public:
    // The tree is also the parent, so the plain m_tree pointer does not outlive what it points to.
    explicit TreeLineDelegate(SidebarTree *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    // The same for every row, as setUniformRowHeights() in the tree's constructor requires.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(100, kPitch); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        FolderTreeModel &model = m_tree->folderModel();
        model.ensureShown(index);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Leaves the gap at the bottom of the row unpainted, so the tints of two neighbouring
        // lines do not touch.
        const QRectF line(option.rect.x(), option.rect.y(), option.rect.width(), SidebarTree::kLineHeight);
        const int level = index.data(FolderTreeModel::LevelRole).toInt();
        // The loading row stands for no folder, so it must leave before the url, tint and icon are
        // asked for. The painter has to be restored on this way out too.
        if (model.isLoadingRow(index)) {
            paintLoading(painter, line, level);
            painter->restore();
            return;
        }
        // A default QColor is invalid, which is how Tint::none ends up drawing no background.
        QColor fill;
        switch (model.tint(index)) {
        case FolderTreeModel::Tint::dropTargeted: fill = ControlColors::selection(); break;
        case FolderTreeModel::Tint::current: fill = ControlColors::selectionInactive(); break;
        case FolderTreeModel::Tint::hovered: fill = ControlColors::withOpacity(ControlColors::selectionInactive(), 0.45); break;
        case FolderTreeModel::Tint::none: break;
        }
        if (fill.isValid()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(line, SidebarTree::kRadius, SidebarTree::kRadius);
        }
        const double ratio = m_tree->devicePixelRatioF();
        const QRect disclosure = m_tree->disclosureRect(index);
        if (index.data(FolderTreeModel::HasSubfoldersRole).toBool()) {
            const QUrl url = model.url(index);
            // A second save, so that the rotation ends with the chevron and the icon and name stay
            // upright.
            painter->save();
            painter->translate(QRectF(disclosure).center());
            // Half way through a turn, 0.5 gives 45 degrees; an open folder gives 90, which points
            // the chevron down.
            painter->rotate(90 * m_tree->chevronTurn(url));
            constexpr int chevron = 8;
            // The origin is now the centre of the disclosure, so drawing from -4, -4 makes the 8
            // px symbol turn about its own middle.
            painter->drawPixmap(QPointF(-chevron / 2.0, -chevron / 2.0),
                                symbolPixmap(QStringLiteral("chevron.right"), chevron, ControlColors::secondary(), ratio));
            painter->restore();
        }
        // QRect::right() is the last pixel inside, hence the + 1: a rectangle at 10 that is 12
        // wide has right() 21 and ends at 22. The space is kept on lines without a chevron, so
        // names on one level line up.
        double x = disclosure.right() + 1 + SidebarTree::kSpacing;
        const QRectF iconRect(x, line.center().y() - SidebarTree::kIcon / 2.0, SidebarTree::kIcon, SidebarTree::kIcon);
        if (const std::optional<IconImage> icon = model.icon(index))
            painter->drawPixmap(iconRect.topLeft(), cellIconPixmap(*icon, SidebarTree::kIcon, ratio));
        // Advances whether or not there was an icon, so a name does not shift when its icon turns
        // up later.
        x += SidebarTree::kIcon + SidebarTree::kSpacing;
        painter->setFont(m_tree->nameFont(index));
        painter->setPen(ControlColors::primary());
        painter->drawText(QRectF(x, line.top(), std::max(0.0, line.right() - SidebarTree::kPaddingX - x), line.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, m_tree->shownName(index, line));
        painter->restore();
    }

private:
    void paintLoading(QPainter *painter, const QRectF &line, int level) const
    {
        // The loading row is one level deeper than its folder, and 18 px further in.
        double x = line.left() + level * SidebarTree::kIndent + 18;
        constexpr double spinner = 10;
        const QRectF arc(x, line.center().y() - spinner / 2, spinner, spinner);
        // The angle comes from the clock and not from a counter, so the timer only has to repaint.
        // One turn takes 360 * 4 = 1440 ms, and a tick of 80 ms moves it 20 degrees.
        const int turn = int(QTime::currentTime().msecsSinceStartOfDay() / 4 % 360);
        painter->setPen(QPen(ControlColors::secondary(), 1.5));
        // Qt counts arcs in sixteenths of a degree, anticlockwise; the minus makes it spin
        // clockwise. The arc covers three quarters of the circle.
        painter->drawArc(arc, -turn * 16, 270 * 16);
        x += spinner + 6;
        painter->setFont(controlFont(SidebarTree::kLoadingFont));
        painter->setPen(ControlColors::tertiary());
        painter->drawText(QRectF(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          FolderTreeModel::tr("Loading…"));
    }

    SidebarTree *m_tree;
};

} // namespace

SidebarTree::SidebarTree(TreeStore &store, BrowserState *browser, std::optional<SectionDropProxy> sectionDrop,
                         const QList<QUrl> &roots, QWidget *parent)
    : QTreeView(parent)
    , m_store(store)
    , m_model(new FolderTreeModel(store, roots, this))
    , m_sectionDrop(std::move(sectionDrop))
    , m_spinner(new QTimer(this))
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("sidebarTree"));
    setModel(m_model);
    setItemDelegate(new TreeLineDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The delegate indents each line itself from LevelRole; an indentation by the view would be
    // added to that and shift visualRect().
    setIndentation(0);
    setUniformRowHeights(true);
    // The current folder is marked by the model's tint and not by a selection, so the view must
    // not keep one of its own.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent() could not
    // follow the hovered line.
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The sidebar's surface shows through.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setAnimated(false);
    // The view's own unfolding would bypass the store, which decides what is open; a double click
    // is handled as a second press instead.
    setExpandsOnDoubleClick(false);
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    m_turn->setDuration(kTurnMs);
    m_turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_turnProgress = value.toDouble();
        viewport()->update();
    });
    connect(m_model, &FolderTreeModel::shownRowsChanged, this, &SidebarTree::rowsChanged);
    setBrowser(browser);
    // Brings the expansion, spinner and height in line with what the store already holds, without
    // waiting for a first change signal.
    rowsChanged();
}

SidebarTree::~SidebarTree() = default;

BrowserState *SidebarTree::browser() const
{
    return m_browser.data();
}

void SidebarTree::setBrowser(BrowserState *browser)
{
    // Drops the link to the former pane, whose folder changes would otherwise still call follow().
    // The first time there is no connection yet, and this does nothing.
    disconnect(m_currentConnection);
    m_browser = browser;
    const auto follow = [this] { m_model->setCurrentURL(m_browser ? m_browser->currentURL() : QUrl()); };
    if (browser)
        m_currentConnection = connect(browser, &BrowserState::currentURLChanged, this, follow);
    // The signal reports later changes only, so the present folder is taken over here. Without a
    // pane the current url becomes empty.
    follow();
}

void SidebarTree::rowsChanged()
{
    syncExpansion();
    bool loading = false;
    for (const QUrl &url : m_store.loading()) {
        // Only an unfolded folder whose children are not known yet needs the spinner. One that is
        // listed again while its old children are known does not start it.
        if (m_store.expanded().contains(url) && !m_store.children().contains(url))
            loading = true;
    }
    // Starting a running timer would begin its interval anew, so frequent row changes could hold
    // back the next tick.
    if (loading && !m_spinner->isActive())
        m_spinner->start();
    else if (!loading)
        m_spinner->stop();
    // The size hint depends on the number of rows and the vertical policy is Fixed, so the layout
    // has to ask again for the height to follow.
    updateGeometry();
}

void SidebarTree::syncExpansion()
{
    // The view shows a row's children while the store has the row unfolded.
    syncFolderTreeExpansion(*this);
}

QSize SidebarTree::sizeHint() const
{
    return QSize(200, m_model->shownRowCount() * kPitch);
}

QSize SidebarTree::minimumSizeHint() const
{
    // The full height is also the minimum, since there is no scroll bar to reach rows that were
    // squeezed out. The width may shrink to nothing; the names are then cut.
    return QSize(0, sizeHint().height());
}

QFont SidebarTree::nameFont(const QModelIndex &index) const
{
    return controlFont(kNameFont, m_model->isCurrent(index) ? QFont::DemiBold : QFont::Normal);
}

QString SidebarTree::shownName(const QModelIndex &index, const std::optional<QRectF> &line) const
{
    const QRectF at = line.value_or(QRectF(visualRect(index)));
    // The delegate adds up its own x for the name, so nameOffset() has to agree with it, or names
    // would be cut too early or run past the padding.
    const double x = at.left() + SidebarTreeMetrics::nameOffset(index.data(FolderTreeModel::LevelRole).toInt());
    const double width = std::max(0.0, at.right() - kPaddingX - x);
    // Cut at the end: a folder is told from its siblings by how its name begins.
    return QFontMetricsF(nameFont(index)).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width);
}

QRect SidebarTree::disclosureRect(const QModelIndex &index) const
{
    const QRect row = visualRect(index);
    const int level = index.data(FolderTreeModel::LevelRole).toInt();
    // Centred in the line and not in the whole row, as the row's height includes the gap below.
    return QRect(row.left() + kPaddingX + level * kIndent, row.top() + (kLineHeight - kDisclosure) / 2, kDisclosure, kDisclosure);
}

double SidebarTree::chevronTurn(const QUrl &url) const
{
    const bool open = m_store.expanded().contains(TreeStore::canonicalURL(url));
    // Only the folder toggled last is animated. If another is toggled during a turn, the first
    // shows its final angle at once.
    if (url == m_turning && m_turn->state() == QAbstractAnimation::Running)
        return m_turnProgress;
    return open ? 1 : 0;
}

bool SidebarTree::viewportEvent(QEvent *event)
{
    // Its lines draw their own tints, the same in an inactive window.
    if (activationRepaintsNothing(*this, *event, false))
        return QAbstractScrollArea::viewportEvent(event);
    return QTreeView::viewportEvent(event);
}

void SidebarTree::paintEvent(QPaintEvent *event)
{
    // QTreeView's own paint asks the window system where the pointer is, a round trip at
    // every paint (4 ms at launch, while the server is busy), for the branch under it: these
    // lines draw no branches, each its own disclosure, so they are drawn here from the
    // delegate alone.
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    // Filled once for all rows; only the rectangle changes below. The delegate takes hover and
    // current from the model's tint, not from the option's state.
    initViewItemOption(&option);
    const QRect area = event->rect();
    // Starts at the row under the top of the exposed area. Below the last row indexAt() is
    // invalid, and nothing is drawn.
    for (QModelIndex index = indexAt(QPoint(0, area.top())); index.isValid(); index = indexBelow(index)) {
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom())
            break;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void SidebarTree::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // Asked for here and not in the constructor, so a tree that is never shown does not request
    // its roots.
    m_model->loadRoots();
}

void SidebarTree::open(const QModelIndex &index)
{
    // The validity test also covers a menu's persistent index whose row has been removed while the
    // menu was open.
    if (m_browser && index.isValid() && !m_model->isLoadingRow(index))
        m_browser->navigate(m_model->url(index), true, false);
}

void SidebarTree::openInNewTab(const QModelIndex &index)
{
    // The pane's host need not be an AppState; the cast then gives null and no tab is opened.
    auto *window = m_browser ? qobject_cast<AppState *>(m_browser->host()) : nullptr;
    if (window && index.isValid() && !m_model->isLoadingRow(index))
        window->addTab(m_model->url(index));
}

void SidebarTree::openLine(const QModelIndex &index)
{
    open(index);
}

bool SidebarTree::isLineExpanded(const QModelIndex &index) const
{
    return index.isValid() && !m_model->isLoadingRow(index) && m_store.expanded().contains(m_model->url(index));
}

void SidebarTree::setLineExpanded(const QModelIndex &index, bool expanded)
{
    // Asking for the state the line already has does nothing. A loading row counts as folded, so a
    // request to unfold it gets as far as toggle(), which turns it away.
    if (index.isValid() && isLineExpanded(index) != expanded)
        toggle(index);
}

void SidebarTree::toggle(const QModelIndex &index)
{
    if (!index.isValid() || m_model->isLoadingRow(index))
        return;
    const QUrl url = m_model->url(index);
    const bool opening = !m_store.expanded().contains(url);
    // The turn is set going before the store changes, so a repaint caused by that change finds the
    // animation running and does not jump to the final angle.
    m_turning = url;
    m_turn->stop();
    m_turn->setStartValue(opening ? 0.0 : 1.0);
    m_turn->setEndValue(opening ? 1.0 : 0.0);
    m_turn->start();
    m_store.toggleExpanded(url);
}

void SidebarTree::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Forgotten first, so a press that leads to nothing cannot be completed by a later release.
    // The index is persistent: it follows its row if others are added above, and turns invalid if
    // the row goes.
    m_pressed = QPersistentModelIndex();
    if (event->button() == Qt::MiddleButton && index.isValid() && !m_model->isLoadingRow(index)) {
        m_pressed = index;
        m_pressedButton = Qt::MiddleButton;
        return;
    }
    if (event->button() != Qt::LeftButton || !index.isValid() || m_model->isLoadingRow(index))
        return;
    m_pressedButton = Qt::LeftButton;
    // The chevron acts on the press and leaves m_pressed empty, so the release that follows does
    // not open the folder as well.
    if (index.data(FolderTreeModel::HasSubfoldersRole).toBool() && disclosureRect(index).contains(event->position().toPoint())) {
        toggle(index);
        return;
    }
    m_pressed = index;
}

void SidebarTree::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Opens only when press and release were the same button on the same line. Two invalid indexes
    // compare equal, so m_pressed has to be tested for validity too.
    if (event->button() == m_pressedButton && m_pressed.isValid() && index == m_pressed) {
        // A middle click opens the folder beside the pane's, as in the file views.
        if (event->button() == Qt::MiddleButton)
            openInNewTab(index);
        else if (event->button() == Qt::LeftButton)
            open(index);
    }
    m_pressed = QPersistentModelIndex();
}

void SidebarTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event and not as a press. Passing it on
    // lets two quick clicks on a chevron toggle it twice.
    mousePressEvent(event);
}

void SidebarTree::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_model->setHoveredURL(index.isValid() && !m_model->isLoadingRow(index) ? std::optional<QUrl>(m_model->url(index))
                                                                           : std::nullopt);
}

void SidebarTree::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    // No move event comes once the pointer is outside, so the hover would otherwise stay on the
    // last line.
    m_model->setHoveredURL(std::nullopt);
}

std::unique_ptr<QMenu> SidebarTree::menuFor(const QModelIndex &index)
{
    if (!index.isValid() || m_model->isLoadingRow(index))
        return nullptr;
    // The rows can change while the menu is open, so the actions keep a persistent index, which
    // open(), openInNewTab() and toggle() test again. Actions that need only the folder hold a
    // copy of its url.
    const QPersistentModelIndex line(index);
    const QUrl url = m_model->url(index);
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(tr("Open"), this, [this, line] { open(line); });
    menu->addAction(tr("Open in New Tab"), this, [this, line] { openInNewTab(line); });
    menu->addAction(m_store.expanded().contains(url) ? tr("Collapse") : tr("Expand"), this, [this, line] { toggle(line); });
    menu->addSeparator();
    // Counts as off while the setting has no stored value.
    const bool showFileManager =
        platform::DefaultsStore::shared().boolValue(QLatin1String(FolderMenuRules::kShowFileManagerKey)).value_or(false);
    if (showFileManager && FileManagerReveal::reachesAnotherFileManager())
        menu->addAction(tr("Show in File Manager"), this, [url] { FileManagerReveal::showItems({url}); });
    menu->addAction(tr("Copy Path"), this, [url] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // For a url that is not a local file only the decoded path is copied, without scheme or
        // host: %20 in it becomes a space.
        clipboard->setText(url.isLocalFile() ? platform::localPathOrEmpty(url) : url.path(QUrl::FullyDecoded));
    });
    const QString name = index.data(Qt::DisplayRole).toString();
    menu->addAction(tr("Get Info"), this, [url, name] { FolderContextMenuModel::showFolderInfo(url, name); });
    menu->setTitle(name);
    menu->setAccessibleName(name);
    return menu;
}

void SidebarTree::contextMenuEvent(QContextMenuEvent *event)
{
    // The tree is made anew with the sidebar's rows: its menu then goes with it.
    if (std::unique_ptr<QMenu> menu = menuFor(indexAt(event->pos())))
        execSidebarMenu(std::move(menu), event->globalPos());
}

double SidebarTree::topInSection(const QModelIndex &index) const
{
    if (!m_sectionDrop)
        return 0;
    const QRect row = visualRect(index);
    // Looks upwards for the widget named as the proxy's coordinate space, so the line's top is
    // given in the section's own coordinates. If no ancestor has that name, the window's
    // coordinates are used.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->objectName() == m_sectionDrop->space)
            return viewport()->mapTo(ancestor, QPoint(0, row.top())).y();
    }
    return viewport()->mapTo(window(), QPoint(0, row.top())).y();
}

// Makes a fresh drop for each event; nothing is kept between them but m_dragOver. The drop holds
// the caller's `targeted` pointer, so it must not outlive the calling method.
TreeRowDrop SidebarTree::lineDrop(const QModelIndex &index, bool *targeted)
{
    TreeRowDrop drop;
    drop.targeted = targeted;
    drop.sectionDrop = m_sectionDrop;
    drop.topInSection = topInSection(index);
    const QUrl folder = m_model->url(index);
    drop.performFiles = [this, folder](const QList<QUrl> &urls) { dropFiles(urls, folder, m_browser, m_store); };
    return drop;
}

void SidebarTree::dropFiles(const QList<QUrl> &urls, const QUrl &folder, BrowserState *pane, TreeStore &store)
{
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // gone.
    dropSteps(urls, folder, pane, &store);
}

void SidebarTree::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void SidebarTree::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!event->mimeData() || !index.isValid() || m_model->isLoadingRow(index)) {
        // The pointer has left the last line for empty space or a loading row, so that line has to
        // be told and its tint taken away.
        if (m_dragOver.isValid())
            dragLeaveEvent(nullptr);
        event->ignore();
        return;
    }
    bool targeted = false;
    TreeRowDrop drop = lineDrop(index, &targeted);
    if (!drop.validate(*event->mimeData())) {
        event->ignore();
        return;
    }
    // The height within the line: with the pointer at 60 and the third line starting at 50, y is
    // 10.
    const double y = at.y() - visualRect(index).top();
    // entered() is sent once per line, and the line left behind gets its exited() first. Moves
    // within one line only reach updated().
    if (m_dragOver != index) {
        if (m_dragOver.isValid())
            dragLeaveEvent(nullptr);
        m_dragOver = index;
        drop.entered(*event->mimeData(), y);
        // Read only after entered(), which can set `targeted` through the pointer given to
        // lineDrop().
        m_model->setDropTargetURL(targeted ? std::optional<QUrl>(m_model->url(index)) : std::nullopt);
    }
    event->setDropAction(drop.updated(*event->mimeData(), y));
    event->accept();
}

void SidebarTree::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_dragOver.isValid()) {
        bool targeted = true;
        lineDrop(m_dragOver, &targeted).exited();
    }
    m_dragOver = QPersistentModelIndex();
    m_model->setDropTargetURL(std::nullopt);
}

void SidebarTree::dropEvent(QDropEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // The drag is over whatever comes of it, so the line and its tint are reset before any of the
    // early returns.
    m_dragOver = QPersistentModelIndex();
    m_model->setDropTargetURL(std::nullopt);
    if (!event->mimeData() || !index.isValid() || m_model->isLoadingRow(index)) {
        event->ignore();
        return;
    }
    bool targeted = false;
    TreeRowDrop drop = lineDrop(index, &targeted);
    // The data is checked again because this drop is a new one, and performDrop() runs only if
    // that check passes. If either refuses, the event is ignored.
    if (!drop.validate(*event->mimeData()) || !drop.performDrop(*event->mimeData(), at.y() - visualRect(index).top())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace wf
