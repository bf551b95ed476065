/*
 * Builds the Drawer column and keeps it in step with the service. Clicks, typed text and arrow
 * keys go to `DrawerService`, and the view follows the signals that come back from it, from the
 * Shelf and from the recents cache. The follow methods mostly choose what is visible and queue a
 * layout; relayout() then places the column and handles by hand, writes the frame back to the
 * service and reports the clickable region.
 */
#include "drawer/widgets/DrawerContentView.h"

#include "drawer/DrawerLayout.h"
#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerCards.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerHandles.h"
#include "drawer/widgets/DrawerPathBar.h"
#include "drawer/widgets/DrawerPlacesTree.h"
#include "drawer/widgets/DrawerSearchResults.h"
#include "drawer/widgets/ShelfIsland.h"
#include "sidebar/RecentsCache.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

constexpr int kGap = 10;
constexpr int kHandle = 10;
// Serves both as the layout's margin and as the outset in relayout(), so the two cancel out and
// the cards fill exactly the placed frame.
constexpr int kShadowRoom = int(DrawerLayout::kPadding);

/// Whether the query holds something besides spaces and tabs (newlines count as text).
bool hasSearchText(const QString &query)
{
    return std::any_of(query.cbegin(), query.cend(), [](QChar c) { return c != u' ' && c != u'\t'; });
}

/// `rect` as a rounded shape, in a region.
QRegion roundedRegion(const QRect &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

QString DrawerView::searchHelp()
{
    //: Drawer: tooltip of the search button
    return tr("Search");
}

QString DrawerView::backHelp()
{
    //: Drawer: tooltip of the search button while searching
    return tr("Back to the folder");
}

DrawerView::DrawerView(QWidget *parent)
    : DrawerView(DrawerService::shared(), parent)
{
}

DrawerView::DrawerView(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.view"));
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("drawer.column"));
    m_stack = new QVBoxLayout(m_column);
    // The column's widget reaches over the padding all round, so the cards' shadows fall
    // inside it rather than being cut at its edge; the column itself is the inner frame.
    m_stack->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    m_stack->setSpacing(kGap);

    // The move handle, only while pinned, fading in and out.
    m_grabberRow = new QWidget(m_column);
    // The wrapper row is what gets hidden: a hidden widget drops out of the stack together with
    // its gap. The opacity effect sits on the grabber inside.
    auto *grabberRow = new QHBoxLayout(m_grabberRow);
    grabberRow->setContentsMargins(0, 0, 0, 0);
    m_grabber = new DrawerGrabber(drawer, m_grabberRow);
    grabberRow->addWidget(m_grabber, 0, Qt::AlignHCenter);
    m_grabberFade = new QGraphicsOpacityEffect(m_grabber);
    m_grabber->setGraphicsEffect(m_grabberFade);
    m_grabberAnimation = new QPropertyAnimation(m_grabberFade, "opacity", this);
    m_grabberAnimation->setDuration(int(kShelfDefaultAnimation.count()));
    m_grabberAnimation->setEasingCurve(kShelfDefaultEasing);
    m_stack->addWidget(m_grabberRow);

    // The header.
    // The header is a row of the column itself, so that its surfaces' shadows fall inside it.
    QWidget *header = m_column;
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(8);
    m_pathBar = new DrawerPathBar(drawer, header);
    m_searchField = new DrawerSearchField(header);
    // Path bar and field have the same stretch and show one at a time, so either takes the width
    // the two buttons leave.
    m_header->addWidget(m_pathBar, 1);
    m_header->addWidget(m_searchField, 1);
    m_searchButton = new DrawerRoundButton(QStringLiteral("magnifyingglass"), false, searchHelp(), header);
    m_searchButton->setObjectName(QStringLiteral("drawer.search"));
    m_header->addWidget(m_searchButton);
    m_pinButton = new DrawerPinButton(drawer, header);
    m_header->addWidget(m_pinButton);
    m_stack->addLayout(m_header);

    // The bodies; one shows at a time.
    m_results = new DrawerResultsModule(drawer, m_column);
    m_stack->addWidget(m_results);
    m_tree = new DrawerTreeModule(drawer, m_column);
    m_stack->addWidget(m_tree);
    m_shelf = new DrawerShelfModule(drawer, m_column);
    m_stack->addWidget(m_shelf);
    m_folder = new DrawerFolderModule(drawer, m_column);
    m_stack->addWidget(m_folder);
    m_recents = new DrawerRecentsModule(drawer, m_column);
    m_stack->addWidget(m_recents);

    m_widthHandle = new DrawerWidthHandle(drawer, this);
    m_heightHandle = new DrawerHeightHandle(drawer, this);

    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { m_drawer.setIsSearching(!m_drawer.isSearching()); });
    connect(m_searchField, &DrawerSearchField::textChanged, this, [this](const QString &text) { m_drawer.setQuery(text); });
    connect(m_searchField->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_drawer.openHighlighted(); });
    m_searchField->lineEdit()->installEventFilter(this);
    // The query can also change from outside the field, so it is written back. The body follows,
    // since text appearing or vanishing switches the results on or off.
    connect(&drawer, &DrawerService::queryChanged, this, [this] {
        m_searchField->setText(m_drawer.query());
        followBody();
    });
    connect(&drawer, &DrawerService::isSearchingChanged, this, &DrawerView::followSearching);
    connect(&drawer, &DrawerService::showsTreeChanged, this, &DrawerView::followBody);
    connect(&drawer, &DrawerService::folderChanged, this, &DrawerView::followBody);
    connect(&drawer, &DrawerService::isPinnedChanged, this, &DrawerView::followPinned);
    connect(&drawer, &DrawerService::pinnedTopChanged, this, &DrawerView::scheduleRelayout);
    connect(&drawer, &DrawerService::railAnchorChanged, this, &DrawerView::scheduleRelayout);
    connect(&drawer, &DrawerService::maxHeightChanged, this, &DrawerView::scheduleRelayout);
    connect(&drawer, &DrawerService::edgeChanged, this, &DrawerView::scheduleRelayout);
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &DrawerView::followBody);
    connect(&RecentsCache::shared(), &RecentsCache::itemsChanged, this, &DrawerView::followRecents);
    // A card that changes its size makes the column receive a layout request. The view watches for
    // it because no parent layout would resize the column.
    m_column->installEventFilter(this);

    m_searchField->setText(drawer.query());
    followRecents();
    // The first showing sets no focus.
    m_searchField->setVisible(drawer.isSearching());
    m_pathBar->setVisible(!drawer.isSearching());
    m_searchButton->setSymbol(drawer.isSearching() ? QStringLiteral("xmark") : QStringLiteral("magnifyingglass"));
    m_searchButton->setHelp(drawer.isSearching() ? backHelp() : searchHelp());
    m_grabberRow->setVisible(drawer.isPinned());
    m_grabberFade->setOpacity(drawer.isPinned() ? 1 : 0);
    followBody();
}

