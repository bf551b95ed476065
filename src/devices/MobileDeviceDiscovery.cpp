/*
 * Follows the usbmux daemon and the USB cameras and turns what they report into device records and
 * photo sessions. A listener thread blocks on the daemon and posts each event to the GUI thread,
 * where the members live. There an event counts only if its generation is still the current one,
 * so nothing from a stopped or replaced connection gets through. An attach leads to a lockdown
 * read on a pool, then to a record, a session and a repeating status read. Camera scans run beside
 * this, and each result is compared with the one before it to find cameras that came or went.
 */
#include "devices/MobileDeviceDiscovery.h"

#include "devices/DeviceLog.h"
#include "devices/DevicePhotoPromise.h"
#include "devices/DevicePhotosSession.h"
#include "remote/RemoteSessionRegistry.h"
#include "model/MobileDeviceService.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <mutex>

using namespace std::chrono_literals;

namespace wf {

namespace {

constexpr auto kRetryDelay = 5s;
constexpr auto kStatusInterval = 60s;
constexpr auto kScanAfterCable = 1s;
constexpr auto kCameraWaitInterval = 2s;
// Measured from the entry in m_attachedAt. With 2 s between scans, a device that shows no camera
// gets at most about fifteen of them before the waiting stops.
constexpr auto kCameraWaitLimit = 30s;

// The maps and sets here are keyed by this form, so two spellings of one UDID that differ in
// letter case meet in the same entry. Records keep the spelling the daemon gave.
QString key(const QString &udid)
{
    return udid.toLower();
}

} // namespace

// What the listener thread shares with the GUI thread: the connection to interrupt.
struct MobileDeviceDiscovery::Listener {
    std::mutex lock;
    // Set only while the thread is listening. Both sides touch it under the lock, so the client
    // that stopListening() interrupts still exists at that moment.
    std::shared_ptr<UsbmuxClient> client;
    // Tells a thread that is still connecting to give up: it finds no client published and skips
    // listening.
    bool stopped = false;
};

// What one refreshStatus() run found out. The fields are not exclusive: when storage was read but
// the battery was not, both disk and failure are set.
struct MobileDeviceDiscovery::Status {
    bool noPairRecord = false;
    std::optional<QString> failure;
    std::optional<DeviceDiskUsage> disk;
    std::optional<DeviceBattery> battery;
};

MobileDeviceDiscovery &MobileDeviceDiscovery::shared()
{
    // Never deleted, so the destructor does not run for this instance at exit, whatever order
    // other statics are torn down in.
    static MobileDeviceDiscovery *discovery = new MobileDeviceDiscovery;
    return *discovery;
}

void MobileDeviceDiscovery::installServiceHooks()
{
    MobileDeviceService::Hooks hooks;
    // The hooks capture nothing and call shared() when they are used, so installing them does not
    // create the discovery yet.
    hooks.start = [] { MobileDeviceDiscovery::shared().start(); };
    hooks.photosSession = [](const QString &udid) { return MobileDeviceDiscovery::shared().photosSession(udid); };
    MobileDeviceService::shared().setHooks(std::move(hooks));
}

MobileDeviceDiscovery::MobileDeviceDiscovery()
    : m_time(platform::TimeSource::system())
{
}

MobileDeviceDiscovery::~MobileDeviceDiscovery()
{
    stopListening();
}

void MobileDeviceDiscovery::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    // Null brings the system clock back.
    m_time = time ? std::move(time) : platform::TimeSource::system();
    // This timer was made by the former source. listenerEnded() makes another from the new one
    // when it next needs it.
    m_retry.reset();
}

void MobileDeviceDiscovery::start()
{
    if (m_started)
        return;
    m_started = true;
    connectOnce();
    // A browser set by a test is kept, and then neither the leftover folders are removed nor the
    // quit handler is connected. After resetForTesting() this block can run a second time, which
    // is why the connection is a unique one.
    if (!m_browser) {
        m_browser = platform::CameraBrowser::gphoto();
        DevicePhotosSession::removeStaleTemporaryFolders();
        DevicePhotoPromise::removeStaleDragFolders();
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MobileDeviceDiscovery::closeSessions,
                Qt::UniqueConnection);
    }
    scanCameras();
}

