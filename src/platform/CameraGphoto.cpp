// The camera layer over libgphoto2. Each camera's calls run on a worker thread of its own, one
// at a time: a libgphoto2 Camera is not safe to use from two threads at once.

#include "platform/CameraDevice.h"

#include "platform/LibGphoto2.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

namespace wf::platform {

namespace {

// Loading the camera drivers (libltdl) and the shared port list are not thread-safe: every
// call that loads or searches them holds this lock.
std::mutex &libraryLock()
{
    static std::mutex lock;
    return lock;
}

// The driver table, searched by model, and the port table, searched by port path. openCamera()
// borrows both and must not free them.
struct Lists {
    CameraAbilitiesList *abilities = nullptr;
    GPPortInfoList *ports = nullptr;
};

// Loaded once and kept for the process: loading the drivers takes a while.
Lists &lists(const LibGphoto2 *gp, GPContext *context)
{
    // The caller must hold libraryLock(): testing `abilities` and filling the lists are separate
    // steps with no synchronisation of their own.
    static Lists loaded;
    if (!loaded.abilities) {
        gp->abilities_list_new(&loaded.abilities);
        gp->abilities_list_load(loaded.abilities, context);
        gp->port_info_list_new(&loaded.ports);
        gp->port_info_list_load(loaded.ports);
    }
    return loaded;
}

QString libraryText(const LibGphoto2 *gp, int code)
{
    return QString::fromUtf8(gp->result_as_string(code));
}

// For calls refused without being queued. The future is already finished when it is returned, so
// this failure does not pass through the camera's worker.
template <typename T>
QFuture<std::expected<T, CameraError>> readyFailure(const CameraError &error)
{
    QPromise<std::expected<T, CameraError>> promise;
    promise.start();
    promise.addResult(std::unexpected(error));
    promise.finish();
    return promise.future();
}

// What the worker owns: the libgphoto2 objects, touched on the worker only, and the flags
// other threads read.
struct GphotoState {
    const LibGphoto2 *const gp = LibGphoto2::get(); // nothing when libgphoto2 cannot be loaded
    CameraInfo info;
    QString sysRoot;
    GPContext *context = nullptr;
    Camera *camera = nullptr;
    // Set by openCamera() from the driver's USB vendor number; failure() needs it before it will
    // read a busy or denied answer as a locked phone.
    bool apple = false;
    // The top folder of each storage, where mediaFiles() starts its walks. release() leaves the
    // list alone; the next opening rebuilds it.
    QStringList bases;
    QString lastMessage; // the driver's last error text in this job
    CancelToken cancel;  // of the running job
    std::atomic_bool open {false};
    std::atomic_bool canDelete {false};
    // Goes one way: nothing sets it back to false, so a camera that is plugged in again needs a
    // new device object.
    std::atomic_bool removed {false};
    std::atomic_bool closing {false};

    // libgphoto2 calls this during the failing call, on the thread that made it. Only the latest
    // text is kept, and job() clears it first so that failure() does not quote an earlier job.
    static void onError(GPContext *, const char *text, void *data)
    {
        static_cast<GphotoState *>(data)->lastMessage = QString::fromUtf8(text).trimmed();
    }
    // Asked by libgphoto2 while a call is in progress. Answering with a cancel makes that call
    // return an error status, so a cancelled job leaves through the same path as a failed one.
    static GPContextFeedback onCancel(GPContext *, void *data)
    {
        const auto *state = static_cast<GphotoState *>(data);
        return state->cancel.isCancelled() || state->closing ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
    }

    // `this` is handed to the callbacks, so the state must keep its address: it lives in a
    // shared_ptr and its atomics make it uncopyable. Without the library `context` stays null, and
    // job() refuses work before anything uses it.
    GphotoState()
    {
        if (!gp)
            return;
        context = gp->context_new();
        gp->context_set_error_func(context, &GphotoState::onError, this);
        gp->context_set_cancel_func(context, &GphotoState::onCancel, this);
    }
    // The camera goes before the context, because camera_exit() is still given that context.
    ~GphotoState()
    {
        release();
        if (gp)
            gp->context_unref(context);
    }
    // May be called with no camera or several times over; openCamera() relies on this both to
    // start afresh and to clean up after a failure. It touches `camera`, so it belongs on the
    // worker, or after the worker has finished.
    void release()
    {
        if (camera) {
            gp->camera_exit(camera, context);
            gp->camera_unref(camera);
            camera = nullptr;
        }
        open = false;
    }

