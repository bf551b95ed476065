#include "sidebar/SidebarSectionDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "platform/TimeSource.h"
#include "sidebar/FavoritesDrop.h"
#include "sidebar/SidebarOrderStore.h"

#include <QtCore/QMimeData>
#include <QtGui/QGuiApplication>

namespace wf {

SidebarSectionDragState &SidebarSectionDragState::shared()
{
    static SidebarSectionDragState *state = new SidebarSectionDragState(qApp);
    return *state;
}

SidebarSectionDragState::SidebarSectionDragState(QObject *parent)
    : QObject(parent)
    , m_clock(platform::TimeSource::system())
{
}

SidebarSectionDragState::~SidebarSectionDragState() = default;

void SidebarSectionDragState::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    m_releaseWatch.reset();
    m_clock = source ? std::move(source) : platform::TimeSource::system();
}

void SidebarSectionDragState::setButtonReaderForTesting(std::function<Qt::MouseButtons()> reader)
{
    m_buttons = std::move(reader);
}

std::optional<SidebarSectionDragState::Edge> SidebarSectionDragState::edge(const QString &sectionID) const
{
    if (m_target && m_target->sectionID == sectionID)
        return m_target->edge;
    return std::nullopt;
}

void SidebarSectionDragState::setTarget(const QString &sectionID, std::optional<Edge> edge)
{
    if (!edge) {
        if (!m_target || m_target->sectionID != sectionID)
            return;
        clear();
        return;
    }
    const Target wanted{sectionID, *edge};
    if (m_target != wanted) {
        m_target = wanted;
        Q_EMIT targetChanged();
    }
    if (!m_releaseWatch || !m_releaseWatch->isActive())
        watchRelease();
}

void SidebarSectionDragState::clear()
{
    if (m_releaseWatch)
        m_releaseWatch->stop();
    if (!m_target)
        return;
    m_target.reset();
    Q_EMIT targetChanged();
}

void SidebarSectionDragState::watchRelease()
{
    if (!m_releaseWatch)
        m_releaseWatch = m_clock->makeTimer();
    m_releaseWatch->start(kReleasePoll, [this] {
        const Qt::MouseButtons pressed = m_buttons ? m_buttons() : QGuiApplication::mouseButtons();
        if (pressed == Qt::NoButton)
            clear();
        else
            watchRelease();
    });
}

bool isKnownSectionID(const QString &id)
{
    return SidebarOrderStore::knownSections().contains(id);
}

bool SectionReorderDrop::carriesFiles(const QMimeData &data)
{
    // Archive entries are pinned nowhere, and asking for their files would extract them.
    if (ArchiveEntryPromise::carriesEntries(data))
        return false;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}

bool SectionReorderDrop::validate(const QMimeData &data) const
{
    if (carriesFiles(data))
        return pinsFiles;
    if (!perform || ArchiveEntryPromise::carriesEntries(data))
        return false;
    return !data.hasUrls();
}

void SectionReorderDrop::entered(const QMimeData &data, double y)
{
    if (carriesFiles(data)) {
        if (pinTargeted)
            *pinTargeted = true;
        return;
    }
    if (setEdge)
        setEdge(y < height * 0.5 ? Edge::top : Edge::bottom);
}

Qt::DropAction SectionReorderDrop::updated(const QMimeData &data, double y)
{
    if (carriesFiles(data))
        return Qt::CopyAction;
    entered(data, y);
    return Qt::MoveAction;
}

void SectionReorderDrop::exited()
{
    if (pinTargeted)
        *pinTargeted = false;
    if (setEdge)
        setEdge(std::nullopt);
}

bool SectionReorderDrop::performDrop(const QMimeData &data, double y)
{
    if (pinTargeted)
        *pinTargeted = false;
    if (carriesFiles(data)) {
        if (!pinsFiles)
            return false;
        const QList<QUrl> candidates = newPinCandidates(SidebarRowDrop::urls(data));
        if (!candidates.isEmpty())
            pinDroppedURLs(candidates);
        return true;
    }
    if (setEdge)
        setEdge(std::nullopt);
    const std::optional<QString> id = SidebarRowDrop::sectionID(data);
    if (!id || !perform)
        return false;
    if (*id != sectionID && isKnownSectionID(*id))
        perform(*id, y >= height * 0.5);
    return true;
}

} // namespace wf
