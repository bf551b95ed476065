#include "diskspace/widgets/DiskMapView.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/DiskMapLayout.h"
#include "diskspace/widgets/DiskMapCanvas.h"
#include "diskspace/widgets/DiskMapParts.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/icons/FileIcons.h"
#include "model/icons/IconImage.h"
#include "model/locations/LocationPredicates.h"
#include "operations/DiskSpaceTrash.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FadeOutSnapshot.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

QString nameOf(const DiskNode &node)
{
    return QString::fromUtf8(node.name.data(), qsizetype(node.name.size()));
}

bool holds(const DiskNode *folder, const DiskNode *node)
{
    for (const DiskNode *up = node ? node->parent : nullptr; up; up = up->parent) {
        if (up == folder)
            return true;
    }
    return false;
}

/// The tray's frame: a rounded floating fill, its border the accent while a drag is over it.
class TrayFrame : public QWidget
{
public:
    using QWidget::QWidget;
    bool targeted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(ThemeService::floatingStyle());
        QColor border = themedColor(&ThemeColors::separator, SystemColors::separator);
        double width = 1;
        if (targeted) {
            border = themedColor(&ThemeColors::accent, SystemColors::accent);
            width = 1.5;
        } else {
            border.setAlphaF(border.alphaF() * 0.6f);
        }
        painter.setPen(QPen(border, width));
        painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
    }
};

/// The tray's symbol on its faint rounded square.
class TraySymbol : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.end();
        QLabel::paintEvent(event);
    }
};

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

