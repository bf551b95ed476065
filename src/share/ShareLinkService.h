#pragma once

#include "platform/CancelToken.h"
#include "share/SharePayload.h"
#include "share/ShareRecords.h"
#include "ui/IslandNoticeService.h"

#include <QtGui/QImage>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

class BrowserState;
class ShareLinkClient;
class ShareLinkUploader;
class ShareTransfers;
struct ShareLinkError;

/// Share links the person sent, and their page, Links You Sent: the list the share service
/// returns, this month's allowance, whether they could be loaded, and whether the service is
/// offered in the person's region; and the one way a new link is offered and made. Every
/// observed field has one change signal, sent only on a real change. GUI thread.
class ShareLinkService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool regionBlocked READ regionBlocked NOTIFY regionBlockedChanged)
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY isSharingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)

public:
    /// What the service needs from the app above it; each default is harmless.
    struct Hooks {
        /// How many windows show the transfer island now; none: 0, so notices become alerts.
        std::function<int()> islandHosts;
        /// Builds the sidebar's sections again, so that the sent-links row shows the new count.
        std::function<void()> rebuildSidebar;
        /// Opens the account's sign-in page in the browser (the notice's "Sign In").
        std::function<void()> beginSignIn;
        /// The desktop's thumbnail of a file at a size in pixels, for a link's preview; none:
        /// no link gets a preview.
        std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double size)> thumbnail;
        /// Moves `pane` to `url`, pushing history (the created notice's "Show Links").
        std::function<void(QPointer<BrowserState> pane, QUrl url)> showPage;
        /// Opens the settings window, when a window has said how (the terms step of an offer).
        std::function<void()> openSettings;
    };

    /// The shared service over the app's client and session, made on first use. GUI thread.
    static ShareLinkService &shared();
    /// A service of its own over `client`; `isSignedIn` is asked at the start of every reload
    /// (after the stored session has been read).
    ShareLinkService(ShareLinkClient &client, std::function<QCoro::Task<bool>()> isSignedIn, QObject *parent = nullptr);
    ~ShareLinkService() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks &hooks() const { return m_hooks; }
    /// Where a link's upload shows in the transfer island; none: nowhere. Not owned.
    void setTransfers(ShareTransfers *transfers) { m_transfers = transfers; }
    ShareTransfers *transfers() const { return m_transfers; }

    /// The page's location, the file URL "/__wrenfold__/Shared" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
    /// The 25 lower-case extensions that are never sent as a link ("exe", "sh", …). Any thread.
    static const QSet<QString> &blockedExtensions();

    /// The person's links as last listed, in the service's order.
    const QList<ShareSummary> &links() const { return m_links; }
    /// This month's allowance as last fetched; none before, signed out, or in a blocked region.
    const std::optional<ShareUsage> &usage() const { return m_usage; }
    /// A reload for a signed-in person is running.
    bool isLoading() const { return m_loadsInFlight > 0; }
    /// The last reload could not list the links or fetch the allowance.
    bool loadFailed() const { return m_loadFailed; }
    /// A signed-in reload finished since the service was made or last cleared.
    bool hasLoaded() const { return m_hasLoaded; }
    /// Whether the share service refuses the person's region; sending as a link is
    /// unavailable then.
    bool regionBlocked() const { return m_regionBlocked; }
    void setRegionBlocked(bool blocked);
    void setRegionBlockedForTesting(bool blocked) { setRegionBlocked(blocked); }
    /// Whether a share is being composed or sent now; a second one is refused meanwhile.
    bool isSharing() const { return m_sharing; }
    void setSharing(bool sharing);
    void setSharingForTesting(bool sharing) { setSharing(sharing); }
    void setLinks(const QList<ShareSummary> &links);
    void setUsage(const std::optional<ShareUsage> &usage);
    /// Sets `links` as a listing would (tests of the pages that show them).
    void setLinksForTesting(const QList<ShareSummary> &links) { setLinks(links); }

    /// The links that still work, worked out on each read: ready, and expiring now or later,
    /// in list order.
    QList<ShareSummary> activeLinks() const;
    /// The clock activeLinks() and stateText() read; none: the real one.
    static void setClockForTesting(std::function<QDateTime()> now);

    /// Reloads the list and then the allowance. Never fails: the flags tell what came of it,
    /// and failures reach only the log. A reload that a later one overtook writes nothing.
    QCoro::Task<> refresh();
    /// Forgets the person's links and allowance at sign-out; the other flags stay.
    void clearForSignOut();

    /// The address to give a recipient: a plain link's URL; an encrypted link's URL with its
    /// key as the fragment, none when this computer holds no key for it.
    static std::optional<QUrl> linkURL(const ShareSummary &link);
    /// Puts the link's address on the clipboard as plain text, or beeps when it has none.
    static void copyLink(const ShareSummary &link);

    /// The link's state in words: the time left, "Expired", "Paused", "Revoked" or
    /// "Uploading…".
    static QString stateText(const ShareSummary &link);
    /// The name to show: an encrypted link's name from the key store, "Encrypted file" when
    /// this computer holds none; a plain link's own name. Without control or format characters
    /// (no bidirectional control), as the sign-in name. GUI thread.
    static QString displayName(const ShareSummary &link);
    /// Shows a failed share's warning notice, owned by `pane`; a cancelled share shows nothing.
    /// An error that is no ShareLinkError (none here) counts as a network failure. Once the
    /// upload `began`, sealed bytes may have gone out: the notice says the link was not made
    /// rather than that nothing was sent.
    static void showFailure(const std::optional<ShareLinkError> &error, QPointer<BrowserState> pane, bool began = false);
    /// The island notice, or an alert with one "OK" when no window shows the island.
    static void present(const IslandNoticeService::Notice &notice);
    /// Whether a new link's address goes on the clipboard: the setting, true when absent or
    /// not a boolean.
    static constexpr char kCopyAfterCreateKey[] = "Wrenfold.settings.share.copyAfterCreate";
    static bool copiesAfterCreate();
    /// The QR code of `url` on a white square of `side` pixels with `icon` in its centre
    /// badge; none when no code can be made. GUI thread.
    static std::optional<QImage> qrImage(const QUrl &url, int side, const QImage &icon);

    // ---- changing and revoking links (ShareLinkManagement.cpp) -----------------------------

    /// Sends `request` for `link`. Accepted: the first listed link with its id becomes the
    /// service's answer, a new password goes to the key store, a removed one is cleared from
    /// the link's entry there (a secret no longer needed does not stay in the keyring), and the
    /// notice "Link updated" shows for `pane`. Refused or unreachable: the warning notice "Could
    /// not update the link", and the list and the key store stay as they were. Answers whether
    /// the service accepted it. GUI thread.
    QCoro::Task<bool> update(ShareSummary link, UpdateShareRequest request, QPointer<BrowserState> pane);
    /// Revokes the link: on success one history entry, its key-store entry removed, every listed
    /// link of its id removed, the sidebar rebuilt and a reload awaited; on failure a beep and
    /// nothing else. GUI thread.
    QCoro::Task<> revoke(ShareSummary link);
    /// Revokes every link active at the call, one after the other, skipping failures: one
    /// history entry for those revoked, their key-store entries removed, then a reload. GUI
    /// thread.
    QCoro::Task<> revokeAll();
    /// Sets the reload flags as reloads would leave them (tests of the page that shows them).
    void setLoadStateForTesting(bool loading, bool loaded, bool failed)
    {
        changeLoadsInFlight((loading ? 1 : 0) - m_loadsInFlight);
        setHasLoaded(loaded);
        setLoadFailed(failed);
    }

    /// The entry to sending `urls` as a link, from `pane`: a beep while a link is being made; a
    /// notice when the items cannot be sent or the person is not signed in; the settings'
    /// Links section while the share terms are not accepted; else the composer's card. The
    /// items are checked on the disk off the GUI thread. GUI thread.
    void offerShare(const QList<QUrl> &urls, QPointer<BrowserState> pane);
    using OfferShareScript = std::function<void(const QList<QUrl> &urls, QPointer<BrowserState> pane)>;
    void setOfferShareForTesting(OfferShareScript script) { m_offerShareScript = std::move(script); }

    // ---- Making a link (ShareLinkCreation.cpp) ------------------------------------------------

    /// Makes a link of `urls` (the composer's choices; `password` only when one is wanted) in
    /// one task: the items checked, the allowance read, the payload packed, sealed under a new
    /// key, announced, uploaded with a row in the transfer island whose cancel button stops it,
    /// completed, its key kept, and the created notice shown for `pane`. While it runs
    /// isSharing() holds and a second call only beeps. Without the share terms accepted on this
    /// computer nothing starts: the terms-required failure is shown. Returns at once. GUI thread.
    void share(QList<QUrl> urls, ShareExpiry expiry, std::optional<QString> password, bool allowDownload, bool showName,
               QPointer<BrowserState> pane);
    /// Cancels the running share, as the island's cancel button does.
    void cancelShare();
    /// How long an upload request may go without progress, in milliseconds; 0: the uploader's
    /// own (tests of a hung storage shorten it).
    static void setUploadTimeoutForTesting(int milliseconds);
    /// The notice of a new link, owned by `pane`: the link copied first when the setting says
    /// so, its address and state, "Copy Link" and "Show Links"; `keyKept` false (the keyring
    /// refused the key) asks the person to copy it now.
    static void showCreatedNotice(const ShareSummary &link, QPointer<BrowserState> pane, bool keyKept = true);
    /// Moves `pane` to the Links You Sent page, pushing history.
    static void showSharedPage(QPointer<BrowserState> pane);
    /// The warning notice of items that cannot be sent: the reason, "Nothing was sent." (once
    /// the upload `began`: "The link was not made."), 6 s.
    static void showRefusal(const QString &reason, QPointer<BrowserState> pane, bool began = false);
    /// The warning notice that asks the person to sign in first, 10 s.
    static void showSignInNotice(QPointer<BrowserState> pane);
    /// "Nothing was sent.", or once the upload began "The link was not made.".
    static QString nothingSentText(bool began);

    /// The setting that shows the Sharing section in the sidebar: absent or not a boolean
    /// means shown.
    static constexpr char kShowInSidebarKey[] = "Wrenfold.settings.share.showInSidebar";
    /// Whether the sidebar shows the Sharing section, read from the setting each time. GUI
    /// thread.
    static bool showsInSidebar();

    // ---- Checking, packing and uploading what a link sends ----

    /// What a new link starts with.
    struct Options {
        ShareExpiry expiry = ShareExpiry::week;
        std::optional<QString> password;
        bool showName = true;
        bool allowDownload = true;
    };
    static constexpr char kExpiryHoursKey[] = "Wrenfold.settings.share.expiryHours";
    static constexpr char kShowNameKey[] = "Wrenfold.settings.share.showName";
    /// Why `urls` cannot be sent as a link (the first reason met), or none when they can. The
    /// disk is read on the user-initiated pool. GUI thread.
    static QCoro::Task<std::optional<QString>> refusalReason(QList<QUrl> urls);
    /// The options a new link starts with, read from the settings each time: a day only when
    /// the expiry setting holds the integer 24; the name shown unless the setting says false.
    static Options defaultShareOptions();
    /// Packs `urls` (which refusalReason() let through) into one payload: a single file as it
    /// is, links resolved; one folder or several items as a zip in a new scratch folder,
    /// removed again when packing fails. `progress` and `cancel` go to the archive writer.
    /// The disk is read and written on the user-initiated pool. GUI thread.
    QCoro::Task<std::expected<SharePayload, SharePayloadError>> makePayload(QList<QUrl> urls, std::optional<QString> sender,
                                                                            std::function<void(qint64 bytesRead)> progress = {},
                                                                            platform::CancelToken cancel = {});
    /// The zip's name for `count` items: "<count> files from <sender>.zip", or "<count>
    /// files.zip" without a sender; see fittedZipName(). GUI thread (translated).
    static QString zipName(qsizetype count, const std::optional<QString> &sender);
    /// `base` + ".zip" as a file name: "/", NUL and control characters become "-", and the
    /// base is cut at a character boundary so that the whole takes at most 255 bytes. Pure.
    static QString fittedZipName(const QString &base);
    /// How many files `urls` stand for: a folder its regular files below it (hidden entries
    /// skipped, links not followed, stopping at 1,000,000), anything else 1; at least 1.
    /// Blocks on the disk: never on the GUI thread.
    static qint64 countFiles(const QList<QUrl> &urls);
    /// A JPEG of the file's 1024-pixel thumbnail on white, at quality 82, else 60, else 40,
    /// the first of at most 2 MiB; none without a thumbnail or when none fits. GUI thread.
    QCoro::Task<std::optional<QByteArray>> previewJPEG(QUrl url);
    /// The encodings of previewJPEG() for an image in hand. Pure; any thread.
    static std::optional<QByteArray> previewJPEG(const QImage &image);
    /// The MIME type of the file's extension; "application/octet-stream" when none. Pure.
    static QString mimeType(const QUrl &url);
    /// The size of the item at a local file URL, not following a link. Reads the disk.
    static std::expected<qint64, platform::PosixError> fileSize(const QUrl &url);
    /// Sends `payload` to the storage `created` names: the sealed preview, then the file in
    /// one PUT or in parts whose addresses `client` fetches 50 at a time, their receipts put
    /// in `payload.uploadedParts`. `token` is checked before each batch and part and stops a
    /// PUT in flight. `payload`, `uploader` and `client` must outlive the task. GUI thread.
    static QCoro::Task<std::expected<void, ShareUploadError>> upload(SharePayload &payload, CreatedShare created,
                                                                     ShareLinkUploader &uploader, ShareLinkClient &client,
                                                                     platform::CancelToken token = {});

