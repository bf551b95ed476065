#include "devices/DevicePhotos.h"

#include "platform/Log.h"

namespace wf {

WF_DEFINE_LOG(lcDevicePhotos, "devices")

namespace {
std::function<void(const QList<FileItem> &, BrowserState *)> &recorder()
{
    static std::function<void(const QList<FileItem> &, BrowserState *)> r;
    return r;
}
} // namespace

void deleteDevicePhotos(const QList<FileItem> &items, BrowserState *pane)
{
    if (recorder())
        recorder()(items, pane);
    else
        qCWarning(lcDevicePhotos) << "deleting on devices is not built yet:" << items.size() << "items stay";
}

void setDeleteDevicePhotosForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> r)
{
    recorder() = std::move(r);
}

} // namespace wf
