#include "inspect/widgets/LockedToggleRow.h"

#include "activity/ActivityLog.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/GuardedContinuation.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/ThreadPools.h"

#include <QtWidgets/QCheckBox>

#include <sys/stat.h>

namespace wf {

namespace {

const QString kCaption()
{
    return LockedToggleRow::tr("Prevent edits and deletion");
}

bool isLink(const QByteArray &native)
{
    struct stat status {};
    return ::lstat(native.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

LockedToggleRow::LockedToggleRow(const QUrl &url, QWidget *parent)
    : PropertiesToggleRow(tr("Locked"), kCaption(), parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("lockedToggleRow"));
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (native) {
        const auto flags = platform::FileFlags::shared().read(*native);
        m_state = flags && flags->immutable;
    }
    toggle()->setChecked(m_state);
    if (!native || isLink(*native)) {
        // A link is never locked.
        toggle()->setEnabled(false);
    } else if (!platform::canChangeImmutableFlag()) {
        toggle()->setEnabled(false);
        setToolTip(tr("Only an administrator can lock or unlock items here."));
    }
    connect(toggle(), &QCheckBox::toggled, this, &LockedToggleRow::toggled);
}

bool LockedToggleRow::isLocked() const
{
    return m_state;
}

void LockedToggleRow::toggled(bool locked)
{
    if (m_writing || locked == m_state)
        return;
    const std::optional<QString> path = platform::localPath(m_url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return;
    m_writing = true;
    toggle()->setEnabled(false);
    QPointer<LockedToggleRow> self(this);
    const QUrl url = m_url;
    // An ioctl may wait for a network file system: the switch waits for the answer.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [native = *native, locked] {
        return platform::FileFlags::shared().setImmutable(native, locked);
    }), this, [self, url, locked](const std::expected<void, int> &result) {
        if (!self)
            return;
        self->m_writing = false;
        self->toggle()->setEnabled(true);
        if (!result) {
            const QSignalBlocker quiet(self->toggle());
            self->toggle()->setChecked(self->m_state);
            platform::beep();
            const QString name = platform::displayText(platform::lastPathComponent(url.path()));
            const QString reason = platform::PosixError::fromErrno(result.error()).description;
            self->setCaption(locked ? tr("Couldn’t lock “%1”: %2").arg(name, reason) : tr("Couldn’t unlock “%1”: %2").arg(name, reason));
            Q_EMIT self->written();
            return;
        }
        self->m_state = locked;
        self->setCaption(kCaption());
        ActivityLog::log(ActivityKind::lock, {ActivityItem::lockOf(url, locked)});
        const QString folder = platform::localPath(url).value_or(QString()).section(u'/', 0, -2);
        platform::NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileAttributesChanged"),
                                                    QVariant::fromValue(platform::fileUrl(folder.isEmpty() ? QStringLiteral("/") : folder)));
        Q_EMIT self->written();
    });
}

} // namespace wf
