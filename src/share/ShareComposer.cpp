/*
 * Holds one optional draft and routes its changes through setDraft(), which stores and notifies.
 * begin() publishes a draft at once and measures its files on a pool; the setters go through
 * edit(); create() takes the draft out and passes it to the link service.
 */
#include "share/ShareComposer.h"

#include "account/Graphemes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "share/ShareLinkService.h"

#include <QtCore/QFuture>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

ShareComposer &ShareComposer::shared()
{
    // Allocated once and never deleted, so no destructor runs during process exit.
    static ShareComposer *composer = new ShareComposer;
    return *composer;
}

void ShareComposer::setDraft(std::optional<Draft> draft)
{
    m_draft = std::move(draft);
    Q_EMIT draftChanged();
}

qint64 ShareComposer::measure(const QList<QUrl> &urls)
{
    qint64 total = 0;
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        struct statx info {};
        // Without flags statx follows symbolic links, so a link to a file counts its target's
        // length. A failure skips that item and the sum goes on.
        if (!native || ::statx(AT_FDCWD, native->constData(), 0, STATX_TYPE | STATX_SIZE, &info) != 0)
            continue;
        // The mask tells which fields the file system really filled in; a size it did not report
        // is not added.
        if ((info.stx_mask & STATX_TYPE) && S_ISREG(info.stx_mode) && (info.stx_mask & STATX_SIZE))
            total += qint64(info.stx_size);
    }
    return total;
}

void ShareComposer::begin(const QList<QUrl> &urls, QPointer<BrowserState> pane)
{
    const ShareLinkService::Options defaults = ShareLinkService::defaultShareOptions();
    Draft draft;
    draft.id = QUuid::createUuid();
    draft.state = std::move(pane);
    draft.urls = urls;
    draft.expiry = defaults.expiry;
    draft.usesPassword = platform::DefaultsStore::shared().boolValue(QLatin1String(kAskPasswordKey)).value_or(false);
    draft.allowDownload = true;
    draft.showName = defaults.showName;
    const QUuid id = draft.id;
    setDraft(std::move(draft));
    // The selection may lie on a slow mount: the card shows at once and its size follows.
    platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] { return measure(urls); })
        .then(this, [this, id](qint64 size) {
            // Runs on this object's thread. The id discards a measurement whose draft was
            // cancelled or replaced meanwhile, and a size of 0 matches the initial value, so it
            // causes no signal.
            if (m_draft && m_draft->id == id && m_draft->sizeBytes != size)
                edit([size](Draft &draft) { draft.sizeBytes = size; });
        });
}

template<typename Edit>
void ShareComposer::edit(Edit &&change)
{
    if (!m_draft)
        return;
    // Works on a copy, so the stored draft changes only in setDraft() and listeners hear of it.
    Draft draft = *m_draft;
    change(draft);
    setDraft(std::move(draft));
}

void ShareComposer::setExpiry(ShareExpiry expiry)
{
    edit([expiry](Draft &draft) { draft.expiry = expiry; });
}

void ShareComposer::setUsesPassword(bool on)
{
    edit([on](Draft &draft) { draft.usesPassword = on; });
}

void ShareComposer::setPassword(const QString &password)
{
    // Capturing by reference is enough, as edit() calls the lambda before it returns.
    edit([&password](Draft &draft) { draft.password = password; });
}

void ShareComposer::setAllowDownload(bool allow)
{
    edit([allow](Draft &draft) { draft.allowDownload = allow; });
}

bool ShareComposer::canCreate() const
{
    return m_draft
        && (!m_draft->usesPassword || account::graphemeCount(m_draft->password, kMinimumPasswordLength) >= kMinimumPasswordLength);
}

void ShareComposer::create()
{
    // canCreate() comes first because it establishes that there is a draft to dereference.
    if (!canCreate() || m_draft->state.isNull())
        return;
    // Copied before clearing, since setDraft() destroys the stored draft and its listeners run
    // before the share starts.
    const Draft draft = *m_draft;
    setDraft(std::nullopt);
    // What was typed before the switch went off stays on this computer.
    const std::optional<QString> password = draft.usesPassword ? std::optional(draft.password) : std::nullopt;
    if (m_startScript) {
        m_startScript(draft, password);
        return;
    }
    ShareLinkService::shared().share(draft.urls, draft.expiry, password, draft.allowDownload, draft.showName, draft.state);
}

void ShareComposer::cancel()
{
    setDraft(std::nullopt);
}

} // namespace wf
