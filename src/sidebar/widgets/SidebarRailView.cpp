#include "sidebar/widgets/SidebarRailView.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/SidebarColumnRules.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/widgets/SidebarDockButton.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarRowMenus.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/Divider.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kSymbol = 15, kTemplate = 17, kFileIcon = 18, kRadius = 7;
constexpr int kDividerWidth = 22;
constexpr double kDividerOpacity = 0.4;

/// A 22 px divider at 40 % with 2 px above and below.
QWidget *railDivider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *line = new Divider(Qt::Horizontal, holder);
    line->setOpacity(kDividerOpacity);
    line->setFixedSize(kDividerWidth, 1);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    holder->setObjectName(QStringLiteral("railDivider"));
    return holder;
}

} // namespace

// ---- Tile -----------------------------------------------------------------------------------

RailButton::RailButton(const SidebarItem &item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
{
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    // Shown verbatim: the person's or the system's own name.
    setToolTip(item.name);
    setAccessibleName(item.name);
    if (const std::optional<QUrl> location = item.iconLocation()) {
        // Never made here: a slow or remote volume would hold the window.
        const QPointer<RailButton> self(this);
        platform::whenFinished(fileIcon(*location), this, [self](IconImage icon) {
            if (!self)
                return;
            self->m_icon = std::move(icon);
            self->update();
            Q_EMIT self->iconLoaded();
        });
    }
}

void RailButton::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void RailButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RailButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RailButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(rect());
    if (m_highlighted || m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_highlighted ? ControlColors::withOpacity(ControlColors::selection(), 0.9)
                                       : ControlColors::withOpacity(ControlColors::primary(), 0.08));
        painter.drawRoundedRect(tile, kRadius, kRadius);
    }
    const QColor onAccent = ControlColors::onAccent();
    const double ratio = devicePixelRatioF();
    const auto centred = [&](double size) { return QPointF((width() - size) / 2.0, (height() - size) / 2.0); };
    if (const auto *symbol = std::get_if<SidebarItem::Symbol>(&m_item.icon)) {
        painter.drawPixmap(centred(kSymbol),
                           symbolPixmap(symbol->name, kSymbol, m_highlighted ? onAccent : SidebarRow::tintColor(symbol->tint), ratio));
    } else if (const auto *image = std::get_if<SidebarItem::TemplateImage>(&m_item.icon)) {
        const QImage tinted = SidebarRow::tintedTemplate(image->image, m_highlighted ? onAccent : ControlColors::primary());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(tinted.size()).scaled(QSizeF(kTemplate, kTemplate), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(centred(0) - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), tinted);
    } else if (m_icon) {
        painter.drawPixmap(centred(kFileIcon), cellIconPixmap(*m_icon, kFileIcon, ratio));
    } else {
        painter.drawPixmap(centred(kSymbol), symbolPixmap(QStringLiteral("folder"), kSymbol,
                                                          m_highlighted ? onAccent : ControlColors::secondary(), ratio));
    }
}

// ---- Rail -----------------------------------------------------------------------------------