    // Whether the camera's device is still there: the USB device at its bus and device
    // numbers, or the folder of a disk camera.
    bool isGone() const
    {
        if (info.port.startsWith(QLatin1String("disk:")))
            return !QFileInfo(info.port.mid(5)).isDir();
        if (info.port.startsWith(QLatin1String("usb:"))) {
            const QStringList numbers = info.port.mid(4).split(u',');
            // Going through a number drops the padding: "usb:001,007" gives "1" and "7", which is
            // how sysfs writes busnum and devnum.
            const QString bus = QString::number(numbers.value(0).toInt());
            const QString dev = QString::number(numbers.value(1).toInt());
            const QDir devices(sysRoot + QStringLiteral("/bus/usb/devices"));
            for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
                QFile busFile(devices.filePath(entry) + QStringLiteral("/busnum"));
                QFile devFile(devices.filePath(entry) + QStringLiteral("/devnum"));
                if (busFile.open(QIODevice::ReadOnly) && devFile.open(QIODevice::ReadOnly)
                    && QString::fromLatin1(busFile.readAll()).trimmed() == bus
                    && QString::fromLatin1(devFile.readAll()).trimmed() == dev)
                    return false;
            }
            return true;
        }
        // Other kinds of port cannot be checked, so their cameras count as present and the
        // library's own error is reported.
        return false;
    }

    // Turns an error code into a CameraError. Presence is checked first, since the code alone does
    // not tell an unplugged camera from a failing one; finding it gone also sets `removed`, which
    // stops later jobs. This reads the disk, so it is meant for the error path only.
    CameraError failure(int code)
    {
        if (isGone()) {
            removed = true;
            return CameraError::removed();
        }
        if (code == GP_ERROR_NOT_SUPPORTED)
            return CameraError::notSupported();
        // A locked phone and one that has not been trusted look alike over PTP: busy, or
        // access denied.
        if (apple && (code == GP_ERROR_CAMERA_BUSY || lastMessage.contains(QLatin1String("Access Denied"), Qt::CaseInsensitive)))
            return CameraError::locked();
        const QString text = libraryText(gp, code);
        // The driver's text leads and the library's general one follows in brackets: "no answer"
        // and "I/O problem" become "no answer (I/O problem)".
        return CameraError::failed(lastMessage.isEmpty() ? text : lastMessage + QStringLiteral(" (") + text + u')');
    }

