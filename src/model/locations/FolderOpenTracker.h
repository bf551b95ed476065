#pragma once

#include "platform/TimeSource.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <unordered_map>

namespace wf {

/// Which folders the panes are opening right now, and which of those opens have lasted long
/// enough to show a spinner in the folder's row. A quick open never shows one.
///
/// A pane calls begin() with itself as owner when it opens a folder (or a browsable archive)
/// from its listing, and finish() when the load completes or fails. One owner has at most
/// one open; a new begin() ends the earlier one. Owners are held weakly: a released owner's
/// open ends at the next begin(), finish() or reveal of any owner.
///
/// GUI thread only.
class FolderOpenTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QUrl> visible READ visible WRITE setVisible NOTIFY visibleChanged)
public:
    static constexpr std::chrono::milliseconds kRevealDelay{300};

    explicit FolderOpenTracker(std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system(),
                               QObject *parent = nullptr);
    ~FolderOpenTracker() override;

    /// The process's tracker, created on first use.
    static FolderOpenTracker &shared();

    void begin(QObject *owner, const QUrl &url);
    void finish(QObject *owner);

    /// Folders whose open has lasted at least kRevealDelay and has not ended.
    const QSet<QUrl> &visible() const { return m_visible; }
    /// Setting an equal set announces nothing.
    void setVisible(const QSet<QUrl> &visible);

    /// How many owners have an open in progress (released owners not yet pruned included).
    int pendingCount() const { return int(m_pending.size()); }

Q_SIGNALS:
    /// Emitted when a URL is revealed, and whenever an open ends and no other owner opens the
    /// same URL, even if the URL had not been revealed yet: views redraw their rows then.
    void visibleChanged();

private:
    struct Pending {
        QPointer<QObject> owner;
        QUrl url;
        std::unique_ptr<platform::Timer> reveal;
    };

    void prune();
    void end(std::unordered_map<const QObject *, Pending>::iterator entry);
    void release(const QUrl &url);
    void reveal(const QObject *owner, const QUrl &url);

    std::shared_ptr<platform::TimeSource> m_time;
    QSet<QUrl> m_visible;
    // Keyed by the owner's address: its identity while it lives. A released owner's entry is
    // pruned before any new owner at the same address can add one.
    std::unordered_map<const QObject *, Pending> m_pending;
};

} // namespace wf