/// The tray's hint: a dashed rounded frame around its text.
class DashedHint : public QLabel
{
public:
    using QLabel::QLabel;
    QColor dashes;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(dashes, 1);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

DiskMapStyle DiskMapView::storedStyle()
{
    return platform::DefaultsStore::shared().stringValue(QLatin1String(kStyleKey)) == u"sunburst" ? DiskMapStyle::sunburst
                                                                                                  : DiskMapStyle::treemap;
}

void DiskMapView::storeStyle(DiskMapStyle style)
{
    platform::DefaultsStore::shared().setString(QLatin1String(kStyleKey),
                                                style == DiskMapStyle::sunburst ? QStringLiteral("sunburst") : QStringLiteral("treemap"));
}

DiskMapView::DiskMapView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_style(storedStyle())
{
    setObjectName(QStringLiteral("diskMap"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 18, 0, 16);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // While the volume is checked.
    auto *placeholder = new QWidget(m_pages);
    auto *waiting = new QVBoxLayout(placeholder);
    waiting->setSpacing(10);
    waiting->addStretch(1);
    m_bar = new QProgressBar(placeholder);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(220);
    m_bar->setAccessibleName(tr("Checking"));
    m_spinner = new SmallSpinner(placeholder);
    m_checking = new QLabel(placeholder);
    m_checking->setObjectName(QStringLiteral("diskMapChecking"));
    m_checking->setAlignment(Qt::AlignCenter);
    m_checking->setFont(diskMapFont(m_checking->font(), 12));
    waiting->addWidget(m_bar, 0, Qt::AlignHCenter);
    waiting->addWidget(m_spinner, 0, Qt::AlignHCenter);
    waiting->addWidget(m_checking, 0, Qt::AlignHCenter);
    waiting->addStretch(1);
    m_pages->addWidget(placeholder);

    auto *content = new QWidget(m_pages);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(12);

    auto *crumbRow = new QHBoxLayout;
    crumbRow->setSpacing(4);
    m_crumbs = new QHBoxLayout;
    m_crumbs->setSpacing(4);
    crumbRow->addLayout(m_crumbs);
    crumbRow->addStretch(1);
    m_focusSize = new QLabel(content);
    m_focusSize->setObjectName(QStringLiteral("diskMapFocusSize"));
    crumbRow->addWidget(m_focusSize);
    m_focusSize->setFont(diskMapFont(m_focusSize->font(), 12, QFont::DemiBold));
    m_pill = new DiskMapStylePill(content);
    m_pill->setObjectName(QStringLiteral("diskMapStylePill"));
    connect(m_pill, &DiskMapStylePill::picked, this,
            [this](int index) { setStyle(index == 1 ? DiskMapStyle::sunburst : DiskMapStyle::treemap); });
    crumbRow->addWidget(m_pill);
    column->addLayout(crumbRow);

    const DiskMapActions actions{[this](DiskNode *node) { open(node); },
                                 [this](DiskNode *node, QPoint at) { showMenu(node, at); },
                                 [this](DiskNode *node) { startDrag(node); }};
    auto *mapRow = new QHBoxLayout;
    mapRow->setSpacing(20);
    m_maps = new QStackedWidget(content);
    m_treemap = new TreemapView(actions, m_maps);
    m_treemap->setAccessibleName(tr("Disk map"));
    m_sunburst = new SunburstView(actions, [this] { goUp(); }, m_maps);
    m_sunburst->setAccessibleName(tr("Disk map"));
    m_maps->addWidget(m_treemap);
    m_maps->addWidget(m_sunburst);
    mapRow->addWidget(m_maps, 1);
    auto *side = new QVBoxLayout;
    side->setSpacing(2);
    m_largestTitle = new QLabel(content);
    m_largestTitle->setObjectName(QStringLiteral("diskMapLargestTitle"));
    m_largestTitle->setFont(diskMapFont(m_largestTitle->font(), 11, QFont::DemiBold));
    m_largestTitle->setContentsMargins(0, 0, 0, 6);
    side->addWidget(m_largestTitle);
    m_largest = new QListWidget(content);
    m_largest->setObjectName(QStringLiteral("diskMapLargest"));
    m_largest->setFixedWidth(250);
    m_largest->setFrameShape(QFrame::NoFrame);
    m_largest->setContextMenuPolicy(Qt::CustomContextMenu);
    m_largest->setDragEnabled(false);
    m_largest->setMouseTracking(true);
    m_largest->setSpacing(0);
    m_largest->setUniformItemSizes(true);
    m_largest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows draw their own fills; the list's own highlight would hide them.
    m_largest->setStyleSheet(QStringLiteral("QListWidget#diskMapLargest { background: transparent; }"));
    m_rowsDelegate = new LargestRowDelegate(m_largest);
    m_largest->setItemDelegate(m_rowsDelegate);
    m_eye = new QToolButton(m_largest->viewport());
    m_eye->setObjectName(QStringLiteral("diskMapQuickLookRow"));
    m_eye->setAutoRaise(true);
    m_eye->setFixedSize(16, 16);
    m_eye->setIconSize(QSize(12, 12));
    m_eye->setToolTip(tr("Quick Look"));
    m_eye->hide();
    connect(m_eye, &QToolButton::clicked, this, [this] {
        if (QListWidgetItem *item = m_largest->item(m_rowsDelegate->hoveredRow()))
            quickLook(static_cast<DiskNode *>(item->data(LargestRowDelegate::nodeRole).value<void *>()));
    });
    // A row drags its item as a tile does; Space previews the selected row.
    m_largest->viewport()->installEventFilter(this);
    m_largest->installEventFilter(this);
    connect(m_largest, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        open(static_cast<DiskNode *>(item->data(Qt::UserRole).value<void *>()));
    });
    connect(m_largest, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        open(static_cast<DiskNode *>(item->data(Qt::UserRole).value<void *>()));
    });
    // The map follows the row the keyboard moves to, so that a screen reader's row and the
    // highlighted tile or sector are one.
    connect(m_largest, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *row) {
        if (m_fillingList || !row || !m_largest->hasFocus())
            return;
        m_selected = static_cast<DiskNode *>(row->data(LargestRowDelegate::nodeRole).value<void *>());
        m_treemap->setSelectedNode(m_selected);
        m_sunburst->setSelectedNode(m_selected);
    });
    connect(m_largest, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QListWidgetItem *item = m_largest->itemAt(at))
            showMenu(static_cast<DiskNode *>(item->data(Qt::UserRole).value<void *>()), m_largest->viewport()->mapToGlobal(at));
    });
    side->addWidget(m_largest, 1);
    mapRow->addLayout(side);
    column->addLayout(mapRow, 1);

    // The tray.
    auto *tray = new TrayFrame(content);
    m_tray = tray;
    tray->setObjectName(QStringLiteral("diskMapTray"));
    tray->setAcceptDrops(true);
    tray->installEventFilter(this);
    auto *trayRow = new QHBoxLayout(tray);
    trayRow->setContentsMargins(16, 14, 16, 14);
    trayRow->setSpacing(14);
    m_trayIcon = new TraySymbol(tray);
    m_trayIcon->setFixedSize(40, 40);
    m_trayIcon->setAlignment(Qt::AlignCenter);
    trayRow->addWidget(m_trayIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *collectedTitle = new QLabel(tr("Collected"), tray);
    collectedTitle->setFont(diskMapFont(collectedTitle->font(), 13, QFont::DemiBold));
    titles->addWidget(collectedTitle);
    m_traySubtitle = new QLabel(tray);
    m_traySubtitle->setObjectName(QStringLiteral("diskMapTraySubtitle"));
    m_traySubtitle->setFont(diskMapFont(m_traySubtitle->font(), 12));
    titles->addWidget(m_traySubtitle);
    trayRow->addLayout(titles);
    auto *hint = new DashedHint(tr("Drag items here to move them to the Trash together"), tray);
    m_trayHint = hint;
    m_trayHint->setMinimumHeight(36);
    m_trayHint->setFont(diskMapFont(m_trayHint->font(), 12));
    m_trayHint->setAlignment(Qt::AlignCenter);
    m_trayHint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    trayRow->addWidget(m_trayHint, 1);
    auto *chipScroller = new QScrollArea(tray);
    m_chipScroller = chipScroller;
    chipScroller->setFrameShape(QFrame::NoFrame);
    chipScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroller->setWidgetResizable(true);
    m_chips = new QWidget(chipScroller);
    m_chips->setObjectName(QStringLiteral("diskMapTrayChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    m_chipRow->addStretch(1);
    chipScroller->setWidget(m_chips);
    // The chips lie on the tray's own fill: the scroller paints no background of its own.
    chipScroller->viewport()->setAutoFillBackground(false);
    m_chips->setAutoFillBackground(false);
    chipScroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    chipScroller->setFixedHeight(36);
    trayRow->addWidget(chipScroller, 1);
    m_trashButton = new PillStyleButton(tr("Move to Trash"), PillButtonStyle{.prominent = true}, tray);
    m_trashButton->setIcon(QIcon(symbolPixmap(QStringLiteral("trash"), 13, Qt::white, devicePixelRatioF())));
    m_trashButton->setObjectName(QStringLiteral("diskMapTrayTrash"));
    connect(m_trashButton, &QAbstractButton::clicked, this, &DiskMapView::trashCollected);
    trayRow->addWidget(m_trashButton);
    column->addWidget(tray);
    m_pages->addWidget(content);

    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::currentStateChanged, this, &DiskMapView::refresh);
    connect(&service, &DiskSpaceService::selectedVolumeChanged, this, &DiskMapView::refresh);
    connect(&ThemeService::shared(), &ThemeService::currentChanged, this, &DiskMapView::recolor);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, &DiskMapView::recolor);
    recolor();
    setStyle(m_style);
    refresh();
}