    // Finds the driver by model and the port by path, initialises the camera and reads its
    // storages. Each failing path calls release(), which leaves `open` false, so the next
    // ensureOpen() starts again from nothing.
    std::expected<void, CameraError> openCamera()
    {
        release();
        gp->camera_new(&camera);
        {
            // The failing paths in this block call release() with the lock held, so release() must
            // never take libraryLock() itself: a std::mutex cannot be locked twice by one thread.
            const std::lock_guard locker(libraryLock());
            Lists &known = lists(gp, context);
            const int model = gp->abilities_list_lookup_model(known.abilities, info.model.toUtf8().constData());
            if (model < 0) {
                release();
                return std::unexpected(CameraError::notSupported());
            }
            CameraAbilities abilities;
            gp->abilities_list_get_abilities(known.abilities, model, &abilities);
            gp->camera_set_abilities(camera, abilities);
            // Must be known before camera_init(), because a locked phone can be refused there and
            // failure() looks at this flag.
            apple = abilities.usb_vendor == 0x05ac;
            const int port = gp->port_info_list_lookup_path(known.ports, info.port.toUtf8().constData());
            if (port < 0) {
                release();
                return std::unexpected(CameraError::failed(libraryText(gp, port)));
            }
            GPPortInfo portInfo;
            gp->port_info_list_get_info(known.ports, port, &portInfo);
            gp->camera_set_port_info(camera, portInfo);
        }
        if (const int status = gp->camera_init(camera, context); status < GP_OK) {
            // Worked out before release(), whose library calls use the same context and could
            // replace lastMessage.
            const CameraError error = failure(status);
            release();
            return std::unexpected(error);
        }
        CameraStorageInformation *storages = nullptr;
        int count = 0;
        bases.clear();
        bool deletes = false;
        const int status = gp->camera_get_storageinfo(camera, &storages, &count, context);
        // A driver that cannot report storages may still list files, so the root stands in as the
        // only base. `deletes` stays false here, and canDeleteOneFile() then answers no.
        if (status == GP_ERROR_NOT_SUPPORTED) {
            bases << QStringLiteral("/");
        } else if (status < GP_OK) {
            const CameraError error = failure(status);
            release();
            return std::unexpected(error);
        } else {
            for (int i = 0; i < count; ++i) {
                const CameraStorageInformation &storage = storages[i];
                // A storage's values count only when their bit in `fields` is set; without a base
                // folder the walk starts at the root.
                bases << ((storage.fields & GP_STORAGEINFO_BASE) ? QString::fromUtf8(storage.basedir) : QStringLiteral("/"));
                // One storage that allows deletion is enough to set the flag for the whole camera,
                // so remove() can still fail for a file on another storage.
                if ((storage.fields & GP_STORAGEINFO_ACCESS)
                    && (storage.access == GP_STORAGEINFO_AC_READWRITE || storage.access == GP_STORAGEINFO_AC_READONLY_WITH_DELETE))
                    deletes = true;
            }
            // The library allocates this array for the caller with the C allocator, hence free()
            // and not delete[].
            free(storages);
        }
        // A phone that opens without storages has not been unlocked or trusted yet.
        if (bases.isEmpty() && apple) {
            release();
            return std::unexpected(CameraError::locked());
        }
        // Stored before `open`, so a thread that sees the session open in canDeleteOneFile() also
        // sees the answer that belongs to it.
        canDelete = deletes;
        open = true;
        return {};
    }

    // A closed session opens again for the next job: closing only lets the camera go idle.
    std::expected<void, CameraError> ensureOpen() { return open ? std::expected<void, CameraError>() : openCamera(); }

    // Appends the folder's files and then calls itself for each subfolder. The first failure ends
    // the whole walk; files gathered until then stay in `files`, but mediaFiles() returns the
    // error in their place.
    std::expected<void, CameraError> listFolder(const QString &base, const QString &folder, QList<CameraFile> &files)
    {
        CameraList *names = nullptr;
        gp->list_new(&names);
        const QByteArray folderBytes = folder.toUtf8();
        int status = gp->camera_folder_list_files(camera, folderBytes.constData(), names, context);
        if (status < GP_OK) {
            gp->list_unref(names);
            return std::unexpected(failure(status));
        }
        // With base "/store", the folder "/store/DCIM/100" gets the name "100" and "/store" itself
        // an empty one.
        const QString folderName = folder == base ? QString() : folder.section(u'/', -1);
        for (int i = 0; i < gp->list_count(names); ++i) {
            const char *name = nullptr;
            gp->list_get_name(names, i, &name);
            CameraFile file;
            file.folder = folder;
            file.folderName = folderName;
            file.name = QString::fromUtf8(name);
            CameraFileInfo fileInfo;
            // A file whose details cannot be read is still listed, with size 0, no type and an
            // invalid date. The same holds for each single detail whose bit is not set.
            if (gp->camera_file_get_info(camera, folderBytes.constData(), name, &fileInfo, context) >= GP_OK) {
                if (fileInfo.file.fields & GP_FILE_INFO_SIZE)
                    file.size = qint64(fileInfo.file.size);
                if (fileInfo.file.fields & GP_FILE_INFO_TYPE)
                    file.mimeType = QString::fromUtf8(fileInfo.file.type);
                // A time of 0 would turn into a date in 1970, so it counts as no date.
                if ((fileInfo.file.fields & GP_FILE_INFO_MTIME) && fileInfo.file.mtime > 0)
                    file.date = QDateTime::fromSecsSinceEpoch(fileInfo.file.mtime);
            }
            files.append(file);
        }
        // One list serves both calls. The file names were copied into `files` above, so nothing
        // still points into it.
        gp->list_reset(names);
        status = gp->camera_folder_list_folders(camera, folderBytes.constData(), names, context);
        if (status < GP_OK) {
            gp->list_unref(names);
            return std::unexpected(failure(status));
        }
        // Names are copied out so that the list can be released before the recursion; otherwise
        // every level would hold one, and the early return below would have to release it.
        QStringList subfolders;
        for (int i = 0; i < gp->list_count(names); ++i) {
            const char *name = nullptr;
            gp->list_get_name(names, i, &name);
            subfolders << QString::fromUtf8(name);
        }
        gp->list_unref(names);
        for (const QString &sub : subfolders) {
            // Avoids a double slash at the root: "/" and "DCIM" give "/DCIM", while "/DCIM" and
            // "100" give "/DCIM/100".
            const QString path = folder.endsWith(u'/') ? folder + sub : folder + u'/' + sub;
            if (auto listed = listFolder(base, path, files); !listed)
                return listed;
        }
        return {};
    }
};

// Wraps each camera operation except closeSession() in a lambda that job() queues on a pool of one
// thread. Other threads read only the atomics, `info` and the library pointer; the rest of the
// state belongs to the worker.
class GphotoCamera final : public CameraDevice
{
public:
    GphotoCamera(const CameraInfo &info, const QString &sysRoot)
        : m_state(std::make_shared<GphotoState>())
    {
        // Written before any job exists and not changed afterwards, which is why info() needs no
        // lock.
        m_state->info = info;
        m_state->sysRoot = sysRoot;
        // With one thread, jobs run one at a time in the order they were queued; without an expiry
        // that thread is kept while idle, so the camera stays on the same one.
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }
    ~GphotoCamera() override
    {
        // A transfer in flight gives up at its next chunk.
        m_state->closing = true;
        // Waits for queued jobs as well as the running one; they still run, but with `closing`
        // set. Only then may the state go, since its destructor closes the camera on whichever
        // thread drops the last reference.
        m_pool.waitForDone();
    }

