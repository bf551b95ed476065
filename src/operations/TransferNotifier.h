#pragma once

#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

struct FileTransferOperation;

/// Tells the person about transfers that ended while they may have looked elsewhere.
class TransferNotifier
{
public:
    /// A notification's title and body.
    struct Texts {
        QString title;
        QString body;
        friend bool operator==(const Texts &, const Texts &) = default;
    };

    /// Asks once per process for permission to post notifications. Linux asks nothing: this
    /// only sets the process-wide flag that every feature which asks shares. Any thread.
    static void requestAuthorizationIfNeeded();
    /// Whether the process has asked.
    static bool hasRequestedAuthorization();
    /// Forgets that it asked (tests).
    static void resetAuthorizationForTesting();

    /// Posts at most one desktop notification for an operation that completed or failed after
    /// running at least 5 s, under the operation's id; nothing for any other. GUI thread.
    static void notify(const FileTransferOperation &finished);
    /// Takes back what notify() posted for an operation (one retried since). GUI thread.
    static void withdraw(const QUuid &operationId);
    /// Posts "Rules tidied <folder>" with one line per rule that acted. GUI thread.
    static void notifyRulesPass(const QString &folderName, const QStringList &lines);
    /// The title and body of that notification, also the background agent's. GUI thread
    /// (translations).
    static Texts rulesPassTexts(const QString &folderName, const QStringList &lines);

    /// The title and body notify() posts for an operation; none when it posts nothing. Pure.
    static std::optional<Texts> texts(const FileTransferOperation &finished);
};

} // namespace wf
