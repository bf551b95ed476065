#include "diskspace/widgets/FreeUpSpaceView.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "diskspace/LowSpaceMonitor.h"
#include "diskspace/widgets/CapacityBar.h"
#include "diskspace/widgets/CapacityLegend.h"
#include "diskspace/widgets/DiskMapView.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "diskspace/widgets/PermissionBanner.h"
#include "diskspace/widgets/SpaceReviewSheet.h"
#include "diskspace/widgets/SuggestionsSection.h"
#include "diskspace/widgets/VolumeHeader.h"
#include "model/locations/TrashLocations.h"
#include "platform/Paths.h"
#include "ui/FullDiskAccessState.h"

#include <QtCore/QDir>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <utility>

namespace wf {

namespace {

constexpr int kSide = 28;

/// `widget` in a row of its own with the page's side padding and `top` above it.
QWidget *padded(QWidget *widget, int top, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *box = new QVBoxLayout(row);
    box->setContentsMargins(kSide, top, kSide, 0);
    box->setSpacing(0);
    widget->setParent(row);
    box->addWidget(widget);
    return row;
}

QString standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

FreeUpSpaceView::FreeUpSpaceView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("freeUpSpace"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    //: Free Up Space: goes back to the Trash the page was opened from
    m_back = makeLinkButton(tr("Trash"), QStringLiteral("chevron.left"), 12, QFont::DemiBold, this);
    m_back->setObjectName(QStringLiteral("backToTrash"));
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->goBack();
    });
    m_backRow = new QWidget(this);
    auto *backBox = new QHBoxLayout(m_backRow);
    backBox->setContentsMargins(kSide - 6, 16, kSide, 0);
    m_back->setParent(m_backRow);
    backBox->addWidget(m_back);
    backBox->addStretch(1);
    m_column->addWidget(m_backRow);

    m_header = new VolumeHeader(this);
    m_column->addWidget(padded(m_header, 22, this));
    connect(m_header, &VolumeHeader::chosen, this, &FreeUpSpaceView::refreshIfStale);

    m_bannerRow = new QWidget(this);
    auto *bannerBox = new QVBoxLayout(m_bannerRow);
    bannerBox->setContentsMargins(kSide, 14, kSide, 0);
    bannerBox->setSpacing(0);
    m_banner = new PermissionBanner(state, m_bannerRow);
    bannerBox->addWidget(m_banner);
    m_systemFolders = makeLabel({}, 12, QFont::Normal, true, m_bannerRow);
    m_systemFolders->setObjectName(QStringLiteral("systemFoldersSkipped"));
    bannerBox->addWidget(m_systemFolders);
    m_column->addWidget(m_bannerRow);

    auto *capacity = new QWidget(this);
    auto *capacityBox = new QVBoxLayout(capacity);
    capacityBox->setContentsMargins(kSide, 14, kSide, 0);
    capacityBox->setSpacing(8);
    m_bar = new CapacityBar(10, capacity);
    capacityBox->addWidget(m_bar);
    m_legend = new CapacityLegend(capacity);
    capacityBox->addWidget(m_legend);
    m_column->addWidget(capacity);

    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("freeUpSpaceScroller"));
    m_scroller->setWidgetResizable(true);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    // Only a filler: Tab goes to the cards inside, and the area scrolls to follow it.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    auto *inner = new QWidget(m_scroller);
    // The section grows with the pane up to its widest, then keeps to the leading edge.
    auto *innerBox = new QHBoxLayout(inner);
    innerBox->setContentsMargins(kSide, 26, kSide, 28);
    innerBox->setSpacing(0);
    m_section = new SuggestionsSection(state, [this](const SpaceSuggestion &card) { review(card); }, inner);
    innerBox->addWidget(m_section, 1);
    innerBox->addStretch(0);
    m_scroller->setWidget(inner);
    // On the pane's own background, as the header above it.
    inner->setAutoFillBackground(false);
    m_column->addWidget(m_scroller, 1);

    // The toolbar's "Disk map" shows the map in place of the suggestions.
    m_map = new DiskMapView(state, this);
    m_column->addWidget(m_map, 1);

    if (state) {
        connect(state, &BrowserState::showsDiskMapChanged, this, &FreeUpSpaceView::showMapOrSuggestions);
        connect(state, &BrowserState::backStackChanged, this, &FreeUpSpaceView::showBackLink);
    }
    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::currentStateChanged, this, &FreeUpSpaceView::showState);
    connect(&service, &DiskSpaceService::selectedVolumeChanged, this, &FreeUpSpaceView::showState);
    connect(&service, &DiskSpaceService::cacheRead, this, [this] {
        if (std::exchange(m_awaitsCache, false))
            decideRefresh();
    });
    connect(&FullDiskAccessState::shared(), &FullDiskAccessState::isGrantedChanged, this,
            [this] { fullDiskAccessChanged(FullDiskAccessState::shared().isGranted()); });
    showMapOrSuggestions();
    showBackLink();
    showState();
}

