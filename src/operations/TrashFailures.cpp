/*
 * Turns failed removals into one alert, working out each reason when the alert is built.
 * presentTrashFailures() calls trashFailureReason() for each item it names, and that looks at the
 * item's attributes on disk before falling back on the recorded error. Whatever the lock check
 * cannot determine counts as not locked, so the recorded error still supplies the reason.
 */
#include "operations/TrashFailures.h"

#include "model/MountTable.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/ReasonSentence.h"
#include "platform/Trash.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <algorithm>

namespace wf {

namespace {

constexpr const char *kContext = "TrashFailures";
constexpr qsizetype kListedFailures = 8;

// Whether the item is locked: either attribute refuses a rename. A share is not asked.
bool isLocked(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    // Tested before the attributes are read, so that read is never made for an item on a share.
    if (!path || MountTable::shared().networkMountPointOfPath(platform::canonicalPath(*path)))
        return false;
    const std::optional<QByteArray> native = platform::nativePath(*path);
    if (!native)
        return false;
    const std::expected<platform::FileFlagState, int> flags = platform::FileFlags::shared().read(*native);
    return flags && (flags->immutable || flags->appendOnly);
}

} // namespace

QString trashFailureReason(const QUrl &url, const platform::PosixError &error)
{
    // Asked first because changing an immutable item fails with EPERM, which the next test would
    // report as missing permission.
    if (isLocked(url))
        return QCoreApplication::translate(kContext, "it’s locked");
    if (platform::isPermissionDenied(error))
        return QCoreApplication::translate(kContext, "you don’t have permission");
    return error.description;
}

void presentTrashFailures(const QList<DeletionFailure> &failures)
{
    if (failures.isEmpty())
        return;
    platform::beep();
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.buttons = {QCoreApplication::translate(kContext, "OK")};
    if (failures.size() == 1) {
        const DeletionFailure &failure = failures.first();
        alert.title = QCoreApplication::translate(kContext, "Couldn’t move “%1” to the Trash")
                          .arg(platform::displayText(platform::urlFileName(failure.url)));
        alert.message = platform::reasonSentence(trashFailureReason(failure.url, failure.error));
    } else {
        alert.title = QCoreApplication::translate(kContext, "Couldn’t move %n items to the Trash", nullptr, int(failures.size()));
        QStringList lines;
        // first() must not be given more than the list holds, hence the minimum: 3 failures give 3
        // lines, 12 give 8 under a title that still says 12. Passing both texts to one arg() call
        // keeps a “%2” inside a file name from being replaced.
        for (const DeletionFailure &failure : failures.first(std::min(failures.size(), kListedFailures)))
            lines << QStringLiteral("• %1: %2").arg(platform::displayText(platform::urlFileName(failure.url)),
                                                    trashFailureReason(failure.url, failure.error));
        alert.message = lines.join(u'\n');
    }
    platform::AlertService::shared().show(alert, nullptr, {});
}

} // namespace wf
