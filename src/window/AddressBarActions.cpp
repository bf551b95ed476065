#include "window/AddressBarActions.h"

#include "archives/ArchiveBrowser.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

#include <QtCore/QEasingCurve>

#include <algorithm>

namespace wf::AddressBarActions {

QString copyText(const QUrl &location, bool abbreviatingTilde)
{
    // An archive entry has no path on disk: its URL path names the archive and the entry.
    const std::optional<QString> local = ArchiveBrowser::isEntryURL(location) ? std::nullopt : platform::localPath(location);
    const QString path = platform::displayText(local ? *local : platform::urlPath(location));
    return abbreviatingTilde ? abbreviatingWithTilde(path) : path;
}

QList<MenuItem> menuItems(bool specialLocation, bool offersFileManager, bool remembersPaths)
{
    QList<MenuItem> items;
    if (!specialLocation) {
        items << MenuItem::copyAddress << MenuItem::copyAddressAsText << MenuItem::editAddress;
        if (offersFileManager)
            items << MenuItem::separator << MenuItem::showInFileManager;
    }
    if (remembersPaths)
        items << MenuItem::separator << MenuItem::clearHistory;
    return items;
}

// ---- LoadLine -------------------------------------------------------------------------------

namespace {

double fraction(LoadLine::Clock elapsed, std::chrono::milliseconds span)
{
    return std::clamp(std::chrono::duration<double>(elapsed).count() / std::chrono::duration<double>(span).count(), 0.0, 1.0);
}

double easeOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(t);
}

double easeIn(double t)
{
    static const QEasingCurve curve(QEasingCurve::InCubic);
    return curve.valueForProgress(t);
}

} // namespace

double LoadLine::grown(Clock revealedAt, Clock now)
{
    return kGrowTarget * easeOut(fraction(now - revealedAt, kGrowFor));
}

void LoadLine::loadStarted(Clock now)
{
    // A line still finishing the previous load keeps finishing until this one's reveal.
    m_startedAt = now;
}

void LoadLine::loadEnded(Clock now)
{
    if (!m_startedAt)
        return;
    const Clock revealAt = *m_startedAt + kRevealDelay;
    m_startedAt.reset();
    if (now < revealAt)
        return; // never shown: the reveal is dropped, an earlier finish carries on
    m_progressAtEnd = grown(revealAt, now);
    m_endedAt = now;
}

LoadLine::Frame LoadLine::frame(Clock now) const
{
    if (m_startedAt && now >= *m_startedAt + kRevealDelay)
        return {grown(*m_startedAt + kRevealDelay, now), 1};
    if (m_endedAt) {
        const Clock since = now - *m_endedAt;
        const double progress = m_progressAtEnd + (1 - m_progressAtEnd) * easeOut(fraction(since, kFinishFor));
        const double opacity = 1 - easeIn(fraction(since - kFinishFor, kFadeFor));
        return {progress, opacity};
    }
    return {};
}

bool LoadLine::moving(Clock now) const
{
    if (m_startedAt && now >= *m_startedAt + kRevealDelay)
        return now < *m_startedAt + kRevealDelay + kGrowFor;
    return m_endedAt && now < *m_endedAt + kFinishFor + kFadeFor;
}

std::optional<LoadLine::Clock> LoadLine::pendingReveal(Clock now) const
{
    if (m_startedAt && now < *m_startedAt + kRevealDelay)
        return *m_startedAt + kRevealDelay;
    return std::nullopt;
}

} // namespace wf::AddressBarActions