    CameraInfo info() const override { return m_state->info; }
    bool hasOpenSession() const override { return m_state->open; }
    // Both are needed, because release() clears `open` but leaves canDelete as the last opening
    // set it.
    bool canDeleteOneFile() const override { return m_state->open && m_state->canDelete; }

    Result<void> openSession() override
    {
        // Uses openCamera() and not ensureOpen(): an explicit request drops a session that is
        // already open and reads the storages anew.
        return job<void>([](GphotoState &s) { return s.openCamera(); });
    }

    Result<QList<CameraFile>> mediaFiles() override
    {
        return job<QList<CameraFile>>([](GphotoState &s) -> std::expected<QList<CameraFile>, CameraError> {
            if (auto opened = s.ensureOpen(); !opened)
                return std::unexpected(opened.error());
            QList<CameraFile> files;
            // ensureOpen() has to come first, as a camera that was never opened has no bases and
            // would seem to hold no files.
            for (const QString &base : s.bases) {
                if (auto listed = s.listFolder(base, base, files); !listed)
                    return std::unexpected(listed.error());
            }
            return files;
        });
    }

    Result<QImage> thumbnail(const CameraFile &file) override
    {
        // `file` is captured by value, since the caller's object may be gone by the time the
        // worker gets here.
        return job<QImage>([file](GphotoState &s) -> std::expected<QImage, CameraError> {
            if (auto opened = s.ensureOpen(); !opened)
                return std::unexpected(opened.error());
            ::CameraFile *preview = nullptr;
            s.gp->file_new(&preview);
            const int status = s.gp->camera_file_get(s.camera, file.folder.toUtf8().constData(), file.name.toUtf8().constData(),
                                                    GP_FILE_TYPE_PREVIEW, preview, s.context);
            if (status < GP_OK) {
                s.gp->file_unref(preview);
                return std::unexpected(s.failure(status));
            }
            const char *data = nullptr;
            unsigned long size = 0;
            s.gp->file_get_data_and_size(preview, &data, &size);
            // Decoded before the unref below: `data` points into memory that `preview` owns.
            QImage image = QImage::fromData(QByteArrayView(data, qsizetype(size)));
            s.gp->file_unref(preview);
            if (image.isNull())
                return std::unexpected(CameraError::failed(QStringLiteral("unreadable thumbnail")));
            return image;
        });
    }