DiskMapView::~DiskMapView() = default;

void DiskMapView::recolor()
{
    // What the theme colours beyond the palette the application gives every widget.
    const QColor secondary = ControlColors::secondary();
    for (QWidget *label : {static_cast<QWidget *>(m_checking), static_cast<QWidget *>(m_focusSize), static_cast<QWidget *>(m_largestTitle),
                           static_cast<QWidget *>(m_traySubtitle)})
        setTextColor(label, secondary);
    QPalette bar = m_bar->palette();
    bar.setColor(QPalette::Highlight, ControlColors::accent());
    m_bar->setPalette(bar);
    m_eye->setIcon(QIcon(symbolPixmap(QStringLiteral("eye"), 12, secondary, devicePixelRatioF())));
    rebuildTray();
}

void DiskMapView::setStyle(DiskMapStyle style)
{
    if (style != m_style) {
        m_style = style;
        storeStyle(style);
    }
    m_pill->setChosen(style == DiskMapStyle::sunburst ? 1 : 0);
    QWidget *showing = style == DiskMapStyle::sunburst ? static_cast<QWidget *>(m_sunburst) : m_treemap;
    // The map going away fades out over the one that comes.
    if (m_maps->currentWidget() != showing && DiskMapMotion::enabled())
        FadeOutSnapshot::cover(m_maps->currentWidget());
    m_maps->setCurrentWidget(showing);
}

