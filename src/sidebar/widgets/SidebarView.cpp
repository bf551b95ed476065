#include "sidebar/widgets/SidebarView.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/SidebarColumnRules.h"
#include "sidebar/SidebarGeometry.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/TreeStore.h"
#include "sidebar/widgets/OverlayScrollers.h"
#include "sidebar/widgets/SidebarDockButton.h"
#include "sidebar/widgets/SidebarEditButton.h"
#include "sidebar/widgets/SidebarEditor.h"
#include "sidebar/widgets/SidebarKeyboard.h"
#include "sidebar/widgets/SidebarSectionView.h"
#include "sidebar/widgets/SidebarTree.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr qreal kSeparatorWidth = 0.5;
constexpr qreal kSeparatorOpacity = 0.5;
constexpr int kSidePadding = sidebarSidePadding, kTopSpacer = 8, kBottomPadding = 12;
constexpr int kEditLeading = 10, kEditBottom = 6, kHideTop = 4, kHideTrailing = 8;
const QString kBrowse = QStringLiteral("browse");

/// Fades `widget` in over the sidebar's transition.
void fadeIn(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(SidebarView::kAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

SidebarView::SidebarView(AppState &app, Dock dock, QWidget *parent)
    : SurfaceBackground(dock == Dock::floating ? Kind::floating : Kind::sidebar, parent)
    , m_app(app)
    , m_dock(dock)
    , m_browse(new QWidget(this))
    , m_scroll(new QScrollArea(m_browse))
    , m_content(new QWidget)
    , m_sections(new QVBoxLayout(m_content))
{
    setObjectName(dock == Dock::floating ? QStringLiteral("floatingSidebar") : QStringLiteral("sidebarView"));
    auto *browseLayout = new QVBoxLayout(m_browse);
    browseLayout->setContentsMargins(0, 0, 0, 0);
    browseLayout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The keyboard stop below walks the rows; the scroll area itself would be a stop where
    // no key does anything but scroll.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    // The sidebar's Tab stop, where the arrows scroll it.
    //: The sidebar's scrolling area as assistive tools read it
    m_scroll->setAccessibleName(tr("Sidebar"));
    setAccessibleRole(m_scroll, QAccessible::Pane);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("sidebarContent"));
    m_sections->setSpacing(0);
    m_scroll->setWidget(m_content);
    // The surface shows through the scroll area.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->setAutoFillBackground(false);
    m_scrollers = new OverlayScrollers(m_scroll);
    // The fade is a mask on the scrolled content, moved with every scroll so that it stays put
    // over the viewport.
    m_fade = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(m_fade);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::updateFade);

    m_keys = new SidebarKeyboard(*this, app, m_browse);
    m_keys->lower();
    m_edit = new SidebarEditButton(m_browse);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_app.beginSidebarEditing(); });
    if (dock == Dock::floating) {
        m_hide = new SidebarDockButton(SidebarDockButton::Role::hide, [this] { m_app.hideCompactSidebarNow(); }, m_browse);
    }

    SidebarSectionsCache &cache = SidebarSectionsCache::shared();
    SidebarVisibilityStore &visibility = SidebarVisibilityStore::shared();
    connect(&cache, &SidebarSectionsCache::sectionsChanged, this, &SidebarView::scheduleRebuild);
    connect(&SidebarOrderStore::shared(), &SidebarOrderStore::orderChanged, this, &SidebarView::scheduleRebuild);
    for (auto signal : {&SidebarVisibilityStore::hiddenSectionsChanged, &SidebarVisibilityStore::hiddenItemsChanged,
                        &SidebarVisibilityStore::placesOrderChanged, &SidebarVisibilityStore::tagsOrderChanged,
                        &SidebarVisibilityStore::revisionChanged})
        connect(&visibility, signal, this, &SidebarView::scheduleRebuild);
    connect(&app, &AppState::selectedSidebarItemIDChanged, this, &SidebarView::refreshActive);
    connect(&app, &AppState::activeBrowserChanged, this, &SidebarView::followLocationPane);
    connect(&app, &AppState::sidebarDraftChanged, this, &SidebarView::showEditing);
    followLocationPane();
    rebuild();
    showEditing();
    updateFade();
}