    Result<void> download(const CameraFile &file, const QString &path, CancelToken cancel) override
    {
        return job<void>(
            [file, path](GphotoState &s) -> std::expected<void, CameraError> {
                if (auto opened = s.ensureOpen(); !opened)
                    return std::unexpected(opened.error());
                const QByteArray local = QFile::encodeName(path);
                // O_EXCL makes an existing file an error, so the unlink() further down can only
                // hit a file this job created. The mode lets only the owner read the copy.
                const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0)
                    return std::unexpected(CameraError::failed(QString::fromLocal8Bit(strerror(errno))));
                // libgphoto2 closes the descriptor it is given; ours stays open to see the
                // close's own error.
                ::CameraFile *target = nullptr;
                s.gp->file_new_from_fd(&target, ::dup(fd));
                // job() has put the caller's token in s.cancel, where onCancel() finds it during
                // this call. A cancelled transfer returns a status below GP_OK and has its partial
                // file removed below.
                const int status = s.gp->camera_file_get(s.camera, file.folder.toUtf8().constData(),
                                                         file.name.toUtf8().constData(), GP_FILE_TYPE_NORMAL, target, s.context);
                s.gp->file_unref(target);
                // Not flushed: a temporary copy is read again at once and dropped soon after,
                // and whoever keeps its bytes flushes their own copy. Flushing it too would
                // write every photo to the disk twice.
                const bool closed = ::close(fd) == 0;
                // Saved at once, because unlink() may overwrite errno; it means something only
                // when close() failed.
                const int closeError = errno;
                if (status < GP_OK || !closed) {
                    ::unlink(local.constData());
                    // If both the transfer and the close failed, the transfer's error is the one
                    // reported.
                    if (status < GP_OK)
                        return std::unexpected(s.failure(status));
                    return std::unexpected(CameraError::failed(QString::fromLocal8Bit(strerror(closeError))));
                }
                return {};
            },
            std::move(cancel));
    }

    Result<QByteArray> readStart(const CameraFile &file, qint64 bytes) override
    {
        return job<QByteArray>([file, bytes](GphotoState &s) -> std::expected<QByteArray, CameraError> {
            if (auto opened = s.ensureOpen(); !opened)
                return std::unexpected(opened.error());
            // A negative count asks for nothing. `size` goes into the read as the buffer's
            // capacity and comes back as the number of bytes delivered.
            QByteArray buffer(qMax<qint64>(bytes, 0), Qt::Uninitialized);
            uint64_t size = uint64_t(buffer.size());
            const int status = s.gp->camera_file_read(s.camera, file.folder.toUtf8().constData(), file.name.toUtf8().constData(),
                                                     GP_FILE_TYPE_NORMAL, 0, buffer.data(), &size, s.context);
            if (status < GP_OK)
                return std::unexpected(s.failure(status));
            // Cuts off the uninitialised tail: 4096 bytes asked of a 1500-byte file leave 1500.
            buffer.truncate(qsizetype(qMin<uint64_t>(size, uint64_t(buffer.size()))));
            return buffer;
        });
    }

    Result<void> remove(const CameraFile &file) override
    {
        // Does not consult canDeleteOneFile(); a camera that refuses the deletion is reported
        // through the library's status.
        return job<void>([file](GphotoState &s) -> std::expected<void, CameraError> {
            if (auto opened = s.ensureOpen(); !opened)
                return std::unexpected(opened.error());
            const int status = s.gp->camera_file_delete(s.camera, file.folder.toUtf8().constData(),
                                                       file.name.toUtf8().constData(), s.context);
            if (status < GP_OK)
                return std::unexpected(s.failure(status));
            return {};
        });
    }

