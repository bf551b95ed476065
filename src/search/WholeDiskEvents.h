#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace wf {

/// Changes of whole file systems, for a process that may see them (root, with CAP_SYS_ADMIN and
/// CAP_DAC_READ_SEARCH): one fanotify group with a file-system mark on each file system that
/// holds a root, reporting the folder of every entry created, deleted, moved, written or
/// changed. Each event names its folder by a file handle; every distinct handle of a read is
/// turned into a path once (open_by_handle_at, then /proc/self/fd), and one that no longer
/// opens is dropped (its parent's event covers it).
///
/// Read on a thread of its own; `deliver` is called there with the folders of one read (bytes
/// for the kernel), or with `overflowed` when the kernel's queue overflowed and events are lost.
class WholeDiskEvents
{
public:
    using Deliver = std::function<void(const QList<QByteArray> &folders, bool overflowed)>;

    /// Starts watching the file systems of `roots`; none when fanotify or a mark is refused
    /// (EPERM, EINVAL, ENODEV, EXDEV …): the caller watches folders instead.
    static std::unique_ptr<WholeDiskEvents> start(const QStringList &roots, Deliver deliver);
    /// Stops the reader; `deliver` is not called once this returns.
    ~WholeDiskEvents();

    WholeDiskEvents(const WholeDiskEvents &) = delete;
    WholeDiskEvents &operator=(const WholeDiskEvents &) = delete;

private:
    struct State;
    explicit WholeDiskEvents(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace wf