void MobileDeviceDiscovery::resetForTesting()
{
    // Goes first: it waits for the thread to end and moves the generation on, so events that are
    // already queued cannot refill the members cleared below.
    stopListening();
    m_started = false;
    m_attempts = 0;
    // Makes the next connection count as a first one again in listening().
    m_listens = 0;
    m_muxIDs.clear();
    m_statusTimers.clear();
    m_retry.reset();
    // A scan still running holds the old browser and drops its result when it sees that m_browser
    // has changed. That lets m_scanning be cleared below without waiting for it.
    m_browser.reset();
    m_sessions.clear();
    m_pendingCameras.clear();
    m_lastScan.clear();
    m_attachedAt.clear();
    m_scanSoon.reset();
    m_cameraWait.reset();
    m_scanning = false;
    m_scanAgain = false;
    m_scans = 0;
}

// Ends the current connection for good and returns once its thread has finished. Without a
// listener or a thread it only moves the generation on.
void MobileDeviceDiscovery::stopListening()
{
    // From here on, events posted earlier are stale, among them the listenerEnded() that would
    // otherwise start a new attempt.
    ++m_generation;
    if (m_listener) {
        // Released before the wait below. The thread takes this same lock to clear its client, so
        // waiting with the lock held would never end.
        const std::lock_guard locker(m_listener->lock);
        m_listener->stopped = true;
        if (m_listener->client)
            m_listener->client->interrupt();
    }
    m_listener.reset();
    // The pointer turns null by itself once a finished thread has been deleted. Otherwise this
    // blocks until the interrupted listen() has returned.
    if (m_thread)
        m_thread->wait();
}

// Makes one attempt to reach the daemon on a thread of its own. However it ends, the thread posts
// listenerEnded(), which plans the next attempt, so the retries form a chain with a single link at
// a time.
void MobileDeviceDiscovery::connectOnce()
{
    ++m_attempts;
    const quint64 generation = ++m_generation;
    // New for each attempt, so a stop meant for an earlier thread cannot halt this one. The thread
    // shares ownership and may outlive m_listener.
    auto listener = std::make_shared<Listener>();
    m_listener = listener;
    // Events hop to the GUI thread through the application object, where the guard is read.
    const QPointer<MobileDeviceDiscovery> self(this);
    // Queued calls run in the order they were posted, so listening() is handled before the attach
    // events of the same connection, and an attach before its detach.
    const auto post = [self](auto &&call) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, call = std::forward<decltype(call)>(call)]() {
                if (self)
                    call(self.data());
            },
            Qt::QueuedConnection);
    };
    QThread *thread = QThread::create([listener, generation, post] {
        auto opened = UsbmuxClient::open();
        if (opened) {
            std::shared_ptr<UsbmuxClient> client(std::move(*opened));
            {
                // Checking and publishing happen under one lock. A stop either comes first and is
                // seen here, or comes later and finds a client to interrupt.
                const std::lock_guard locker(listener->lock);
                if (!listener->stopped)
                    listener->client = client;
            }
            if (listener->client) {
                // Blocks for as long as the connection lasts and returns when it fails or is
                // interrupted.
                client->listen(
                    [&](const UsbmuxDevice &device) {
                        post([generation, device](MobileDeviceDiscovery *d) { d->attached(generation, device); });
                    },
                    [&](qint64 id) { post([generation, id](MobileDeviceDiscovery *d) { d->detached(generation, id); }); },
                    [&](qint64 id) { post([generation, id](MobileDeviceDiscovery *d) { d->paired(generation, id); }); },
                    [&] {
                        // The daemon announces the devices still attached, never one that left
                        // while it was away: its list now settles those.
                        std::optional<QList<UsbmuxDevice>> now;
                        // Uses a second connection, because listen() takes whatever arrives on the
                        // first for an event and would swallow the reply. If the list cannot be
                        // had, now stays empty and listening() leaves the records alone.
                        if (auto lister = UsbmuxClient::open()) {
                            if (auto devices = (*lister)->listDevices())
                                now = *devices;
                        }
                        post([generation, now](MobileDeviceDiscovery *d) { d->listening(generation, now); });
                    });
                const std::lock_guard locker(listener->lock);
                // Withdrawn once listening is over, so a later stop has no ended connection to
                // interrupt.
                listener->client.reset();
            }
        }
        // Posted as well when the daemon could not be reached at all, which is what keeps the
        // attempts going.
        post([generation](MobileDeviceDiscovery *d) { d->listenerEnded(generation); });
    });
    thread->setObjectName(QStringLiteral("usbmuxd listen"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start(QThread::LowPriority);
}

void MobileDeviceDiscovery::listenerEnded(quint64 generation)
{
    // A connection ended by stopListening() arrives here with an old generation and must not be
    // tried again.
    if (generation != m_generation)
        return;
    if (!m_retry)
        m_retry = m_time->makeTimer();
    m_retry->start(kRetryDelay, [this] { connectOnce(); });
}

// Runs once per accepted connection. On a reconnection it marks as disconnected the records whose
// device is missing from the daemon's list.
void MobileDeviceDiscovery::listening(quint64 generation, const std::optional<QList<UsbmuxDevice>> &attachedNow)
{
    // The generation is tested first, so a stale call does not count. The first connection finds
    // m_listens at 0, raises it to 1 and returns, having no earlier attachments to settle. The
    // second finds 1 and goes on.
    if (generation != m_generation || m_listens++ == 0)
        return;
    // The daemon numbers attachments afresh on every connection.
    m_muxIDs.clear();
    // Without a list nothing is known about who left, so records stay connected instead of all
    // being marked as gone.
    if (!attachedNow)
        return;
    QSet<QString> present;
    for (const UsbmuxDevice &device : *attachedNow)
        present.insert(key(device.udid));
    for (const MobileDevice &record : MobileDeviceService::shared().devices()) {
        if (record.isConnected && !present.contains(key(record.id)))
            markDisconnected(record.id);
    }
}

// Starts the handling of a new attachment. The facts are read on a pool, and attachCompleted()
// does the rest when they are there.
void MobileDeviceDiscovery::attached(quint64 generation, const UsbmuxDevice &device)
{
    if (generation != m_generation)
        return;
    qCInfo(lcDevice).nospace().noquote() << "usbmux attached id=" << device.deviceID << " conn=" << device.connectionType;
    // Attachments of another type get no entry in m_muxIDs, so detached() and paired() pass over
    // their numbers too.
    if (device.connectionType != QLatin1String("USB"))
        return;
    // Entered before the read begins, since attachCompleted() uses this entry to tell whether the
    // device is still there.
    m_muxIDs.insert(device.deviceID, device.udid);
    scanSoon();
    const QString udid = device.udid;
    // Reading from lockdown blocks, so it happens off the GUI thread. The worker gets a copy of
    // the UDID and touches no member.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                      [udid]() -> std::optional<LockdownClient::BasicInfo> {
                                                          const auto info = LockdownClient::basicInfo(udid);
                                                          return info ? std::optional(*info) : std::nullopt;
                                                      }),
                           this, [this, device](const std::optional<LockdownClient::BasicInfo> &info) {
                               attachCompleted(device, info);
                           });
}