SidebarRailView::SidebarRailView(AppState &app, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_app(app)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_tilesLayout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("sidebarRailView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(4);
    m_expand = new SidebarDockButton(SidebarDockButton::Role::expand, [this] {
        m_app.hideCompactSidebarNow();
        m_app.setCompactSidebarDocked(true);
    }, this);
    layout->addWidget(m_expand, 0, Qt::AlignHCenter);
    layout->addWidget(railDivider(this));
    layout->addWidget(m_scroll, 1);
    // Tabbing to the rail reaches its expand button; the tiles' area takes no keys, and is
    // named for assistive technology as the sidebar is.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAccessibleName(SidebarView::tr("Sidebar"));
    setAccessibleRole(m_scroll, QAccessible::Pane);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The surface shows through the scroll area.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_tilesLayout->setContentsMargins(0, 0, 0, 10);
    m_tilesLayout->setSpacing(4);
    m_scroll->setWidget(m_content);
    // Resting on the tiles asks for the floating sidebar; the top button does not.
    m_scroll->viewport()->installEventFilter(this);

    SidebarVisibilityStore &visibility = SidebarVisibilityStore::shared();
    connect(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged, this, &SidebarRailView::scheduleRebuild);
    connect(&SidebarOrderStore::shared(), &SidebarOrderStore::orderChanged, this, &SidebarRailView::scheduleRebuild);
    for (auto signal : {&SidebarVisibilityStore::hiddenSectionsChanged, &SidebarVisibilityStore::hiddenItemsChanged,
                        &SidebarVisibilityStore::placesOrderChanged, &SidebarVisibilityStore::tagsOrderChanged,
                        &SidebarVisibilityStore::revisionChanged})
        connect(&visibility, signal, this, &SidebarRailView::scheduleRebuild);
    connect(&app, &AppState::selectedSidebarItemIDChanged, this, &SidebarRailView::refreshHighlight);
    connect(&app, &AppState::activeBrowserChanged, this, &SidebarRailView::followLocationPane);
    followLocationPane();
    rebuild();
}

SidebarRailView::~SidebarRailView() = default;

BrowserState *SidebarRailView::locationPane() const
{
    BrowserState *pane = m_app.activeBrowser();
    if (pane && pane->serverOwner())
        return pane->serverOwner();
    return pane;
}

void SidebarRailView::followLocationPane()
{
    disconnect(m_locationConnection);
    m_locationPane = locationPane();
    if (m_locationPane)
        m_locationConnection = connect(m_locationPane, &BrowserState::currentURLChanged, this, &SidebarRailView::refreshHighlight);
    refreshHighlight();
}

void SidebarRailView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, &SidebarRailView::rebuild);
}

void SidebarRailView::rebuild()
{
    m_rebuildQueued = false;
    for (QWidget *widget : std::as_const(m_built)) {
        widget->hide();
        widget->deleteLater();
    }
    m_built.clear();
    m_tiles.clear();
    m_sectionDividers = 0;
    while (QLayoutItem *item = m_tilesLayout->takeAt(0))
        delete item;
    const QList<SidebarSection> visible =
        SidebarVisibilityStore::shared().visibleSections(SidebarSectionsCache::shared().sections());
    // The folder tree is the column's own: the rail shows none.
    const QStringList ids = sidebarSectionIDs(visible, false, SidebarOrderStore::shared().order());
    bool first = true;
    for (const QString &id : ids) {
        const auto section = std::find_if(visible.cbegin(), visible.cend(), [&id](const SidebarSection &s) { return s.id == id; });
        if (section == visible.cend() || section->items.isEmpty())
            continue;
        if (!first) {
            QWidget *divider = railDivider(m_content);
            m_tilesLayout->addWidget(divider);
            m_built << divider;
            ++m_sectionDividers;
        }
        first = false;
        for (const SidebarItem &item : section->items) {
            auto *tile = new RailButton(item, m_content);
            connect(tile, &QAbstractButton::pressed, this, [this, item] { item.open(m_app); });
            tile->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(tile, &QWidget::customContextMenuRequested, this, [this, tile, item](const QPoint &at) {
                // A favourite keeps its menu here but is not dragged; a server keeps its own.
                if (std::unique_ptr<QMenu> menu = sidebarRowMenu(item, m_app, this))
                    execSidebarMenu(std::move(menu), tile->mapToGlobal(at));
            });
            m_tilesLayout->addWidget(tile, 0, Qt::AlignHCenter);
            m_tiles << tile;
            m_built << tile;
        }
    }
    m_tilesLayout->addStretch(1);
    refreshHighlight();
}

void SidebarRailView::refreshHighlight()
{
    const QUrl location = m_locationPane ? m_locationPane->currentURL() : QUrl();
    for (RailButton *tile : std::as_const(m_tiles))
        tile->setHighlighted(isActiveSidebarItem(tile->item(), m_app.selectedSidebarItemID(), location));
}

bool SidebarRailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Enter)
            m_app.setCompactSidebarRevealed(true);
        else if (event->type() == QEvent::Leave)
            m_app.setCompactSidebarRevealed(false);
    }
    return SurfaceBackground::eventFilter(watched, event);
}

} // namespace wf
