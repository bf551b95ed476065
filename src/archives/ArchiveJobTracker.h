#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace wf {

/// The outputs of the archive jobs that are running (an archive being made, a folder being
/// extracted), so that a listing of the folder a job writes into can show the output before
/// it is there.
///
/// A set kept in the order the jobs began; a URL is in it at most once. GUI thread only.
class ArchiveJobTracker : public QObject
{
    Q_OBJECT
public:
    /// The shared tracker, made on first use.
    static ArchiveJobTracker &shared();

    /// The outputs of the running jobs, oldest first.
    const QList<QUrl> &active() const { return m_active; }

    /// A job writing `output` began; nothing when it is already in the set.
    void begin(const QUrl &output);
    /// The job writing `output` ended; nothing when it is not in the set.
    void end(const QUrl &output);

Q_SIGNALS:
    /// The set changed (never emitted when a call left it as it was).
    void activeChanged();

private:
    ArchiveJobTracker() = default;

    QList<QUrl> m_active;
};

} // namespace wf