SidebarView::~SidebarView() = default;

void SidebarView::setTopBar(int height)
{
    if (height == m_topBar)
        return;
    m_topBar = height;
    m_sections->setContentsMargins(kSidePadding, m_topBar + kTopSpacer, kSidePadding, kBottomPadding + kFoot);
    if (m_editor)
        m_editor->setContentsMargins(0, m_topBar, 0, 0);
    placeOverlays();
    updateFade();
}

BrowserState *SidebarView::locationPane() const
{
    BrowserState *pane = m_app.activeBrowser();
    if (pane && pane->serverOwner())
        return pane->serverOwner();
    return pane;
}

QList<SidebarSectionView *> SidebarView::sectionViews() const
{
    QList<SidebarSectionView *> views;
    for (QWidget *widget : m_sectionWidgets) {
        if (auto *view = qobject_cast<SidebarSectionView *>(widget))
            views << view;
    }
    return views;
}

void SidebarView::scheduleRebuild()
{
    // Several stores change together (a commit, a workspace): one rebuild for them all.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, &SidebarView::rebuild);
}

void SidebarView::rebuild()
{
    m_rebuildQueued = false;
    const SidebarVisibilityStore &visibility = SidebarVisibilityStore::shared();
    const QList<SidebarSection> visible = visibility.visibleSections(SidebarSectionsCache::shared().sections());
    m_sectionIDs = sidebarSectionIDs(visible, visibility.isSectionVisible(kBrowse), SidebarOrderStore::shared().order());

    // The old rows may be the ones whose event brought us here: they go on the next turn.
    for (QWidget *widget : std::as_const(m_sectionWidgets)) {
        widget->hide();
        widget->deleteLater();
    }
    m_sectionWidgets.clear();
    m_tree = nullptr;
    while (QLayoutItem *item = m_sections->takeAt(0))
        delete item;
    m_sections->setContentsMargins(kSidePadding, m_topBar + kTopSpacer, kSidePadding, kBottomPadding + kFoot);

    const auto reorder = [](const QString &target) {
        return [target](const QString &dragged, bool after) { SidebarOrderStore::shared().moveSection(dragged, target, after); };
    };
    for (const QString &id : std::as_const(m_sectionIDs)) {
        QWidget *widget = nullptr;
        if (id == kBrowse) {
            const QUrl home = TreeStore::canonicalURL(platform::fileUrl(platform::homeFolderPath()));
            //: Sidebar section: the folder tree
            widget = new CollapsibleSidebarSection(
                m_app, kBrowse, tr("Folders"), false, reorder(kBrowse),
                [this, home](const std::optional<SectionDropProxy> &proxy) -> QWidget * {
                    m_tree = new SidebarTree(*m_app.treeStore(), locationPane(), proxy, {home});
                    return m_tree;
                },
                m_content);
        } else {
            const auto found = std::find_if(visible.cbegin(), visible.cend(), [&id](const SidebarSection &s) { return s.id == id; });
            if (found == visible.cend() || found->items.isEmpty())
                continue;
            widget = new SidebarSectionView(
                m_app, *found,
                [this](const SidebarItem &item) {
                    const BrowserState *pane = locationPane();
                    return isActiveSidebarItem(item, m_app.selectedSidebarItemID(), pane ? pane->currentURL() : QUrl());
                },
                [this](const SidebarItem &item) { item.open(m_app); }, reorder(id), true, m_content);
        }
        m_sections->addWidget(widget);
        m_sectionWidgets << widget;
    }
    m_sections->addStretch(1);
}