DiskNode *DiskMapView::focusNode() const
{
    if (m_focus)
        return m_focus;
    if (!m_result || !m_result->root)
        return nullptr;
    const DiskSpaceService &service = DiskSpaceService::shared();
    if (service.selectedVolume() == DiskSpaceService::startupVolume()) {
        if (DiskNode *home = m_result->root->node(platform::fileUrl(platform::homeFolderPath())))
            return home;
    }
    return m_result->root;
}

bool DiskMapView::showsPlaceholder() const
{
    return m_pages->currentIndex() == 0;
}

std::optional<double> DiskMapView::placeholderProgress() const
{
    if (m_bar->isHidden())
        return std::nullopt;
    return m_bar->value() / 1000.0;
}

QString DiskMapView::placeholderText() const
{
    return m_checking->text();
}

QStringList DiskMapView::crumbTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_crumbs->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(m_crumbs->itemAt(i)->widget()))
            titles << button->text();
    }
    return titles;
}

QString DiskMapView::traySubtitle() const
{
    return m_traySubtitle->text();
}

void DiskMapView::refresh()
{
    const DiskSpaceService::VolumeState &current = DiskSpaceService::shared().currentState();
    const DiskNode *oldRoot = m_result ? m_result->root : nullptr;
    const DiskNode *newRoot = current.result ? current.result->root : nullptr;
    if (oldRoot != newRoot) {
        // Another tree: it opens at its default focus with an empty tray.
        m_result = current.result;
        m_focus = nullptr;
        m_selected = nullptr;
        m_collected.clear();
    }
    if (!newRoot) {
        // The canvases point into the tree that just went (a volume unmounted, say): they must
        // forget it before anything lays them out again.
        m_treemap->setFocusNode(nullptr, current.treeRevision);
        m_sunburst->setFocusNode(nullptr, current.treeRevision);
        m_treemap->setSelectedNode(nullptr);
        m_sunburst->setSelectedNode(nullptr);
        m_pages->setCurrentIndex(0);
        const qint64 used = current.usage ? current.usage->userData : 0;
        m_bar->setVisible(used >= 1);
        m_spinner->setVisible(used < 1);
        if (used >= 1)
            m_bar->setValue(int(1000 * std::min(0.98, double(current.progress.bytes) / double(used))));
        //: The disk map while the volume is checked; %1 is a size
        m_checking->setText(tr("Checking %1 so far. The map appears when it’s done.").arg(platform::formattedByteCount(current.progress.bytes)));
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    setFocusPolicy(Qt::ClickFocus);
    m_pages->setCurrentIndex(1);
    showFocus();
}

void DiskMapView::showFocus()
{
    DiskNode *focus = focusNode();
    const quint64 revision = DiskSpaceService::shared().currentState().treeRevision;
    m_treemap->setFocusNode(focus, revision);
    m_sunburst->setFocusNode(focus, revision);
    m_treemap->setSelectedNode(m_selected);
    m_sunburst->setSelectedNode(m_selected);
    const DiskNode *root = m_result ? m_result->root : nullptr;
    const std::optional<VolumeUsage> &usage = DiskSpaceService::shared().currentState().usage;
    const QString volumeName = usage && !usage->name.isEmpty() ? usage->name : root ? nameOf(*root) : QString();
    m_sunburst->setTitle(focus == root ? volumeName : focus ? nameOf(*focus) : QString(), focus && focus != root);
    m_focusSize->setText(platform::formattedByteCount(focus ? focus->size : 0));
    rebuildCrumbs();
    rebuildList();
    rebuildTray();
}

void DiskMapView::rebuildCrumbs()
{
    while (QLayoutItem *item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<DiskNode *> chain;
    for (DiskNode *node = focusNode(); node; node = node->parent)
        chain.prepend(node);
    const DiskNode *root = m_result ? m_result->root : nullptr;
    for (DiskNode *node : std::as_const(chain)) {
        if (node != chain.first()) {
            auto *chevron = new QLabel(this);
            chevron->setPixmap(symbolPixmap(QStringLiteral("chevron.right"), 9, ControlColors::tertiary(), devicePixelRatioF(), true));
            m_crumbs->addWidget(chevron);
        }
        QString title = nameOf(*node);
        QString symbol;
        if (node == root) {
            const std::optional<VolumeUsage> &usage = DiskSpaceService::shared().currentState().usage;
            if (usage && !usage->name.isEmpty())
                title = usage->name;
            // The disk that holds the home, as the page's header marks it.
            const bool startup = DiskSpaceService::shared().selectedVolume() == DiskSpaceService::startupVolume();
            symbol = startup ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive");
        }
        auto *crumb = new DiskMapCrumb(title, symbol, node == chain.last(), this);
        crumb->setProperty("symbolName", symbol);
        connect(crumb, &QPushButton::clicked, this, [this, node] { focusOn(node); });
        m_crumbs->addWidget(crumb);
    }
}

void DiskMapView::rebuildList()
{
    DiskNode *focus = focusNode();
    m_largestTitle->setText(tr("Largest in %1").arg(focus ? nameOf(*focus) : QString()));
    m_fillingList = true;
    const auto filled = qScopeGuard([this] { m_fillingList = false; });
    m_largest->clear();
    if (!focus)
        return;
    const std::size_t shown = std::min<std::size_t>(12, focus->children.size());
    // The bars are in proportion to the largest item, which comes first.
    const double largest = shown > 0 ? std::max<double>(1, double(focus->children[0]->size)) : 1;
    const DiskMapPlaces places = DiskMapPlaces::current();
    for (std::size_t i = 0; i < shown; ++i) {
        DiskNode *child = focus->children[i];
        const QString size = platform::formattedByteCount(child->size);
        auto *item = new QListWidgetItem(nameOf(*child), m_largest);
        item->setData(LargestRowDelegate::nodeRole, QVariant::fromValue<void *>(child));
        item->setData(LargestRowDelegate::colorRole, int(mapColor(*child, places)));
        item->setData(LargestRowDelegate::fractionRole, double(child->size) / largest);
        item->setData(LargestRowDelegate::sizeTextRole, size);
        item->setData(LargestRowDelegate::selectedRole, child == m_selected);
        item->setData(Qt::AccessibleTextRole, nameOf(*child) + QStringLiteral(", ") + size);
        if (child == m_selected) {
            item->setSelected(true);
            m_largest->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    // After a folder opened from the keyboard, the arrows start at its first row.
    if (!m_largest->currentItem() && m_largest->count() > 0)
        m_largest->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    m_rowsDelegate->setHoveredRow(-1);
    placeEye();
}

void DiskMapView::placeEye()
{
    const int row = m_rowsDelegate->hoveredRow();
    QListWidgetItem *item = row >= 0 ? m_largest->item(row) : nullptr;
    if (!item) {
        m_eye->hide();
        return;
    }
    const QRect rowRect = m_largest->visualItemRect(item);
    QFont font = m_largest->font();
    font.setPointSizeF(12);
    const int sizeWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(item->data(LargestRowDelegate::sizeTextRole).toString())));
    m_eye->move(rowRect.right() - 8 - sizeWidth - 8 - 16, rowRect.center().y() - 8);
    m_eye->setAccessibleName(tr("Quick Look %1").arg(item->text()));
    m_eye->show();
    m_eye->raise();
}

void DiskMapView::rebuildTray()
{
    // Chips of items that left slide out where they are; those of new items slide in at the
    // end, where the tray's order puts them. An emptied tray shows its hint at once.
    const bool empty = m_collected.isEmpty();
    m_trayHint->setVisible(empty);
    m_chipScroller->setVisible(!empty);
    QList<DiskNode *> chipped;
    for (int i = 0; i < m_chipRow->count(); ++i) {
        auto *chip = qobject_cast<DiskMapTrayChip *>(m_chipRow->itemAt(i)->widget());
        if (!chip || chip->isLeaving())
            continue;
        if (empty) {
            chip->hide();
            chip->deleteLater();
        } else if (!m_collected.contains(chip->node())) {
            chip->leave();
        } else {
            chipped << chip->node();
        }
    }
    qint64 total = 0;
    for (DiskNode *node : std::as_const(m_collected)) {
        total += node->size;
        if (chipped.contains(node))
            continue;
        const QUrl url = node->url();
        std::optional<IconImage> image = FileIcons::cachedIcon(url);
        if (!image) {
            FileIcons::MadeIcon made = FileIcons::makeIcon(url, false, std::nullopt);
            if (made.cacheable)
                FileIcons::storeIcon(made.icon, url);
            image = made.icon;
        }
        auto *chip = new DiskMapTrayChip(node, nameOf(*node), platform::formattedByteCount(node->size),
                                         cellIconPixmap(*image, 18, devicePixelRatioF()), m_chips);
        connect(chip, &DiskMapTrayChip::removeClicked, this, [this, node] { uncollect(node); });
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
        chip->show();
        chip->arrive();
    }
    m_traySubtitle->setText(empty ? tr("Nothing yet")
                                  : DiskSpaceService::itemCountText(int(m_collected.size())) + QStringLiteral(" · ")
                                        + platform::formattedByteCount(total));
    m_trashButton->setEnabled(!empty);
    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    const QColor secondary = themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
    QColor dashes = m_trayTargeted ? accent : secondary;
    if (!m_trayTargeted)
        dashes.setAlphaF(dashes.alphaF() * 0.35f);
    static_cast<DashedHint *>(m_trayHint)->dashes = dashes;
    QPalette palette = m_trayHint->palette();
    palette.setColor(QPalette::WindowText, m_trayTargeted ? accent : secondary);
    m_trayHint->setPalette(palette);
    m_trayIcon->setPixmap(symbolPixmap(QStringLiteral("tray.and.arrow.down"), 18, m_trayTargeted ? accent : secondary, devicePixelRatioF()));
    static_cast<TrayFrame *>(m_tray)->targeted = m_trayTargeted;
    m_tray->update();
}

void DiskMapView::open(DiskNode *node)
{
    if (!node)
        return;
    if (opensOnTap(*node)) {
        m_focus = node;
        m_selected = nullptr;
    } else {
        m_selected = node;
    }
    showFocus();
}

void DiskMapView::focusOn(DiskNode *node)
{
    m_focus = node;
    m_selected = nullptr;
    showFocus();
}

void DiskMapView::goUp()
{
    DiskNode *focus = focusNode();
    if (focus && focus->parent)
        focusOn(focus->parent);
}

void DiskMapView::collect(DiskNode *node)
{
    if (!node || m_collected.contains(node))
        return;
    for (const DiskNode *folder : std::as_const(m_collected)) {
        if (holds(folder, node))
            return;
    }
    m_collected.removeIf([node](const DiskNode *item) { return holds(node, item); });
    m_collected.append(node);
    rebuildTray();
}

void DiskMapView::uncollect(DiskNode *node)
{
    m_collected.removeAll(node);
    rebuildTray();
}

void DiskMapView::trashCollected()
{
    QList<QUrl> urls;
    for (const DiskNode *node : std::as_const(m_collected))
        urls << node->url();
    if (urls.isEmpty())
        return;
    m_collected.clear();
    rebuildTray();
    DiskSpaceTrash::moveToTrash(urls, m_state);
}

void DiskMapView::moveToTrash(DiskNode *node)
{
    if (node)
        DiskSpaceTrash::moveToTrash({node->url()}, m_state);
}

void DiskMapView::showInFolder(DiskNode *node)
{
    PaneHost *host = m_state ? m_state->host() : nullptr;
    if (!node || !host)
        return;
    const QUrl url = node->url();
    host->addTab(platform::fileUrl(platform::deletingLastPathComponent(url.toLocalFile())));
    const QList<BrowserState *> tabs = host->tabs();
    BrowserState *tab = nullptr;
    for (BrowserState *candidate : tabs) {
        if (candidate->id() == host->activeTabID())
            tab = candidate;
    }
    if (!tab && !tabs.isEmpty())
        tab = tabs.first();
    if (tab)
        tab->setSelectAfterLoad(url);
}

void DiskMapView::quickLook(DiskNode *node)
{
    if (node)
        QuickLookCoordinator::shared().show({node->url()});
}

void DiskMapView::collectURLs(const QList<QUrl> &urls)
{
    // Looked up in the tree shown when the drop was made.
    if (!m_result || !m_result->root)
        return;
    for (const QUrl &url : urls) {
        if (DiskNode *node = url.isLocalFile() ? m_result->root->node(platform::canonicalUrl(url)) : nullptr)
            collect(node);
    }
}

QMenu *DiskMapView::makeMenu(DiskNode *node, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(nameOf(*node));
    if (opensOnTap(*node)) {
        //: The disk map's item menu: shows what the folder holds
        menu->addAction(tr("Open"), this, [this, node] { open(node); });
    }
    menu->addAction(tr("Quick Look"), this, [this, node] { quickLook(node); });
    menu->addAction(tr("Show in Folder"), this, [this, node] { showInFolder(node); });
    QAction *collecting = menu->addAction(tr("Collect"), this, [this, node] { collect(node); });
    collecting->setEnabled(!m_collected.contains(node));
    QAction *trashing = menu->addAction(tr("Move to Trash"), this, [this, node] { moveToTrash(node); });
    trashing->setEnabled(!isProtectedStandardLocation(node->url()));
    return menu;
}

void DiskMapView::showMenu(DiskNode *node, QPoint at)
{
    QMenu *menu = makeMenu(node, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void DiskMapView::startDrag(DiskNode *node)
{
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setUrls({node->url()});
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

namespace {

/// Backspace, or Alt+Up as in the folders' own views.
bool isGoUpKey(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Backspace && key.modifiers() == Qt::NoModifier)
        || (key.key() == Qt::Key_Up && key.modifiers() == Qt::AltModifier);
}

} // namespace

void DiskMapView::keyPressEvent(QKeyEvent *event)
{
    if (isGoUpKey(*event)) {
        goUp();
        event->accept();
        return;
    }
    // Space previews the selection; without one the key goes on.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_selected) {
        quickLook(m_selected);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DiskMapView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tray) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                // Collecting takes nothing from where the items are: never a move.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                if (!m_trayTargeted) {
                    m_trayTargeted = true;
                    rebuildTray();
                }
                return true;
            }
            return false;
        }
        case QEvent::DragLeave:
            m_trayTargeted = false;
            rebuildTray();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            m_trayTargeted = false;
            const QList<QUrl> urls = drop->mimeData()->urls();
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            collectURLs(urls);
            rebuildTray();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_largest && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The list is the keyboard's way through the map: Return opens the row as a click
        // does, and the keys that go up work from it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (QListWidgetItem *row = m_largest->currentItem()) {
                open(static_cast<DiskNode *>(row->data(LargestRowDelegate::nodeRole).value<void *>()));
                key->accept();
                return true;
            }
        }
        if (isGoUpKey(*key)) {
            goUp();
            key->accept();
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            const QList<QListWidgetItem *> rows = m_largest->selectedItems();
            if (!rows.isEmpty()) {
                quickLook(static_cast<DiskNode *>(rows.first()->data(LargestRowDelegate::nodeRole).value<void *>()));
                key->accept();
                return true;
            }
            // Not the list's to take (it would select the row under the cursor): the key goes
            // on to the view and beyond.
            key->ignore();
            return true;
        }
    }
    if (watched == m_largest->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            QListWidgetItem *under = m_largest->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            m_rowsDelegate->setHoveredRow(under ? m_largest->row(under) : -1);
            placeEye();
        } else if (event->type() == QEvent::Leave) {
            // Onto the row's own eye button is not away from the row.
            if (!m_eye->isVisible() || !m_eye->geometry().contains(m_largest->viewport()->mapFromGlobal(QCursor::pos()))) {
                m_rowsDelegate->setHoveredRow(-1);
                placeEye();
            }
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            m_rowPressAt = press->button() == Qt::LeftButton ? std::optional(press->position()) : std::nullopt;
        } else if (event->type() == QEvent::MouseMove && m_rowPressAt) {
            auto *move = static_cast<QMouseEvent *>(event);
            if ((move->buttons() & Qt::LeftButton) && (move->position() - *m_rowPressAt).manhattanLength() >= QApplication::startDragDistance()) {
                QListWidgetItem *item = m_largest->itemAt(m_rowPressAt->toPoint());
                m_rowPressAt.reset();
                if (item) {
                    startDrag(static_cast<DiskNode *>(item->data(Qt::UserRole).value<void *>()));
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
