#include "devices/DevicePhotos.h"

#include "platform/Beep.h"
#include "platform/Log.h"

namespace wf {

WF_DEFINE_LOG(lcDevicePhotos, "devices")

namespace {
std::function<void(const QList<FileItem> &, BrowserState *)> &recorder()
{
    static std::function<void(const QList<FileItem> &, BrowserState *)> r;
    return r;
}

std::function<void(const QList<FileItem> &, BrowserState *)> &downloadsRecorder()
{
    static std::function<void(const QList<FileItem> &, BrowserState *)> r;
    return r;
}

std::function<void(const QList<FileItem> &)> &shelfRecorder()
{
    static std::function<void(const QList<FileItem> &)> r;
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

void copyDeviceItemsToDownloads(const QList<FileItem> &items, BrowserState *pane)
{
    if (downloadsRecorder()) {
        downloadsRecorder()(items, pane);
        return;
    }
    qCWarning(lcDevicePhotos) << "copying from devices is not built yet:" << items.size() << "items not copied";
    platform::beep();
}

void setCopyDeviceItemsToDownloadsForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> r)
{
    downloadsRecorder() = std::move(r);
}

void addDeviceItemsToShelf(const QList<FileItem> &items)
{
    if (shelfRecorder()) {
        shelfRecorder()(items);
        return;
    }
    qCWarning(lcDevicePhotos) << "copying from devices is not built yet:" << items.size() << "items not added";
    platform::beep();
}

void setAddDeviceItemsToShelfForTesting(std::function<void(const QList<FileItem> &)> r)
{
    shelfRecorder() = std::move(r);
}

} // namespace wf
