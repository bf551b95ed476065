#pragma once

#include "model/MountTable.h"
#include "platform/TimeSource.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace wf {

/// The island's preparing row for a resolution that may take a while: armed, the row is asked
/// for 150 ms later unless the ticket is finished by then; finishing ends a shown row exactly
/// once. GUI thread.
class PreparingTicket : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowDelay{150};

    explicit PreparingTicket(std::shared_ptr<platform::TimeSource> time, QObject *parent = nullptr);
    ~PreparingTicket() override;

    void arm();
    void finish();

    bool shown() const { return m_shown; }
    bool finished() const { return m_finished; }

private:
    std::shared_ptr<platform::TimeSource> m_time;
    std::unique_ptr<platform::Timer> m_timer;
    bool m_shown = false;
    bool m_finished = false;
};

/// Whether a file exists at `url`'s path, checked `attempts` + 1 times with `interval` between
/// the checks on `time`'s clock (16 × 250 ms for a paste). The checks run on the user-initiated
/// pool, since the file may lie on a slow mount. GUI thread.
QCoro::Task<bool> waitUntilExists(QUrl url, int attempts, std::chrono::nanoseconds interval,
                                  std::shared_ptr<platform::TimeSource> time);

/// waitUntilExists() answering the URL when the file is there, none when it is not.
QCoro::Task<std::optional<QUrl>> waitForFile(QUrl url, int attempts, std::chrono::nanoseconds interval,
                                             std::shared_ptr<platform::TimeSource> time);

/// Whether `url` names a file that another application hands over late: under a Flatpak
/// application's "~/.var/app/<id>/", under the document portal "$XDG_RUNTIME_DIR/doc/", or on a
/// FUSE mount that is not a network file system (remote-desktop and virtual-machine clients
/// serve their clipboard files there, filled on first read). Reads the mount table only.
bool isSandboxedContainerItem(const QUrl &url);

/// The same question for many paths, with the places and the mount table read once. Any thread.
class SandboxedContainerCheck
{
public:
    SandboxedContainerCheck();
    /// `path` as platform::localPath() gives it.
    bool holds(const QString &path) const;

private:
    QString m_flatpakApps;
    QString m_portal;
    std::vector<MountEntry> m_mounts;
};

/// Copies the files and folders of `urls` into a new drop staging folder, unverified, and
/// answers where each landed, in the same order. Same-named items never replace each other:
/// the second "a.txt" lands as "a 2.txt", the third as "a 3.txt". The staging folder is
/// recorded under the name of the application the files came from, when it is known. An item
/// that could not be copied, or every item when no staging folder can be made, is answered as
/// given. Empty for no URLs, and then no folder is made. Blocks: call it on a pool.
QList<QUrl> copySandboxedFilesToStaging(const QList<QUrl> &urls);

} // namespace wf
