/*
 * Keeps at most one banner over the pane area, chosen afresh whenever the access state or the
 * updater reports a change. rebuild() asks firstDueItem() what is due, replaces the capsule and
 * ends in layOut(), which sets the resting place and lets the EdgeTransition show or hide the
 * island. place() supplies the area, and goes through rebuild() only when a new width may call for
 * another rendering.
 */
#include "window/widgets/TopIsland.h"

#include "app/Relaunch.h"
#include "app/UpdaterController.h"
#include "operations/widgets/IslandNoticeCapsule.h"
#include "ui/FullDiskAccessState.h"
#include "window/widgets/EdgeTransition.h"

#include <QtCore/QUuid>

namespace wf {

// An empty `relaunch` is replaced here, so the Relaunch action can call m_relaunch unchecked.
TopIsland::TopIsland(FullDiskAccessState &access, UpdaterController &updater, QWidget *parent,
                     std::function<void()> relaunch)
    : QWidget(parent)
    , m_access(access)
    , m_updater(updater)
    , m_relaunch(relaunch ? std::move(relaunch) : std::function<void()>(&relaunchApplication))
    , m_move(new EdgeTransition(this, EdgeTransition::Edge::top))
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    for (auto signal : {&FullDiskAccessState::isGrantedChanged, &FullDiskAccessState::dismissedThisSessionChanged,
                        &FullDiskAccessState::openedSettingsChanged})
        connect(&m_access, signal, this, &TopIsland::rebuild);
    connect(&m_updater, &UpdaterController::bannerVersionChanged, this, &TopIsland::rebuild);
    // m_area is still empty, so the width available is 0 and the rendering is provisional; the
    // first place() with a real width chooses again.
    rebuild();
}

TopIsland::TopIsland(QWidget *parent)
    : TopIsland(FullDiskAccessState::shared(), UpdaterController::shared(), parent)
{
}

std::optional<TopIsland::Item> TopIsland::firstDueItem()
{
    using Action = IslandNoticeService::Action;
    IslandNoticeService::Notice notice;
    // The id is new on every call, so it can't tell whether the banner is still the same one;
    // rebuild() compares keys for that.
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::accent;
    // Access comes first: an update that is also due waits until this notice no longer is.
    if (m_access.shouldShowNotice()) {
        notice.symbol = QStringLiteral("lock.shield.fill");
        notice.title = tr("Let Wrenfold open every folder");
        const Action openSettings{tr("Open Settings"), [this] {
                                      m_access.setOpenedSettings(true);
                                      FullDiskAccessState::openPrivacySettings();
                                  }};
        // The notice has two stages under one key. Once the settings have been opened, Relaunch
        // becomes the main action and Open Settings moves to second place.
        if (!m_access.openedSettings()) {
            notice.subtitle = tr("Turn on Full Disk Access once and macOS stops asking.");
            notice.primary = openSettings;
        } else {
            notice.subtitle = tr("Turned it on already? Quit and reopen Wrenfold for macOS to apply it.");
            notice.primary = Action{tr("Relaunch"), [this] { m_relaunch(); }};
            notice.secondary = openSettings;
        }
        notice.close = Action{tr("Dismiss until next launch"), [this] { m_access.setDismissedThisSession(true); }};
        return Item{QStringLiteral("disk"), notice};
    }
    if (const std::optional<QString> version = m_updater.bannerVersion()) {
        notice.symbol = QStringLiteral("arrow.down");
        notice.title = tr("Wrenfold %1 is available").arg(*version);
        notice.subtitle = tr("See what’s new and install when you’re ready.");
        notice.primary = Action{tr("View Update"), [this] { m_updater.checkForUpdates(); }};
        notice.close = Action{tr("Dismiss for this version"), [this] { m_updater.dismissBannerVersion(); }};
        return Item{QStringLiteral("update"), notice};
    }
    return std::nullopt;
}

void TopIsland::rebuild()
{
    const std::optional<Item> item = firstDueItem();
    const QString key = item ? item->key : QString();
    // Only a change of key counts. From none to "disk" is a new banner, while the step from Open
    // Settings to Relaunch keeps "disk" and swaps the capsule where it stands.
    const bool changedBanner = key != m_key;
    m_key = key;
    // The capsule may be the sender of the click that led here: it goes once the click is over.
    if (m_capsule) {
        m_capsule->hide();
        m_capsule->deleteLater();
        m_capsule = nullptr;
    }
    if (item) {
        const int available = std::max(0, m_area.width() - 2 * kSidePadding);
        // The first rendering whose width hint fits wins; the last one is taken regardless.
        for (const auto detail : {IslandNoticeCapsule::Detail::line, IslandNoticeCapsule::Detail::wrapped,
                                  IslandNoticeCapsule::Detail::hidden}) {
            // Removes the rendering that was too wide. It was never shown, so it can go at once;
            // on the first pass the pointer is null and nothing happens.
            delete m_capsule;
            m_capsule = new IslandNoticeCapsule(item->notice, detail, this);
            if (m_capsule->sizeHint().width() <= available)
                break;
        }
        m_capsule->show();
    }
    if (changedBanner && m_move->isShown())
        m_move->setShown(false, false); // a new banner enters afresh
    layOut(true);
}

void TopIsland::place(const QRect &paneArea)
{
    // The rendering depends on the width alone, so a move or a new height keeps the capsule and
    // only lays it out again.
    const bool widthChanged = paneArea.width() != m_area.width();
    m_area = paneArea;
    if (widthChanged && m_capsule)
        rebuild();
    else
        layOut(false);
}

void TopIsland::layOut(bool animated)
{
    if (!m_capsule) {
        m_move->setShown(false, animated && isVisible());
        return;
    }
    const int available = std::max(0, m_area.width() - 2 * kSidePadding);
    QSize size = m_capsule->sizeHint();
    // The last rendering is taken even when too wide, so its width is capped to the space between
    // the side paddings.
    size.setWidth(std::min(size.width(), available));
    m_capsule->setGeometry(QRect(QPoint(0, 0), size));
    // Centred between the side paddings. An area at x 200, 600 wide, leaves 584; a capsule 400
    // wide then starts at 200 + 8 + 92 = 300.
    m_move->setRestingGeometry(QRect(m_area.x() + kSidePadding + (available - size.width()) / 2,
                                     m_area.y() + kTopPadding, size.width(), size.height()));
    // The island itself is still hidden when a banner enters, so the parent's visibility decides
    // whether there is anything to animate.
    m_move->setShown(true, animated && parentWidget() && parentWidget()->isVisible());
    raise();
}

} // namespace wf