void MobileDeviceDiscovery::attachCompleted(const UsbmuxDevice &device,
                                            const std::optional<LockdownClient::BasicInfo> &info)
{
    // Unplugged while its facts were being read: the detach already told everyone.
    if (m_muxIDs.value(device.deviceID) != device.udid)
        return;
    MobileDeviceService &service = MobileDeviceService::shared();
    // A failed read does not hide the device. It still gets a record, with default facts and,
    // lacking a known class, the iPhone class.
    const LockdownClient::BasicInfo facts = info.value_or(LockdownClient::BasicInfo {});
    MobileDevice record;
    record.id = device.udid;
    record.name = facts.name;
    record.deviceClass = MobileDevice::classFromText(facts.deviceClass).value_or(MobileDevice::Class::iPhone);
    record.productType = facts.productType;
    record.osVersion = facts.productVersion;
    record.isConnected = true;
    // The record is built afresh, and lockdown's basic facts do not fill in the lock state, so it
    // is carried over from the known record.
    if (const auto known = service.device(device.udid))
        record.isLocked = known->isLocked;
    // Done before the record goes out, so anyone who reacts to the update can already get the
    // session from photosSession().
    prepareSession(device.udid);
    service.update(record);
    service.reloadTabs(device.udid);
    refreshStatus(device.udid);
    // Has to precede scheduleCameraWait(), which walks these times to decide whether a device
    // still waits for its camera.
    m_attachedAt.insert(key(device.udid), m_time->now());
    scheduleCameraWait();

    // Replaces the timer of an earlier attachment, if there is one. scheduleStatus() does nothing
    // without this entry, so it must be made first.
    m_statusTimers[key(device.udid)] = m_time->makeTimer();
    scheduleStatus(device.udid);
}