DrawerView::~DrawerView() = default;

QRect DrawerView::columnGeometry() const
{
    return m_column->geometry().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
}

QRect DrawerView::opaqueFrame() const
{
    // The handles straddle the column's edges: the frame reaches over them all round.
    return columnGeometry().adjusted(-kHandle / 2, -kHandle / 2, kHandle / 2, kHandle / 2);
}

// Asks isHidden() rather than isVisible(), so the answer holds even before the window is shown.
// The order is the one in which the constructor stacks the cards.
QList<QWidget *> DrawerView::bodyCards() const
{
    QList<QWidget *> cards;
    for (QWidget *card : {static_cast<QWidget *>(m_results), static_cast<QWidget *>(m_tree), static_cast<QWidget *>(m_shelf),
                          static_cast<QWidget *>(m_folder), static_cast<QWidget *>(m_recents)}) {
        if (!card->isHidden())
            cards << card;
    }
    return cards;
}

void DrawerView::followSearching()
{
    const bool searching = m_drawer.isSearching();
    m_searchField->setVisible(searching);
    m_pathBar->setVisible(!searching);
    m_searchButton->setSymbol(searching ? QStringLiteral("xmark") : QStringLiteral("magnifyingglass"));
    m_searchButton->setHelp(searching ? backHelp() : searchHelp());
    if (searching)
        m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
    else
        m_searchField->lineEdit()->clearFocus();
    followBody();
}

// Results win over the tree, and the tree over the cards. Searching for two spaces while the tree
// shows leaves `results` false and `tree` true, so the tree stays. Folder and Recents exclude each
// other, so one of them shows whenever `cards` is true, below the Shelf if that has items.
void DrawerView::followBody()
{
    const bool results = m_drawer.isSearching() && hasSearchText(m_drawer.query());
    const bool tree = !results && m_drawer.showsTree();
    const bool cards = !results && !tree;
    m_results->setVisible(results);
    m_tree->setVisible(tree);
    m_shelf->setVisible(cards && !ShelfService::shared().items().isEmpty());
    m_folder->setVisible(cards && m_drawer.folder().has_value());
    m_recents->setVisible(cards && !m_drawer.folder().has_value());
    scheduleRelayout();
}

