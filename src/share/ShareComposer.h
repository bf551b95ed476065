#pragma once

#include "share/ShareRecords.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace wf {

class BrowserState;

/// The share link being composed, edited on its card in the bottom island of the window
/// whose pane composed it. One for the process; no draft means no card. GUI thread.
class ShareComposer : public QObject
{
    Q_OBJECT
public:
    /// The choices of one link before it is made. `id` keys the island's card: every edit
    /// keeps it.
    struct Draft {
        QUuid id;
        QPointer<BrowserState> state; ///< the pane it was composed from; gone: no card, no link
        QList<QUrl> urls = {};        ///< the items to send, in the caller's order
        ShareExpiry expiry = ShareExpiry::week;
        bool usesPassword = false;
        QString password = {}; ///< what was typed; sent only while usesPassword is on
        bool allowDownload = true;
        bool showName = true; ///< from the settings; not on the card
        qint64 sizeBytes = 0; ///< the items' summed sizes, for display; 0 until measured
    };

    /// The setting that opens every card with the password switch on.
    static constexpr char kAskPasswordKey[] = "Wrenfold.settings.share.askPassword";
    /// The fewest characters (as a person counts them) a link's password may have.
    static constexpr qsizetype kMinimumPasswordLength = 6;

    /// The process's composer, made on first use.
    static ShareComposer &shared();

    const std::optional<Draft> &draft() const { return m_draft; }
    /// Replaces the draft (none: the card closes) and notifies.
    void setDraft(std::optional<Draft> draft);

    /// A fresh draft for `urls` from `pane`, replacing any other: the expiry and the shown name
    /// from the share settings, the password switch from kAskPasswordKey, download allowed.
    /// The sizes are read on the user-initiated pool and filled in when known.
    void begin(const QList<QUrl> &urls, QPointer<BrowserState> pane);
    /// Edits of the draft; each stores a changed copy of the whole draft. No draft: nothing.
    void setExpiry(ShareExpiry expiry);
    void setUsesPassword(bool on);
    void setPassword(const QString &password);
    void setAllowDownload(bool allow);
    /// Whether Create Link may run: a draft, and no password switched on with fewer than
    /// kMinimumPasswordLength characters.
    bool canCreate() const;
    /// Clears the draft and starts making the link, with the password only while its switch is
    /// on. Nothing without a draft, with too short a password, or when the pane is gone (the
    /// draft stays then, unseen).
    void create();
    /// Drops the draft; nothing else happens.
    void cancel();
    /// What create() starts instead of the link service's share() (tests of the card); none:
    /// the share.
    using StartScript = std::function<void(const Draft &draft, const std::optional<QString> &password)>;
    void setStartForTesting(StartScript script) { m_startScript = std::move(script); }

    /// The summed sizes of `urls`: regular files their length, folders and what cannot be read
    /// 0. Blocks on the disk.
    static qint64 measure(const QList<QUrl> &urls);

Q_SIGNALS:
    void draftChanged();

private:
    template<typename Edit>
    void edit(Edit &&change);

    std::optional<Draft> m_draft;
    StartScript m_startScript;
};

} // namespace wf