// Arms the device's timer for one interval. The callback reads the status and calls this again,
// which makes it repeat.
void MobileDeviceDiscovery::scheduleStatus(const QString &udid)
{
    const auto timer = m_statusTimers.find(key(udid));
    // markDisconnected() removes the timer, so a device that left gets no further reads from here.
    if (timer == m_statusTimers.end())
        return;
    // Restarting from inside its own callback is allowed: the timer repeats so.
    timer->second->start(kStatusInterval, [this, udid] {
        refreshStatus(udid);
        scheduleStatus(udid);
    });
}

void MobileDeviceDiscovery::detached(quint64 generation, qint64 deviceID)
{
    if (generation != m_generation)
        return;
    qCInfo(lcDevice).nospace() << "usbmux detached id=" << deviceID;
    const auto entry = m_muxIDs.constFind(deviceID);
    // The number belongs to an attachment that was not taken up, or that came before a
    // reconnection cleared the table.
    if (entry == m_muxIDs.cend())
        return;
    // Copied, because erasing the entry destroys the string it refers to.
    const QString udid = *entry;
    // Erased before anything else happens, so a read of facts still under way finds its attachment
    // gone.
    m_muxIDs.erase(entry);
    scanSoon();
    markDisconnected(udid);
}

// Reads the status at once, without waiting out the rest of the interval, since an earlier read
// may have stopped for lack of a pair record. The running timer is not touched.
void MobileDeviceDiscovery::paired(quint64 generation, qint64 deviceID)
{
    if (generation != m_generation)
        return;
    if (const auto entry = m_muxIDs.constFind(deviceID); entry != m_muxIDs.cend())
        refreshStatus(*entry);
}

// Turns a record to disconnected and ends its periodic work. The photo session stays in m_sessions
// and serves the next attach.
void MobileDeviceDiscovery::markDisconnected(const QString &udid)
{
    MobileDeviceService &service = MobileDeviceService::shared();
    std::optional<MobileDevice> record = service.device(udid);
    // A device unplugged before attachCompleted() ran may have no record yet, and then there is
    // nothing to take back.
    if (!record)
        return;
    m_statusTimers.erase(key(udid));
    // Without its attach time the device no longer keeps the 2 s camera scans going.
    m_attachedAt.remove(key(udid));
    record->isConnected = false;
    service.update(*record);
    service.reloadTabs(record->id);
}

// Reads pair record, storage and battery in that order on a pool thread and hands the outcome to
// applyStatus(). Each step needs the one before it, so the first failure ends the run with what
// was gathered so far.
void MobileDeviceDiscovery::refreshStatus(const QString &udid)
{
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(),
                                                      [udid] {
                                                          Status status;
                                                          auto client = UsbmuxClient::open();
                                                          if (!client) {
                                                              status.failure = client.error().description();
                                                              return status;
                                                          }
                                                          const auto record = (*client)->readPairRecord(udid);
                                                          // Closes the daemon connection, which is not needed
                                                          // past this point. The record is a value of its own
                                                          // and stays usable.
                                                          client->reset();
                                                          // Two layers are told apart: an error means the
                                                          // question failed, while an empty answer below means
                                                          // the daemon has no usable record for this device.
                                                          if (!record) {
                                                              status.failure = record.error().description();
                                                              return status;
                                                          }
                                                          if (!*record) {
                                                              status.noPairRecord = true;
                                                              return status;
                                                          }
                                                          const auto session = LockdownSession::open(udid, **record);
                                                          if (!session) {
                                                              status.failure = session.error().description();
                                                              return status;
                                                          }
                                                          const auto disk = (*session)->diskUsage();
                                                          if (!disk) {
                                                              status.failure = disk.error().description();
                                                              return status;
                                                          }
                                                          // Stored before the battery is asked for, so a
                                                          // failing battery read still delivers the storage
                                                          // figures.
                                                          status.disk = *disk;
                                                          const auto battery = (*session)->battery();
                                                          if (!battery) {
                                                              status.failure = battery.error().description();
                                                              return status;
                                                          }
                                                          status.battery = *battery;
                                                          return status;
                                                      }),
                           this, [this, udid](const Status &status) { applyStatus(udid, status); });
}