// Pinning shows the row before the fade starts; unpinning hides it only once the fade has ended,
// as hiding it at once would leave no fade to see.
void DrawerView::followPinned()
{
    const bool pinned = m_drawer.isPinned();
    m_grabberAnimation->stop();
    if (pinned)
        m_grabberRow->setVisible(true);
    // Starting from the current opacity lets a fade reversed at 0.4 go back from 0.4 without a
    // jump.
    m_grabberAnimation->setStartValue(m_grabberFade->opacity());
    m_grabberAnimation->setEndValue(pinned ? 1.0 : 0.0);
    // Removes the handler of the previous run; otherwise each change of pinning would add one
    // more.
    disconnect(m_grabberAnimation, &QPropertyAnimation::finished, this, nullptr);
    connect(m_grabberAnimation, &QPropertyAnimation::finished, this, [this] {
        m_grabberRow->setVisible(m_drawer.isPinned());
        scheduleRelayout();
    });
    m_grabberAnimation->start();
    scheduleRelayout();
}

void DrawerView::followRecents()
{
    m_recents->setItems(DrawerService::recentFiles(RecentsCache::shared().items()));
}

bool DrawerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Up and Down are consumed here, moving the highlight by -1 or +1; other keys go on to the
        // field.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            m_drawer.moveHighlight(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        scheduleRelayout();
    return QWidget::eventFilter(watched, event);
}

bool DrawerView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void DrawerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DrawerView::scheduleRelayout()
{
    // One layout per turn, however many signals asked for it.
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    // The flag is cleared before the layout runs, so a change made during relayout() can queue
    // another pass. With the view as context, a pending call is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        relayout();
    });
}

// With 20 px of padding, a 400 x 600 view leaves bounds of 360 x 560. A view too small for its
// padding returns early and keeps its earlier frame and region.
void DrawerView::relayout()
{
    const double padding = DrawerLayout::kPadding;
    const QRectF bounds = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    // Applies pending changes first, so that the size hint below counts the cards shown now.
    m_column->layout()->activate();
    // The hint includes the shadow margins, which are not part of the frame. With 20 px of room, a
    // hint of 540 means 500 wanted, and a limit of 450 then cuts that to 450.
    double wanted = m_column->sizeHint().height() - 2 * kShadowRoom;
    if (const std::optional<double> &limit = m_drawer.maxHeight())
        wanted = std::min(wanted, *limit);
    const QRect frame = DrawerLayout::placement(bounds, wanted, m_drawer.pinnedTop(), m_drawer.railAnchor()).toAlignedRect();
    m_column->setGeometry(frame.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));

    const bool rightEdge = m_drawer.edge() == DrawerService::Edge::right;
    // The strip is centred on the edge away from the screen's. QRect::right() is the last pixel
    // inside, hence the + 1: a frame starting at 100 and 360 wide has right() 459, so its strip
    // covers 455 to 464.
    const int handleX = rightEdge ? frame.left() - kHandle / 2 : frame.right() + 1 - kHandle / 2;
    m_widthHandle->setGeometry(handleX, frame.top(), kHandle, frame.height());
    m_heightHandle->setGeometry(frame.left(), frame.bottom() + 1 - kHandle / 2, frame.width(), kHandle);
    m_widthHandle->raise();
    m_heightHandle->raise();

    // The frame in window coordinates, written quietly for the handles to read.
    const QPoint inWindow = mapTo(window(), frame.topLeft());
    m_drawer.stackTop = inWindow.y();
    m_drawer.stackHeight = frame.height();

    // What the column draws takes clicks; the rest of the window lets them through.
    QRegion region;
    // isVisibleTo() is needed besides isHidden(): the grabber itself is not hidden when its row
    // is.
    const auto add = [&](QWidget *widget, double radius) {
        if (widget->isHidden() || !widget->isVisibleTo(this) || widget->width() <= 0)
            return;
        // Clipped to the frame, so that a card reaching past it takes no clicks out there.
        const QRect inView(widget->mapTo(this, QPoint(0, 0)), widget->size());
        region += roundedRegion(inView.intersected(frame.adjusted(0, 0, 0, 0)), radius);
    };
    add(m_grabber, 0);
    add(m_pathBar, DrawerPathBar::kHeight / 2.0);
    add(m_searchField, DrawerSearchField::kHeight / 2.0);
    add(m_searchButton, DrawerRoundButton::kSize / 2.0);
    add(m_pinButton, DrawerRoundButton::kSize / 2.0);
    for (QWidget *card : bodyCards())
        add(card, 24);
    region += m_widthHandle->geometry();
    region += m_heightHandle->geometry();
    region.translate(mapTo(window(), QPoint(0, 0)));
    // Many triggers lead to the same outcome; listeners hear only of a changed region.
    if (region != m_interactive) {
        m_interactive = region;
        Q_EMIT interactiveRegionChanged(m_interactive);
    }
}

} // namespace wf
