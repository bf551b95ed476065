#pragma once

// A session over another that holds the worker thread of a transfer once the bytes moved reach
// a mark, until the test lets it go: the moment to cut a connection, or to change the server,
// in the middle of a copy. Sessions that share one HoldMark count their bytes together; the
// mark holds one thread, once.

#include "remote/RemoteSession.h"

#include "support/ThreadHold.h"

#include <atomic>
#include <memory>

namespace wf::test {

struct HoldMark {
    explicit HoldMark(qint64 bytes) : at(bytes) { }
    const qint64 at;
    std::atomic<qint64> moved{0};
    Hold hold;

    /// Counts `count` bytes; the call that crosses the mark waits for the test.
    void count(qint64 count)
    {
        const qint64 before = moved.fetch_add(count);
        if (before < at && before + count >= at)
            hold.arrive();
    }
};

class HeldSession final : public RemoteSession
{
public:
    HeldSession(std::shared_ptr<RemoteSession> inner, std::shared_ptr<HoldMark> mark) : m_inner(std::move(inner)), m_mark(std::move(mark)) { }

    Result<QList<FileItem>> list(const QString &path) override { return m_inner->list(path); }
    Result<std::optional<qint64>> size(const QString &path) override { return m_inner->size(path); }
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override { return m_inner->modificationDate(path); }
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override { return m_inner->setModificationDate(date, path); }
    QFuture<bool> isFolder(const QString &path) override { return m_inner->isFolder(path); }
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override { return m_inner->download(path, held(options)); }
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override
    {
        return upload(localFile, path, 0, options);
    }
    bool supportsResume() const override { return m_inner->supportsResume(); }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override
    {
        return m_inner->download(path, localFile, offset, held(options));
    }
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override
    {
        return m_inner->upload(localFile, path, offset, held(options));
    }
    Result<void> setPermissions(int mode, const QString &path) override { return m_inner->setPermissions(mode, path); }
    Result<void> makeFolder(const QString &path) override { return m_inner->makeFolder(path); }
    Result<void> rename(const QString &path, const QString &newPath) override { return m_inner->rename(path, newPath); }
    Result<void> remove(const QString &path, bool isFolder) override { return m_inner->remove(path, isFolder); }
    QFuture<void> close() override { return m_inner->close(); }
    QFuture<std::optional<int>> permissions(const QString &path) override { return m_inner->permissions(path); }
    bool canReplaceAtomically() const override { return m_inner->canReplaceAtomically(); }
    Result<void> replace(const QString &path, const QString &withPath) override { return m_inner->replace(path, withPath); }

private:
    TransferOptions held(const TransferOptions &options) const
    {
        TransferOptions counted = options;
        counted.progress = [progress = options.progress, mark = m_mark](qint64 count) {
            if (progress)
                progress(count);
            mark->count(count);
        };
        return counted;
    }

    std::shared_ptr<RemoteSession> m_inner;
    std::shared_ptr<HoldMark> m_mark;
};

} // namespace wf::test
