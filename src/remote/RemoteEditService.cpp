#include "remote/RemoteEditService.h"

#include "platform/Delay.h"
#include "platform/StandInCalls.h"
#include "platform/TimeSource.h"

#include <algorithm>

namespace wf {

RemoteEditService::RemoteEditService() : m_time(platform::TimeSource::system()) { }

RemoteEditService &RemoteEditService::shared()
{
    static RemoteEditService instance;
    return instance;
}

void RemoteEditService::removeOldCopies()
{
    platform::StandInCalls::record(QStringLiteral("RemoteEditService::removeOldCopies()"));
}

QStringList RemoteEditService::pendingUploadNames() const
{
    QStringList names;
    for (const std::shared_ptr<Edit> &edit : m_edits) {
        if (edit->hasUnsentChanges)
            names << edit->name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<> RemoteEditService::upload(std::shared_ptr<Edit> edit)
{
    if (!edit || !edit->hasUnsentChanges)
        co_return;
    platform::StandInCalls::record(QStringLiteral("RemoteEditService::upload(%1)").arg(edit->name));
    const UploadScript script = m_scripts.value(edit->name);
    edit->uploading = true;
    if (script.duration > std::chrono::nanoseconds::zero()) {
        QCoro::Task<> transfer = platform::delay(m_time, script.duration);
        co_await std::move(transfer);
    }
    edit->uploading = false;
    if (!script.fails)
        edit->hasUnsentChanges = false;
}

std::shared_ptr<RemoteEditService::Edit> RemoteEditService::addEditForTesting(const QString &name, UploadScript script)
{
    auto edit = std::make_shared<Edit>();
    edit->name = name;
    m_edits << edit;
    m_scripts.insert(name, script);
    return edit;
}

void RemoteEditService::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    m_time = time ? std::move(time) : platform::TimeSource::system();
}

void RemoteEditService::resetForTesting()
{
    m_edits.clear();
    m_scripts.clear();
}

} // namespace wf
