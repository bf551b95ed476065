#include "diskspace/widgets/FreeUpSpaceView.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/widgets/CapacityBar.h"
#include "diskspace/widgets/CapacityLegend.h"
#include "diskspace/widgets/DiskMapView.h"
#include "operations/DiskSpaceTrash.h"
#include "platform/ByteCountFormatter.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

namespace wf {

namespace {

/// A check this young is not repeated when the page is shown again.
constexpr qint64 kFreshForSeconds = 15 * 60;

} // namespace

FreeUpSpaceView::FreeUpSpaceView(BrowserState *state, QWidget *parent)
    : StandInPage(state, QStringLiteral("freeUpSpace"), parent)
    , m_bar(new CapacityBar(10, this))
    , m_legend(new CapacityLegend(this))
    , m_figures(new QLabel(this))
    , m_trashButtons(new QWidget(this))
{
    layout()->addWidget(m_bar);
    layout()->addWidget(m_legend);
    m_figures->setObjectName(QStringLiteral("freeUpSpaceFigures"));
    m_figures->setTextFormat(Qt::PlainText);
    m_figures->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_figures->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_figures->setFocusPolicy(Qt::StrongFocus);
    layout()->addWidget(m_figures);
    m_trashButtons->setObjectName(QStringLiteral("freeUpSpaceTrashButtons"));
    auto *buttons = new QVBoxLayout(m_trashButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setAlignment(Qt::AlignHCenter);
    layout()->addWidget(m_trashButtons);
    // The toolbar's "Disk map" shows the map in place of the figures.
    m_map = new DiskMapView(state, this);
    layout()->addWidget(m_map);
    const auto showMapOrFigures = [this] {
        const bool map = this->state() && this->state()->showsDiskMap();
        m_map->setVisible(map);
        m_bar->setVisible(!map);
        m_legend->setVisible(!map);
        m_figures->setVisible(!map);
        m_trashButtons->setVisible(!map);
    };
    if (state)
        connect(state, &BrowserState::showsDiskMapChanged, this, showMapOrFigures);
    showMapOrFigures();
    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::currentStateChanged, this, &FreeUpSpaceView::showFigures);
    connect(&service, &DiskSpaceService::volumesChanged, this, &FreeUpSpaceView::showFigures);
    showFigures();
}

QString FreeUpSpaceView::figuresText() const
{
    return m_figures->text();
}

void FreeUpSpaceView::showEvent(QShowEvent *event)
{
    StandInPage::showEvent(event);
    refresh();
}

void FreeUpSpaceView::refresh()
{
    DiskSpaceService &service = DiskSpaceService::shared();
    service.refreshVolumes();
    service.restoreCache();
    const DiskSpaceService::VolumeState &current = service.currentState();
    if (current.isScanning)
        return;
    const bool fresh = current.result && current.checkedAt
        && current.checkedAt->secsTo(QDateTime::currentDateTimeUtc()) < kFreshForSeconds;
    if (fresh)
        service.pruneMissingItems();
    else
        service.scanSelectedVolume();
}

void FreeUpSpaceView::showFigures()
{
    const DiskSpaceService &service = DiskSpaceService::shared();
    const DiskSpaceService::VolumeState &current = service.currentState();
    const QList<DiskSpaceService::Segment> segments = service.segments();
    m_bar->setSegments(segments);
    m_legend->setSegments(segments, current.partial);
    QStringList lines;
    lines << (current.usage ? current.usage->name : service.selectedVolume().toLocalFile());
    if (current.isScanning) {
        //: Free Up Space, while the disk is checked; %1 is a size ("1.2 GB")
        lines << tr("Checking… %1 so far").arg(platform::formattedByteCount(current.progress.bytes));
    } else if (current.checkedAt) {
        const qint64 elapsed = current.checkedAt->secsTo(QDateTime::currentDateTimeUtc());
        //: Free Up Space: when the disk was last checked
        lines << (elapsed < 60 ? tr("Updated just now")
                               : tr("Updated %1").arg(QLocale().toString(current.checkedAt->toLocalTime(), QLocale::ShortFormat)));
    }
    for (const SpaceSuggestion &card : current.suggestions) {
        qint64 bytes = 0;
        for (const SpaceSuggestion::Item &item : card.items)
            bytes += item.size;
        lines << tr("%1 · %2 · %3").arg(title(card.kind), DiskSpaceService::itemCountText(int(card.items.size())), platform::formattedByteCount(bytes));
    }
    if (current.result && current.result->skippedCount > 0)
        lines << tr("%n folders couldn’t be read", nullptr, int(current.result->skippedCount));
    m_figures->setText(lines.join(u'\n'));

    QLayout *buttons = m_trashButtons->layout();
    while (QLayoutItem *item = buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SpaceSuggestion &card : current.suggestions) {
        if (!movesToTrash(card.kind))
            continue;
        //: Free Up Space: the button that moves a card's items to the Trash
        auto *button = new QPushButton(tr("Move to Trash"), m_trashButtons);
        button->setObjectName(QStringLiteral("moveToTrash"));
        button->setAccessibleName(tr("Move to Trash: %1").arg(title(card.kind)));
        QList<QUrl> urls;
        for (const SpaceSuggestion::Item &item : card.items)
            urls << item.url;
        connect(button, &QPushButton::clicked, this, [this, urls] { DiskSpaceTrash::moveToTrash(urls, state()); });
        buttons->addWidget(button);
    }
}

} // namespace wf