// Logs the outcome and merges the measured values into the record as it is now, not as it was when
// the read began.
void MobileDeviceDiscovery::applyStatus(const QString &udid, const Status &status)
{
    if (status.noPairRecord)
        qCInfo(lcDevice) << "no pair record";
    if (status.failure)
        qCCritical(lcDevice).noquote() << "lockdown session:" << *status.failure;
    if (!status.disk && !status.battery)
        return;
    MobileDeviceService &service = MobileDeviceService::shared();
    std::optional<MobileDevice> record = service.device(udid);
    // The device may have left during the read, and its late figures must not touch a disconnected
    // record.
    if (!record || !record->isConnected)
        return;
    // Only values that were read are written, so after a partial read the other pair keeps its
    // last figures.
    if (status.disk) {
        record->capacityBytes = status.disk->capacity;
        record->freeBytes = status.disk->free;
    }
    if (status.battery) {
        record->batteryPercent = status.battery->percent;
        record->isCharging = status.battery->charging;
    }
    service.update(*record);
}

// ---- Cameras ------------------------------------------------------------------------------

bool MobileDeviceDiscovery::cameraMatches(const QString &serialNumber, const QString &udid)
{
    // Two empty strings would compare equal below, so a camera without a serial must be turned
    // away here.
    if (serialNumber.isEmpty() || udid.isEmpty())
        return false;
    if (serialNumber.compare(udid, Qt::CaseInsensitive) == 0)
        return true;
    // With the UDID "ABCDEF01-1234567890ABCDEF", the serial "abcdef011234567890abcdef" fails the
    // full comparison but begins with "abcdef01" and ends with "90abcdef", so it matches. The
    // length check matters because left(8) of a shorter string is the whole string: "abc" would
    // then fit a serial that merely begins and ends with it.
    return udid.size() >= 8 && serialNumber.startsWith(udid.left(8), Qt::CaseInsensitive)
        && serialNumber.endsWith(udid.right(8), Qt::CaseInsensitive);
}

std::shared_ptr<DevicePhotosSession> MobileDeviceDiscovery::photosSession(const QString &udid) const
{
    const auto found = m_sessions.find(key(udid));
    return found == m_sessions.end() ? nullptr : found->second;
}

QList<platform::CameraInfo> MobileDeviceDiscovery::pendingCameras() const
{
    QList<platform::CameraInfo> cameras;
    for (const auto &camera : m_pendingCameras)
        cameras.append(camera->info());
    return cameras;
}

void MobileDeviceDiscovery::setCameraBrowserForTesting(std::shared_ptr<platform::CameraBrowser> browser)
{
    m_browser = std::move(browser);
}

// Stops the search for cameras before closing the sessions. They are closed but remain in
// m_sessions.
void MobileDeviceDiscovery::closeSessions()
{
    if (m_browser)
        m_browser->stopScanning();
    for (const auto &[udid, session] : m_sessions)
        session->close();
}

// Makes sure the device has its session and gives it a camera that was seen earlier. A repeated
// attach finds the existing session and keeps it.
void MobileDeviceDiscovery::prepareSession(const QString &udid)
{
    std::shared_ptr<DevicePhotosSession> &session = m_sessions[key(udid)];
    if (!session)
        session = std::make_shared<DevicePhotosSession>(udid);
    RemoteSessionRegistry::shared().adopt(session, QStringLiteral("wrenfold-device://") + key(udid));
    const auto match = std::find_if(m_pendingCameras.cbegin(), m_pendingCameras.cend(), [&](const auto &camera) {
        return cameraMatches(camera->info().serialNumber, udid);
    });
    if (match == m_pendingCameras.cend())
        return;
    // A copy is needed: the removal below invalidates match and gives up the list's own reference
    // to the camera.
    const std::shared_ptr<platform::CameraDevice> camera = *match;
    m_pendingCameras.removeAll(camera);
    session->attach(camera);
}

// Asks for a scan shortly after a cable event. One timer, made on first need, serves all devices.
void MobileDeviceDiscovery::scanSoon()
{
    if (!m_started || !m_browser)
        return;
    if (!m_scanSoon)
        m_scanSoon = m_time->makeTimer();
    m_scanSoon->start(kScanAfterCable, [this] { scanCameras(); });
}