Q_SIGNALS:
    void linksChanged();
    void usageChanged();
    void isLoadingChanged(bool loading);
    void loadFailedChanged(bool failed);
    void hasLoadedChanged(bool loaded);
    void regionBlockedChanged(bool blocked);
    void isSharingChanged(bool sharing);
    /// With every change of links (what is active also changes as time passes).
    void activeLinksChanged();

private:
    void setLoadFailed(bool failed);
    void setHasLoaded(bool loaded);
    void changeLoadsInFlight(int delta);
    void rebuildSidebar() const;

    ShareLinkClient &m_client;
    std::function<QCoro::Task<bool>()> m_isSignedIn;
    Hooks m_hooks;
    QList<ShareSummary> m_links;
    std::optional<ShareUsage> m_usage;
    int m_loadsInFlight = 0;
    /// Bumped by every reload; a reload writes only while it is the latest.
    quint64 m_generation = 0;
    bool m_loadFailed = false;
    bool m_hasLoaded = false;
    bool m_regionBlocked = false;
    bool m_sharing = false;
    OfferShareScript m_offerShareScript;
    ShareTransfers *m_transfers = nullptr;
    /// The running share's cancel token; set exactly while isSharing() holds.
    std::optional<platform::CancelToken> m_shareTask;

    struct Request;
    QCoro::Task<> offer(QList<QUrl> urls, QPointer<BrowserState> pane);
    QCoro::Task<> runShare(Request request, platform::CancelToken token);
    QCoro::Task<> makeLink(Request request, platform::CancelToken token);
};

} // namespace wf
