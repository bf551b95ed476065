#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace wf {

namespace platform {
class TimeSource;
}

/// One dragged item as a drop zone that takes items rather than files receives it (the
/// Drawer's): it may hand over a URL, or only a file holding its contents, and it may take long
/// or never answer.
///
/// The load calls are made on the GUI thread; their handlers may run on any thread, at most once
/// each (a second call is ignored).
class ItemProvider
{
public:
    using Handler = std::function<void(std::optional<QUrl>)>;

    virtual ~ItemProvider();

    /// Whether the item can be handed over as a URL (loadURL()).
    virtual bool canLoadURL() const = 0;
    /// Hands the item's URL to `done`, or none when it has none.
    virtual void loadURL(Handler done) = 0;
    /// Hands a local file holding the item's contents to `take`, or none when there is no
    /// such file. The file is the provider's and may go once `take` returns: `take` moves or
    /// copies it away first, blocking on the disk meanwhile.
    virtual void loadFile(Handler take) = 0;

    /// The items of a drag: one per URL under "text/uri-list", in order; without URLs, a
    /// picture or a piece of text (PasteAsFile::payload()) gives one item whose file is written
    /// by PasteAsFile::write() ("Pasted Image.png", "Pasted Text.txt"); otherwise none. None for
    /// a drag of archive entries (ArchiveEntryPromise::carriesEntries()), taken as entries.
    static QList<std::shared_ptr<ItemProvider>> fromMimeData(const QMimeData &mime);
};

/// Two racers, one answer: the first claim wins, every later one loses. Any thread.
class OneShotResume
{
public:
    /// True for the first caller only.
    bool claim() { return !m_fired.exchange(true, std::memory_order_acq_rel); }
    bool fired() const { return m_fired.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_fired{false};
};

/// How long the Drawer's drop zone gives each item.
inline constexpr std::chrono::seconds kItemProviderTimeout{30};
/// How many items are worked on at once.
inline constexpr int kItemProvidersInFlight = 4;

/// The local URLs of dropped items, in the order they were ready: a readable file URL as it
/// is, a device or server URL (isInAppRemote()) unchanged, anything else fetched as a file
/// into a new drop staging folder under a free name. Four items are worked on at once; each
/// has `timeout` on `time`'s clock from its own start, and an item that misses it is left out
/// (a late file stays in the staging folder, when anything else landed there: one that nothing
/// landed in is removed). An empty list answers at once, with no staging folder and no
/// preparing row; otherwise the island's preparing row shows after 150 ms until the end.
/// Started and finished on the GUI thread.
QCoro::Task<QList<QUrl>> resolveItemProviders(QList<std::shared_ptr<ItemProvider>> providers,
                                              std::chrono::nanoseconds timeout,
                                              std::shared_ptr<platform::TimeSource> time);

/// One item against its time limit: `done` gets the item's URL, or none once `timeout` has
/// passed on `time`'s clock, exactly once, on the GUI thread and never before this returns.
/// `staging` is where a fetched file goes (none: nowhere, and such an item gives none). GUI
/// thread.
void resolveOneBounded(std::shared_ptr<ItemProvider> provider, std::optional<QUrl> staging,
                       std::chrono::nanoseconds timeout, std::shared_ptr<platform::TimeSource> time,
                       std::function<void(std::optional<QUrl>)> done);

/// Moves `file` into the folder `staging` under its own name, or "name 2.ext", "name 3.ext"…
/// whenever a name is taken, never replacing an item, however many moves land there at once.
/// Across file systems the file is copied instead, landing under a name nobody holds. None when
/// it can be neither moved nor copied. `beforeRename` runs before each rename tried (tests).
/// Blocks on the disk: not on the GUI thread.
std::optional<QUrl> moveIntoStaging(const QUrl &file, const QUrl &staging,
                                    const std::function<void(const QString &from, const QString &to)> &beforeRename = {});

} // namespace wf
