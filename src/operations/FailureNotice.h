#pragma once

#include "platform/PosixError.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

struct CopyError;

/// Tells the person that a file operation they started from a window failed: the item and the
/// reason in plain words, never only a log line. The texts are pure; show() posts them as the
/// window's island notice. GUI thread.
namespace FailureNotice {

/// What the person asked for.
enum class Action { copy, move, duplicate, newFolder, newFile, rename, putBack, open };

/// What went wrong: the item acted on (for new items, none), the folder it was bound for (for a
/// duplicate, the item's own folder), the errno the system gave (0 when it gave none) and the
/// system's text for it.
struct Failure {
    Action action = Action::copy;
    QUrl item;
    QUrl folder;
    int code = 0;
    QString description;
    bool atSource = false; ///< the item could not be read, rather than written

    static Failure of(Action action, const QUrl &item, const QUrl &folder, const platform::PosixError &error);
    static Failure of(Action action, const QUrl &item, const QUrl &folder, const CopyError &error);
};

/// "Couldn’t copy “a.txt”", "Couldn’t copy 3 items", "Couldn’t create a folder in “Reports”",
/// "Couldn’t open “a.txt”".
QString title(const Failure &first, qsizetype count = 1);
/// The reason in plain words: "You don’t have permission to add items to “Reports”." for a
/// refused write, and so on; the system's own text, as a sentence, when the errno has no words
/// of ours.
QString reason(const Failure &failure);

/// Shows one notice for `failures` of one request (nothing for none): the title names the
/// first item, or the count; the reason is the first failure's.
void show(const QList<Failure> &failures);

/// "Couldn’t use “x.txt”": a dropped or pasted file URL names another computer, so it is no
/// file here (see platform::isOtherComputerFileUrl()); the reason names that computer.
QString otherComputerTitle(const QList<QUrl> &urls);
QString otherComputerReason(const QList<QUrl> &urls);
/// Shows one notice for `urls` (nothing for none): the drop or paste left them out.
void showOnOtherComputer(const QList<QUrl> &urls);

/// "Couldn’t receive “a.txt”": the file another program was to write where it was dropped
/// did not come; `reason` says why in words.
void showNotReceived(const QString &name, const QString &reason);

} // namespace FailureNotice

} // namespace wf