    QFuture<void> closeSession() override
    {
        // Bypasses job(), since a camera that is gone must still be released. It queues behind
        // earlier jobs and does not interrupt a transfer, so hasOpenSession() can stay true until
        // its turn comes.
        const std::shared_ptr<GphotoState> state = m_state;
        return QtConcurrent::run(&m_pool, [state] { state->release(); });
    }

private:
    // Runs `work` on the worker and hands back its future. A camera already known to be gone, or a
    // library that cannot be loaded, is answered at once without queueing.
    template <typename T>
    Result<T> job(std::function<std::expected<T, CameraError>(GphotoState &)> work, CancelToken cancel = {})
    {
        if (m_state->removed)
            return readyFailure<T>(CameraError::removed());
        if (!m_state->gp)
            return readyFailure<T>(CameraError::failed(QStringLiteral("libgphoto2 cannot be loaded")));
        // The job shares the state and does not capture `this`.
        const std::shared_ptr<GphotoState> state = m_state;
        return QtConcurrent::run(&m_pool, [state, work = std::move(work), cancel = std::move(cancel)]() -> std::expected<T, CameraError> {
            // Tested again because an earlier job may have found the camera gone after this one
            // was queued: of ten waiting thumbnails, the first reports the loss and the other nine
            // stop here.
            if (state->removed)
                return std::unexpected(CameraError::removed());
            state->lastMessage.clear();
            // Replaced for every job, also by the default token, so that the token of an earlier
            // download has no hold on this one.
            state->cancel = cancel;
            return work(*state);
        });
    }

    std::shared_ptr<GphotoState> m_state;
    QThreadPool m_pool;
};

// Scans run on a pool of one thread, so scans of one browser do not overlap. Each device() call
// makes a separate GphotoCamera with its own worker and session, even for the same camera.
class GphotoBrowser final : public CameraBrowser
{
public:
    explicit GphotoBrowser(QString sysRoot)
        : m_sysRoot(std::move(sysRoot))
    {
        m_pool.setMaxThreadCount(1);
    }
    ~GphotoBrowser() override { m_pool.waitForDone(); }

    QFuture<QList<CameraInfo>> scan() override
    {
        // Captures copies of the path and of the shared flag, so the job reads nothing through
        // `this`.
        return QtConcurrent::run(&m_pool, [sysRoot = m_sysRoot, stopped = m_stopped] {
            QList<CameraInfo> cameras;
            // Without libgphoto2 no camera can be opened, the disk cameras neither.
            const LibGphoto2 *gp = LibGphoto2::get();
            if (!gp)
                return cameras;
            GPContext *context = gp->context_new();
            CameraList *found = nullptr;
            gp->list_new(&found);
            // Tested when the scan runs, not when it is queued, so that one still waiting at
            // stopScanning() skips the drivers. `found` is then empty and the rest of the job goes
            // on as usual.
            if (!stopped->load()) {
                const std::lock_guard locker(libraryLock());
                gp->camera_autodetect(found, context);
            }
            for (int i = 0; i < gp->list_count(found); ++i) {
                const char *model = nullptr;
                const char *port = nullptr;
                gp->list_get_name(found, i, &model);
                gp->list_get_value(found, i, &port);
                const QString portText = QString::fromUtf8(port);
                // Mounted cards show up as "disk:" cameras too; phones are on USB.
                if (!portText.startsWith(QLatin1String("usb:")))
                    continue;
                // A camera whose serial cannot be found is listed all the same, with an empty one.
                cameras.append({portText, QString::fromUtf8(model), usbSerialForPort(sysRoot, portText)});
            }
            gp->list_unref(found);
            gp->context_unref(context);
            // The variable is read at each scan, and its cameras are reported after stopScanning()
            // too.
            cameras.append(diskCamerasFromText(qEnvironmentVariable("WRENFOLD_DISK_CAMERAS")));
            return cameras;
        });
    }

    std::shared_ptr<CameraDevice> device(const CameraInfo &camera) override
    {
        return std::make_shared<GphotoCamera>(camera, m_sysRoot);
    }

    void stopScanning() override
    {
        // The flag comes before the wait: waitForDone() also runs scans still in the queue, and
        // they must see it to leave the drivers alone. Devices already handed out are not
        // affected.
        m_stopped->store(true);
        m_pool.waitForDone();
    }

private:
    QString m_sysRoot;
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_pool;
};

} // namespace

std::shared_ptr<CameraBrowser> CameraBrowser::gphoto(const QString &sysRoot)
{
    return std::make_shared<GphotoBrowser>(sysRoot);
}

} // namespace wf::platform