FreeUpSpaceView::~FreeUpSpaceView() = default;

void FreeUpSpaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the taskbar is no new appearance.
    if (!event->spontaneous())
        refreshIfStale();
}

void FreeUpSpaceView::refreshIfStale()
{
    DiskSpaceService &service = DiskSpaceService::shared();
    service.refreshVolumes();
    // Linux asks no permission for notices: the flag only says the page has been seen.
    LowSpaceMonitor &monitor = LowSpaceMonitor::shared();
    if (!monitor.didRequestAuthorization())
        monitor.setDidRequestAuthorization(true);
    service.restoreCache();
    // Deciding before the cache is in would always see no check and walk the disk again.
    if (service.isReadingCache()) {
        m_awaitsCache = true;
        return;
    }
    decideRefresh();
}

void FreeUpSpaceView::decideRefresh()
{
    DiskSpaceService &service = DiskSpaceService::shared();
    const bool needsTree = m_state && m_state->showsDiskMap();
    switch (FreeUpSpaceRules::refreshFor(service.currentState(), FreeUpSpaceRules::now(), needsTree)) {
    case FreeUpSpaceRules::Refresh::nothing:
        break;
    case FreeUpSpaceRules::Refresh::check:
        service.scanSelectedVolume();
        break;
    case FreeUpSpaceRules::Refresh::prune:
        service.pruneMissingItems();
        break;
    }
}

void FreeUpSpaceView::fullDiskAccessChanged(bool granted)
{
    if (granted && DiskSpaceService::shared().currentState().partial)
        DiskSpaceService::shared().scanSelectedVolume();
}

void FreeUpSpaceView::review(const SpaceSuggestion &card)
{
    if (m_sheet)
        return;
    auto *sheet = new SpaceReviewSheet(card, m_state, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

SpaceReviewSheet *FreeUpSpaceView::reviewSheet() const
{
    return qobject_cast<SpaceReviewSheet *>(m_sheet.data());
}

void FreeUpSpaceView::showState()
{
    const DiskSpaceService &service = DiskSpaceService::shared();
    const DiskSpaceService::VolumeState &state = service.currentState();
    const QList<DiskSpaceService::Segment> segments = service.segments();
    m_bar->setSegments(segments);
    m_legend->setSegments(segments, state.partial);

    // A check that could not read every folder says so when folders of the person's own were
    // among them; folders only the administrator may read are no surprise.
    const QUrl volume = service.selectedVolume();
    const QString root = volume == DiskSpaceService::startupVolume() ? platform::canonicalPath(QDir::homePath())
                                                                     : standardizedPath(volume);
    bool banner = false;
    qint64 systemOnly = 0;
    if (state.partial && (!state.result || state.result->skippedCount == 0)) {
        // Figures of an earlier run, or folders left out before the walk: which were missed
        // is not known.
        banner = true;
        m_banner->setSkipped(std::nullopt, 0);
    } else if (state.partial) {
        const DiskScanResult &result = *state.result;
        const bool listedAll = result.skippedCount <= result.skipped.size();
        banner = !listedAll || !FreeUpSpaceRules::skippedInside(result.skipped, root).isEmpty();
        if (banner)
            m_banner->setSkipped(result.skipped, result.skippedCount);
        else
            systemOnly = result.skippedCount;
    }
    m_banner->setVisible(banner);
    m_systemFolders->setVisible(systemOnly > 0);
    if (systemOnly > 0) {
        //: Free Up Space: a check skipped only folders an ordinary account may not read
        m_systemFolders->setText(tr("%n system folders could not be read", nullptr, int(systemOnly)));
    }
    m_bannerRow->setVisible(banner || systemOnly > 0);
}

void FreeUpSpaceView::showBackLink()
{
    const bool fromTrash = m_state && !m_state->backStack().isEmpty()
        && standardizedPath(m_state->backStack().last()) == standardizedPath(homeTrashURL());
    m_backRow->setVisible(fromTrash);
    if (QLayout *box = m_header->parentWidget()->layout())
        box->setContentsMargins(kSide, fromTrash ? 10 : 22, kSide, 0);
}

int FreeUpSpaceView::headerTopPadding() const
{
    return m_header->parentWidget()->layout()->contentsMargins().top();
}

void FreeUpSpaceView::showMapOrSuggestions()
{
    const bool map = m_state && m_state->showsDiskMap();
    m_map->setVisible(map);
    m_scroller->setVisible(!map);
    // Figures from the cache file have no tree to map: the map asks for a check.
    if (map && isVisible() && !m_awaitsCache)
        decideRefresh();
}

QString FreeUpSpaceView::systemFoldersText() const
{
    return m_systemFolders->isVisibleTo(this) ? m_systemFolders->text() : QString();
}

} // namespace wf