void MobileDeviceDiscovery::scheduleCameraWait()
{
    // A wait already running covers a newly attached device too, because its scan looks for every
    // camera.
    if (!m_started || !m_browser || (m_cameraWait && m_cameraWait->isActive()))
        return;
    const auto now = m_time->now();
    bool waiting = false;
    for (auto at = m_attachedAt.cbegin(); at != m_attachedAt.cend(); ++at) {
        const std::shared_ptr<DevicePhotosSession> session = photosSession(at.key());
        // For a device attached at 100 s and still without a camera, the wait goes on at 130 s and
        // is over at 131 s. One such device is enough to keep it going.
        if (session && !session->hasCamera() && now - at.value() <= kCameraWaitLimit)
            waiting = true;
    }
    if (!waiting)
        return;
    if (!m_cameraWait)
        m_cameraWait = m_time->makeTimer();
    // The scan calls scheduleCameraWait() again when it finishes, so this repeats until each
    // device has its camera or its time has run out.
    m_cameraWait->start(kCameraWaitInterval, [this] { scanCameras(); });
}

// Starts a scan unless one is running. Its completion either scans again at once or falls back to
// the camera wait.
void MobileDeviceDiscovery::scanCameras()
{
    if (!m_browser)
        return;
    if (m_scanning) {
        // Remembers the request in a single flag, so three calls during one scan lead to one more
        // scan, not three.
        m_scanAgain = true;
        return;
    }
    m_scanning = true;
    platform::whenFinished(m_browser->scan(), this, [this, browser = m_browser](const QList<platform::CameraInfo> &cameras) {
        // The browser was exchanged during the scan. The result is stale, and m_scanning now
        // belongs to the new browser's run, so neither is touched.
        if (browser != m_browser)
            return;
        // Cleared before the possible scanCameras() below, which would otherwise only set the flag
        // again and return.
        m_scanning = false;
        ++m_scans;
        scanned(cameras);
        if (std::exchange(m_scanAgain, false))
            scanCameras();
        else
            scheduleCameraWait();
    });
}

// Works out arrivals and removals by port. If the last scan had ports A and B and this one has B
// and C, the camera at A is gone, the one at C is added and B is left alone.
void MobileDeviceDiscovery::scanned(const QList<platform::CameraInfo> &cameras)
{
    const QList<platform::CameraInfo> before = std::exchange(m_lastScan, cameras);
    const auto has = [](const QList<platform::CameraInfo> &list, const platform::CameraInfo &camera) {
        return std::any_of(list.cbegin(), list.cend(), [&](const auto &other) { return other.port == camera.port; });
    };
    // Removals go first, so a session whose camera moved to another port lets go of the old one
    // before it is given the new one.
    for (const platform::CameraInfo &camera : before) {
        if (!has(cameras, camera))
            cameraGone(camera);
    }
    for (const platform::CameraInfo &camera : cameras) {
        if (!has(before, camera)) {
            qCInfo(lcDevice).nospace().noquote() << "camera added " << camera.model << " serial=" << camera.serialNumber;
            cameraAdded(m_browser->device(camera));
        }
    }
}

// Gives a new camera to the session of the device it belongs to, or keeps it pending until
// prepareSession() claims it.
void MobileDeviceDiscovery::cameraAdded(const std::shared_ptr<platform::CameraDevice> &camera)
{
    MobileDeviceService &service = MobileDeviceService::shared();
    const QString serial = camera->info().serialNumber;
    for (MobileDevice record : service.devices()) {
        if (!cameraMatches(serial, record.id))
            continue;
        const std::shared_ptr<DevicePhotosSession> session = photosSession(record.id);
        // The device is on record but was not attached in this run. The camera then falls through
        // to the pending list.
        if (!session)
            break;
        session->attach(camera);
        // Its camera is on the bus, so the device counts as connected even if the record said
        // otherwise.
        record.isConnected = true;
        service.update(record);
        service.reloadTabs(record.id);
        return;
    }
    m_pendingCameras.append(camera);
}

void MobileDeviceDiscovery::cameraGone(const platform::CameraInfo &camera)
{
    m_pendingCameras.removeIf([&](const auto &pending) { return pending->info().port == camera.port; });
    // A camera handed over is its session's: it hears of the removal.
    for (const auto &[udid, session] : m_sessions) {
        // A session may have no camera, hence the test before its port is read.
        if (session->camera() && session->camera()->info().port == camera.port)
            session->cameraRemoved();
    }
}

} // namespace wf
