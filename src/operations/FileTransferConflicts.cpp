// The transfer island's collision questions: askConflicts() and answerConflict().

#include "operations/FileTransferService.h"

#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

#include <QCoro/QCoroFuture>

#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

using Choice = FileOperations::CollisionChoice;

// What the card says about the item already at the name. The default is what an item that
// cannot be read counts as: a file of unknown size and date.
struct ExistingItem {
    bool isDirectory = false;
    std::optional<qint64> size;
    std::optional<QDateTime> date;
    /// Device and inode, when read: what tells that two paths name one item.
    std::optional<std::tuple<quint32, quint32, quint64>> identity;
};

// The item at `path`, a link described as itself. Blocks on its disk, which may be a network
// mount: off the GUI thread.
ExistingItem readItem(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return {};
    struct statx status {};
    // A link is described as itself: the card speaks of what a replace would remove.
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO, &status)
            != 0
        || !(status.stx_mask & STATX_TYPE))
        return {};
    ExistingItem item;
    item.isDirectory = S_ISDIR(status.stx_mode);
    if (!item.isDirectory && (status.stx_mask & STATX_SIZE))
        item.size = qint64(status.stx_size);
    if (status.stx_mask & STATX_MTIME)
        item.date = QDateTime::fromMSecsSinceEpoch(
            qint64(status.stx_mtime.tv_sec) * 1000 + status.stx_mtime.tv_nsec / 1000000, Qt::UTC);
    if (status.stx_mask & STATX_INO)
        item.identity = std::tuple(status.stx_dev_major, status.stx_dev_minor, quint64(status.stx_ino));
    return item;
}

ExistingItem readExisting(const QUrl &folder, const QString &name)
{
    // A U+FFFD may stand for a byte that is not UTF-8, and looking the text up could describe
    // another item; a name that is no single child could describe one outside the folder.
    if (name.contains(QChar::ReplacementCharacter) || !platform::isSafeChildName(name))
        return {};
    const std::optional<QString> folderPath = platform::localPath(folder);
    if (!folderPath)
        return {};
    return readItem(platform::appendingPathComponent(*folderPath, name));
}

// What the card says about both sides of one name.
struct BothSides {
    ExistingItem existing;
    std::optional<ExistingItem> incoming;
    bool sameItem = false;
};

BothSides readBothSides(const QUrl &folder, const QString &name, const std::optional<QUrl> &source)
{
    BothSides sides{readExisting(folder, name), std::nullopt, false};
    const std::optional<QString> sourcePath = source ? platform::localPath(*source) : std::nullopt;
    if (!sourcePath)
        return sides;
    sides.incoming = readItem(*sourcePath);
    // By identity, so that a source reached through a linked folder counts as well.
    sides.sameItem = sides.existing.identity && sides.existing.identity == sides.incoming->identity;
    return sides;
}

// Resumes its coroutine on a later turn of the event loop.
struct LaterTurn {
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<QList<Choice>> FileTransferService::askConflicts(QStringList names, QUrl destination,
                                                             QSet<QString> mergeable, QHash<QString, QUrl> sources)
{
    QList<Choice> answers;
    if (names.isEmpty())
        co_return answers;
    answers.reserve(names.size());
    QPointer<FileTransferService> self(this);

    TransferConflictWaits::Awaiter turn = m_conflictWaits.takeTurn();
    co_await turn;
    // The turn passes on a later turn of the event loop, so the next caller starts only once
    // this one has returned to its own caller.
    const auto passTurn = qScopeGuard([self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), [service = self.data()] { service->m_conflictWaits.passTurn(); },
                                      Qt::QueuedConnection);
    });

    // This call's own: another call's choice never answers these names.
    std::optional<Choice> sticky;
    for (qsizetype position = 0; self && position < names.size(); ++position) {
        const QString name = names.at(position);
        const bool canMerge = mergeable.contains(name);
        if (sticky && (*sticky != Choice::merge || canMerge)) {
            answers.append(*sticky);
            continue;
        }

        const std::optional<QUrl> source = sources.contains(name) ? std::optional(sources.value(name)) : std::nullopt;
        QFuture<BothSides> reading = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [destination, name, source] { return readBothSides(destination, name, source); });
        QFuture<void> read(reading);
        co_await read;
        // A read that was done at once must not publish the next question inside the
        // answerConflict() that resumed this call: a card answered twice in a row would answer
        // a question nobody saw.
        LaterTurn hop;
        co_await hop;
        if (!self)
            break;
        const BothSides sides = reading.resultCount() > 0 ? reading.result() : BothSides{};
        const ExistingItem &existing = sides.existing;

        TransferConflict conflict;
        conflict.id = QUuid::createUuid();
        conflict.name = name;
        conflict.destination = destination;
        conflict.existingSize = existing.size;
        conflict.existingDate = existing.date;
        conflict.existingIsDirectory = existing.isDirectory;
        conflict.remaining = int(names.size() - 1 - position);
        conflict.canMerge = canMerge;
        if (sides.incoming) {
            conflict.incoming = source;
            conflict.incomingSize = sides.incoming->size;
            conflict.incomingDate = sides.incoming->date;
            conflict.incomingIsDirectory = sides.incoming->isDirectory;
        }
        conflict.sameItem = sides.sameItem;
        // Waiting before the question shows: a card that answers while it is being shown is heard.
        TransferConflictWaits::Awaiter asking = self->m_conflictWaits.awaitAnswer();
        self->setPendingConflict(std::move(conflict));
        const std::optional<TransferConflictWaits::Answer> answer = co_await asking;
        if (!self || !answer)
            break;
        self->setPendingConflict(std::nullopt);

        const auto [choice, applyToRemaining] = *answer;
        answers.append(choice);
        if (choice == Choice::cancel)
            break;
        if (applyToRemaining)
            sticky = choice;
    }
    // Cancelled, or nobody is left to answer: the rest goes no further.
    while (answers.size() < names.size())
        answers.append(Choice::cancel);
    co_return answers;
}

void FileTransferService::answerConflict(FileOperations::CollisionChoice choice, bool applyToRemaining)
{
    m_conflictWaits.answer({choice, applyToRemaining});
}

} // namespace wf
