#include "operations/FailureNotice.h"

#include "browser/IslandNotices.h"
#include "operations/ChunkedCopier.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cerrno>

namespace wf::FailureNotice {

WF_DEFINE_LOG(lcFailures, "failures")

namespace {

constexpr double kShownSeconds = 8;

QString tr(const char *key, const char *note = nullptr, int count = -1)
{
    return QCoreApplication::translate("FailureNotice", key, note, count);
}

/// A shown name: the item's own, the root folder as "/".
QString nameOf(const QUrl &url)
{
    const QString name = platform::displayText(platform::urlFileName(url));
    return name.isEmpty() ? platform::displayText(platform::urlPath(url)) : name;
}

QString quoted(const QUrl &url)
{
    return u'\u201C' + nameOf(url) + u'\u201D';
}

/// The system's text as a sentence: a capital first letter and a full stop.
QString sentence(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

} // namespace

Failure Failure::of(Action action, const QUrl &item, const QUrl &folder, const platform::PosixError &error)
{
    return {action, item, folder, error.code, error.description, false};
}

Failure Failure::of(Action action, const QUrl &item, const QUrl &folder, const CopyError &error)
{
    const bool posix = error.underlying && error.underlying->domain == QLatin1String("posix");
    return {action, item, folder, posix ? error.underlying->code : 0, error.description(),
            error.kind == CopyError::Kind::sourceUnreadable};
}

QString title(const Failure &first, qsizetype count)
{
    const int n = int(count);
    switch (first.action) {
    case Action::copy:
        return n == 1 ? tr("Couldn’t copy %1").arg(quoted(first.item)) : tr("Couldn’t copy %n items", nullptr, n);
    case Action::move:
        return n == 1 ? tr("Couldn’t move %1").arg(quoted(first.item)) : tr("Couldn’t move %n items", nullptr, n);
    case Action::duplicate:
        return n == 1 ? tr("Couldn’t duplicate %1").arg(quoted(first.item)) : tr("Couldn’t duplicate %n items", nullptr, n);
    case Action::newFolder:
        return tr("Couldn’t create a folder in %1").arg(quoted(first.folder));
    case Action::newFile:
        return tr("Couldn’t create a file in %1").arg(quoted(first.folder));
    case Action::rename:
        return n == 1 ? tr("Couldn’t rename %1").arg(quoted(first.item)) : tr("Couldn’t rename %n items", nullptr, n);
    case Action::putBack:
        return n == 1 ? tr("Couldn’t put back %1").arg(quoted(first.item)) : tr("Couldn’t put back %n items", nullptr, n);
    case Action::open:
        return n == 1 ? tr("Couldn’t open %1").arg(quoted(first.item)) : tr("Couldn’t open %n items", nullptr, n);
    }
    return {};
}

QString reason(const Failure &failure)
{
    if (failure.atSource && (failure.code == EACCES || failure.code == EPERM))
        return tr("You don’t have permission to read %1.").arg(quoted(failure.item));
    if (failure.action == Action::rename && (failure.code == EACCES || failure.code == EPERM))
        return tr("You don’t have permission to rename items in %1.").arg(quoted(failure.folder));
    switch (failure.code) {
    case EACCES:
    case EPERM:
        //: Why a copy, move or new item failed: the folder it was bound for may not be written
        return tr("You don’t have permission to add items to %1.").arg(quoted(failure.folder));
    case EROFS:
        return tr("%1 is on a disk that can only be read.").arg(quoted(failure.folder));
    case ENOSPC:
    case EDQUOT:
        return tr("There isn’t enough space on the disk for %1.")
            .arg(failure.item.isEmpty() ? quoted(failure.folder) : quoted(failure.item));
    case ENOENT:
        if (!failure.item.isEmpty())
            return tr("%1 is no longer there.").arg(quoted(failure.item));
        return tr("%1 is no longer there.").arg(quoted(failure.folder));
    case ENAMETOOLONG:
        return tr("The name is too long for the disk.");
    case EXDEV:
        return tr("The item can’t be moved to another disk this way.");
    default:
        break;
    }
    return sentence(failure.description);
}

namespace {

void showWarning(const QString &title, const QString &subtitle)
{
    IslandNotices *notices = IslandNotices::shared();
    if (!notices)
        return;
    IslandNotices::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNotices::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.title = title;
    notice.subtitle = subtitle;
    notice.autoDismiss = kShownSeconds;
    // No folder and no pane: a notice with a folder stays out of windows of several panes,
    // and this one must reach the person wherever they started the operation.
    notices->show(notice);
}

} // namespace

void show(const QList<Failure> &failures)
{
    if (failures.isEmpty())
        return;
    const Failure &first = failures.first();
    for (const Failure &failure : failures)
        qCInfo(lcFailures).noquote() << title(failure) << "-" << failure.description;
    showWarning(title(first, failures.size()), reason(first));
}

QString otherComputerTitle(const QList<QUrl> &urls)
{
    if (urls.size() == 1)
        return tr("Couldn’t use %1").arg(quoted(urls.first()));
    return tr("Couldn’t use %n items", nullptr, int(urls.size()));
}

QString otherComputerReason(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return {};
    // Of this computer, but naming no file on it (a port, a user, a NUL in the path).
    if (std::ranges::none_of(urls, [](const QUrl &url) { return platform::isOtherComputerFileUrl(url); }))
        return urls.size() == 1 ? tr("Its address names no file on this computer.") : tr("Their addresses name no file on this computer.");
    const QString host = urls.first().host();
    const bool oneHost = std::ranges::all_of(urls, [&](const QUrl &url) { return url.host() == host; });
    if (!oneHost)
        return tr("They are on other computers, not on this one.");
    //: A dropped or pasted file lies on another computer; %1 is that computer's name
    return urls.size() == 1 ? tr("It is on the computer “%1”, not on this one.").arg(host)
                            : tr("They are on the computer “%1”, not on this one.").arg(host);
}

void showOnOtherComputer(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    for (const QUrl &url : urls)
        qCInfo(lcFailures).noquote() << "left out a file of another computer:" << url.toDisplayString();
    showWarning(otherComputerTitle(urls), otherComputerReason(urls));
}

void showNotReceived(const QString &name, const QString &reason)
{
    // The name is the other program's: shown so that it cannot turn the sentence around.
    showWarning(tr("Couldn’t receive %1").arg(u'\u201C' + platform::displaySafeText(name) + u'\u201D'), reason);
}

} // namespace wf::FailureNotice
