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
};

// Blocks on the disk of `folder`, which may be a network mount: off the GUI thread.
ExistingItem readExisting(const QUrl &folder, const QString &name)
{
    // A U+FFFD may stand for a byte that is not UTF-8, and looking the text up could describe
    // another item; a name that is no single child could describe one outside the folder.
    if (name.contains(QChar::ReplacementCharacter) || !platform::isSafeChildName(name))
        return {};
    const std::optional<QString> folderPath = platform::localPath(folder);
    if (!folderPath)
        return {};
    const std::optional<QByteArray> native = platform::nativePath(platform::appendingPathComponent(*folderPath, name));
    if (!native)
        return {};
    struct statx status {};
    // A link is described as itself: the card speaks of what a replace would remove.
    if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME, &status)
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
    return item;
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
                                                             QSet<QString> mergeable)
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

        QFuture<ExistingItem> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                   [destination, name] { return readExisting(destination, name); });
        QFuture<void> read(reading);
        co_await read;
        // A read that was done at once must not publish the next question inside the
        // answerConflict() that resumed this call: a card answered twice in a row would answer
        // a question nobody saw.
        LaterTurn hop;
        co_await hop;
        if (!self)
            break;
        const ExistingItem existing = reading.resultCount() > 0 ? reading.result() : ExistingItem{};

        TransferConflict conflict;
        conflict.id = QUuid::createUuid();
        conflict.name = name;
        conflict.destination = destination;
        conflict.existingSize = existing.size;
        conflict.existingDate = existing.date;
        conflict.existingIsDirectory = existing.isDirectory;
        conflict.remaining = int(names.size() - 1 - position);
        conflict.canMerge = canMerge;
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