void SidebarView::followLocationPane()
{
    BrowserState *pane = locationPane();
    if (pane == m_locationPane && m_locationConnection)
        return;
    disconnect(m_locationConnection);
    m_locationPane = pane;
    if (pane)
        m_locationConnection = connect(pane, &BrowserState::currentURLChanged, this, &SidebarView::locationChanged);
    if (m_tree)
        m_tree->setBrowser(pane);
    locationChanged();
}

void SidebarView::locationChanged()
{
    const QUrl location = m_locationPane ? m_locationPane->currentURL() : QUrl();
    QList<SidebarItem> shown;
    const QList<SidebarSection> visible =
        SidebarVisibilityStore::shared().visibleSections(SidebarSectionsCache::shared().sections());
    for (const SidebarSection &section : visible)
        shown << section.items;
    if (isStaleSidebarSelection(m_app.selectedSidebarItemID(), shown, location))
        m_app.setSelectedSidebarItemID(std::nullopt);
    refreshActive();
}

void SidebarView::refreshActive()
{
    for (SidebarSectionView *view : sectionViews())
        view->refreshActive();
}

void SidebarView::showEditing()
{
    const bool editing = m_app.sidebarDraft() != nullptr;
    if (editing && !m_editor) {
        m_editor = new SidebarEditor(m_app, *m_app.sidebarDraft(), this);
        m_editor->setContentsMargins(0, m_topBar, 0, 0);
        m_editor->setGeometry(rect());
        m_editor->show();
        fadeIn(m_editor);
        m_browse->hide();
    } else if (!editing && m_editor) {
        m_editor->deleteLater();
        m_editor = nullptr;
        m_browse->show();
        fadeIn(m_browse);
    }
}

void SidebarView::placeOverlays()
{
    m_browse->setGeometry(rect());
    m_keys->setGeometry(m_browse->rect());
    if (m_editor)
        m_editor->setGeometry(rect());
    m_edit->move(kEditLeading, m_browse->height() - kEditBottom - SidebarEditButton::kSize);
    m_edit->raise();
    if (m_hide) {
        m_hide->move(m_browse->width() - kHideTrailing - SidebarDockButton::kSize, m_topBar + kHideTop);
        m_hide->raise();
    }
}

void SidebarView::updateFade()
{
    // Bands of the viewport, top to bottom: hidden, fading in, opaque, fading out, hidden; in
    // the content's coordinates, where the viewport's top lies at the scroll position.
    const double height = std::max(1, m_scroll->viewport()->height());
    const double origin = -m_content->y();
    // The rows pass under the editing button hidden, not faded: it is read over nothing.
    const SidebarFadeBands bands = clearedUnderFootControl(sidebarFadeBands(m_topBar, kFoot), kEditBottom + SidebarEditButton::kSize,
                                                           kFoot + kBottomPadding);
    QLinearGradient mask(0, origin, 0, origin + height);
    const auto stop = [&](double y, double alpha) { mask.setColorAt(std::clamp(y / height, 0.0, 1.0), QColor(0, 0, 0, int(alpha * 255))); };
    stop(0, bands.topHidden > 0 ? 0 : (bands.topFade > 0 ? 0 : 1));
    stop(bands.topHidden, bands.topFade > 0 ? 0 : 1);
    stop(bands.topHidden + bands.topFade, 1);
    stop(height - bands.bottomHidden - bands.bottomFade, 1);
    stop(height - bands.bottomHidden, 0);
    stop(height, 0);
    m_fade->setOpacity(1);
    m_fade->setOpacityMask(mask);
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    SurfaceBackground::resizeEvent(event);
    placeOverlays();
    updateFade();
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateFade();
    return SurfaceBackground::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent *event)
{
    SurfaceBackground::paintEvent(event);
    if (m_dock != Dock::floating)
        return;
    // Over the panes the sidebar needs an edge of its own besides its shadow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = ThemeService::separatorColor();
    line.setAlphaF(line.alphaF() * kSeparatorOpacity);
    painter.fillRect(QRectF(width() - kSeparatorWidth, 0, kSeparatorWidth, height()), line);
}

} // namespace wf
