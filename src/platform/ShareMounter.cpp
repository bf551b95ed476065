#include "platform/ShareMounter.h"

#include "platform/Log.h"
#include "platform/PosixError.h"
#include "platform/ShareNameBook.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QPromise>
#include <QtCore/QUrl>

#include <gio/gio.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>
#include <thread>
#include <utility>

#include <unistd.h>

WF_DEFINE_LOG(lcShareMounter, "shares")

namespace wf::platform {

// ---- Errors -----------------------------------------------------------------------------------

namespace {

// The errno a system error text names, in the C locale's words or the current one's.
std::optional<int> errnoNamed(const QString &text)
{
    static const int kKnown[] = {ENOENT, EACCES, EPERM, ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, EHOSTDOWN};
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    for (const int number : kKnown) {
        if (cLocale && text == QString::fromUtf8(strerror_l(number, cLocale)))
            return number;
        char buffer[256] = {};
        // The GNU form answers a pointer that may or may not be the buffer.
        const char *current = strerror_r(number, buffer, sizeof buffer);
        if (text == QString::fromLocal8Bit(current))
            return number;
    }
    return std::nullopt;
}

} // namespace

MountFailure MountFailure::fromGio(int code, const QString &message)
{
    switch (code) {
    // The sign-in was refused and the second question aborted: Darwin's EAUTH, which Linux lacks.
    case G_IO_ERROR_FAILED_HANDLED: return failed(80, message);
    case G_IO_ERROR_PERMISSION_DENIED: return failed(darwinErrorNumber(EACCES), message);
    case G_IO_ERROR_NOT_FOUND: return failed(darwinErrorNumber(ENOENT), message);
    case G_IO_ERROR_TIMED_OUT: return failed(darwinErrorNumber(ETIMEDOUT), message);
    case G_IO_ERROR_CONNECTION_REFUSED: return failed(darwinErrorNumber(ECONNREFUSED), message);
    case G_IO_ERROR_HOST_NOT_FOUND: return failed(darwinErrorNumber(EHOSTDOWN), message);
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE: return failed(darwinErrorNumber(EHOSTUNREACH), message);
    case G_IO_ERROR_ALREADY_MOUNTED: return failed(darwinErrorNumber(EEXIST), message);
    case G_IO_ERROR_NOT_SUPPORTED: return {Kind::backendsMissing, 0, message, {}};
    case G_IO_ERROR_FAILED: {
        // The backends put the system's own words last: "Failed to mount Windows share: Connection refused".
        const qsizetype colon = message.lastIndexOf(QLatin1String(": "));
        if (colon >= 0) {
            if (const std::optional<int> number = errnoNamed(message.mid(colon + 2).trimmed()))
                return failed(darwinErrorNumber(*number), message);
        }
        break;
    }
    default: break;
    }
    return failed(darwinErrorNumber(EIO), message);
}

// ---- The thread -------------------------------------------------------------------------------

struct ShareMounter::Thread {
    GMainContext *context = g_main_context_new();
    std::thread thread;

    std::atomic<int> passwordQuestions{0};
    std::atomic<int> aborted{0};
    std::atomic<int> mountCalls{0};
    std::atomic<int> unmountCalls{0};

    QMutex mutex;
    std::optional<QString> unmountFailure;
    std::chrono::milliseconds mountLimit = kMountLimit;
    std::chrono::milliseconds unmountLimit = kUnmountLimit;

    // Known on the thread only.
    std::optional<bool> available;

    Thread()
    {
        thread = std::thread([this] {
            g_main_context_push_thread_default(context);
            GMainLoop *loop = g_main_loop_new(context, FALSE);
            g_main_loop_run(loop); // never quits: the mounter lives as long as the process
        });
        thread.detach();
    }

    /// Runs `work` on the thread. An idle source, never g_main_context_invoke(): that may run the
    /// work on the caller's thread while the context is not yet owned.
    void post(std::function<void()> work) { g_source_unref(attach(g_idle_source_new(), std::move(work))); }

    /// A timer on the thread that calls `fired` once after `limit`; destroy it with g_source_destroy.
    GSource *timer(std::chrono::milliseconds limit, std::function<void()> fired)
    {
        return attach(g_timeout_source_new(guint(limit.count())), std::move(fired)); // the caller holds this reference
    }

    /// Attaches a one-shot `source` that runs `work` to the thread's context.
    GSource *attach(GSource *source, std::function<void()> work)
    {
        auto *held = new std::function<void()>(std::move(work));
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()> *>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
        g_source_attach(source, context);
        return source;
    }

    /// Whether GVfs serves smb and dav here; on the thread, asked once.
    bool isAvailable()
    {
        if (!available) {
            const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                || (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                    && QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")));
            bool smb = false, dav = false;
            if (bus) {
                const gchar *const *schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
                for (; schemes && *schemes; ++schemes) {
                    smb = smb || std::strcmp(*schemes, "smb") == 0;
                    dav = dav || std::strcmp(*schemes, "dav") == 0;
                }
            }
            available = bus && smb && dav;
            if (!*available)
                qCWarning(lcShareMounter) << "GVfs cannot mount shares here:" << (bus ? "no smb and dav backends" : "no session bus");
        }
        return *available;
    }
};

namespace {

QString takeMessage(GError *error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

/// Whether GIO sent a call to the GVfs process that served a mount before it was unmounted:
/// that process has ended, or lives on a moment without the mount, or ended while the call
/// was on its way (GIO's own connection to it closed).
bool servedByAnEndedProcess(const GError *error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

// A mount operation that answers for the person, as the class says. Its signal handlers run
// on the mounter's thread.
struct Answers {
    ShareMounter::Thread *owner = nullptr;
    ShareCredentials credentials;
    int asked = 0;
    int processesInUse = -1; ///< how many processes but ours the last "in use" question named; -1: none asked
    bool oursInUse = false;  ///< whether it named this process
    int oursWaited = 0;      ///< how many times the unmount was asked again for this process's sake
};

void abortQuestion(GMountOperation *operation, Answers *answers)
{
    ++answers->owner->aborted;
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

void onAskPassword(GMountOperation *operation, const gchar *, const gchar *, const gchar *defaultDomain, GAskPasswordFlags flags,
                   gpointer data)
{
    auto *answers = static_cast<Answers *>(data);
    ++answers->owner->passwordQuestions;
    // A second question means the first answer was refused: asking again would only repeat it.
    const bool guestOffered = flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED;
    if (answers->asked++ > 0 || (answers->credentials.guestOnly && !guestOffered)) {
        abortQuestion(operation, answers);
        return;
    }
    const ShareCredentials &given = answers->credentials;
    QString user = given.guestOnly ? QString() : given.user.value_or(QString());
    QString domain;
    qsizetype split = user.indexOf(QLatin1Char('\\'));
    if (split < 0)
        split = user.indexOf(QLatin1Char('/'));
    if (split > 0) {
        domain = user.left(split);
        user = user.mid(split + 1);
    }
    g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
    if (user.isEmpty() && guestOffered) {
        g_mount_operation_set_anonymous(operation, TRUE);
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
        return;
    }
    g_mount_operation_set_anonymous(operation, FALSE);
    if ((flags & G_ASK_PASSWORD_NEED_USERNAME) && !user.isEmpty())
        g_mount_operation_set_username(operation, user.toUtf8().constData());
    if (flags & G_ASK_PASSWORD_NEED_DOMAIN) {
        if (!domain.isEmpty())
            g_mount_operation_set_domain(operation, domain.toUtf8().constData());
        else if (defaultDomain)
            g_mount_operation_set_domain(operation, defaultDomain);
    }
    if (flags & G_ASK_PASSWORD_NEED_PASSWORD) {
        QByteArray password = given.password.value_or(QString()).toUtf8();
        g_mount_operation_set_password(operation, password.constData());
        password.fill('\0');
    }
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

void onAskQuestion(GMountOperation *operation, const gchar *message, const gchar **, gpointer data)
{
    qCInfo(lcShareMounter) << "GVfs asked, answered no:" << QString::fromUtf8(message ? message : "");
    abortQuestion(operation, static_cast<Answers *>(data));
}

void onShowProcesses(GMountOperation *operation, const gchar *message, GArray *processes, const gchar **, gpointer data)
{
    auto *answers = static_cast<Answers *>(data);
    const pid_t self = ::getpid();
    answers->processesInUse = 0;
    answers->oursInUse = false;
    for (guint i = 0; processes && i < processes->len; ++i) {
        if (g_array_index(processes, GPid, i) == self)
            answers->oursInUse = true;
        else
            ++answers->processesInUse;
    }
    qCInfo(lcShareMounter) << "GVfs named processes that use the share, answered no:" << QString::fromUtf8(message ? message : "")
                           << answers->processesInUse << "and ours:" << answers->oursInUse;
    abortQuestion(operation, answers);
}

/// A mount operation whose answers live as long as it does.
GMountOperation *answeringOperation(ShareMounter::Thread *owner, const ShareCredentials &credentials)
{
    GMountOperation *operation = g_mount_operation_new();
    auto *answers = new Answers{owner, credentials, 0};
    g_object_set_data_full(G_OBJECT(operation), "wf-answers", answers, [](gpointer data) {
        auto *held = static_cast<Answers *>(data);
        if (held->credentials.password)
            held->credentials.password->fill(QLatin1Char('\0'));
        delete held;
    });
    g_signal_connect(operation, "ask-password", G_CALLBACK(onAskPassword), answers);
    g_signal_connect(operation, "ask-question", G_CALLBACK(onAskQuestion), answers);
    g_signal_connect(operation, "show-processes", G_CALLBACK(onShowProcesses), answers);
    return operation;
}

// ---- One job on the thread ----------------------------------------------------------------

/// The common state of a mount, a listing or an unmount: its promise, its cancellable and its
/// time limit. The promise is answered once, by whichever comes first.
template <typename Result>
struct Job {
    ShareMounter::Thread *owner = nullptr;
    QPromise<Result> promise;
    GCancellable *cancellable = g_cancellable_new();
    GSource *limit = nullptr;
    bool answered = false;
    bool timedOut = false;

    Result unanswered; // what the promise holds should a path forget to answer

    Job(ShareMounter::Thread *thread, Result fallback) : owner(thread), unanswered(std::move(fallback)) { promise.start(); }
    ~Job()
    {
        stopTimer();
        g_object_unref(cancellable);
        answer(std::move(unanswered));
    }
    void startTimer(std::chrono::milliseconds after, std::function<Result()> timedOutAnswer)
    {
        limit = owner->timer(after, [this, timedOutAnswer] {
            timedOut = true;
            g_source_unref(limit);
            limit = nullptr;
            answer(timedOutAnswer());
            g_cancellable_cancel(cancellable);
        });
    }
    void stopTimer()
    {
        if (limit) {
            g_source_destroy(limit);
            g_source_unref(limit);
            limit = nullptr;
        }
    }
    void answer(Result result)
    {
        if (answered)
            return;
        answered = true;
        promise.addResult(std::move(result));
        promise.finish();
    }
};

QString localRootOf(GMount *mount)
{
    GFile *root = g_mount_get_root(mount);
    char *path = g_file_get_path(root);
    const QString local = path ? QFile::decodeName(path) : QString();
    g_free(path);
    g_object_unref(root);
    return local;
}

// Unmounts what a failed or abandoned mount created; its result only reaches the log.
void unmountLeftOver(ShareMounter::Thread *owner, GMount *mount)
{
    ++owner->unmountCalls;
    GMountOperation *operation = answeringOperation(owner, {std::nullopt, std::nullopt, true});
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, nullptr,
                                   [](GObject *source, GAsyncResult *result, gpointer) {
                                       GError *error = nullptr;
                                       if (!g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error))
                                           qCWarning(lcShareMounter) << "a mount left over could not be unmounted:" << takeMessage(error);
                                   },
                                   nullptr);
    g_object_unref(operation);
}

struct MountJob : Job<ShareMounter::Mounted> {
    explicit MountJob(ShareMounter::Thread *thread) : Job(thread, std::unexpected(MountFailure::failed(5))) {}
    GFile *file = nullptr;
    ~MountJob()
    {
        if (file)
            g_object_unref(file);
    }
};

void mountFinished(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<MountJob> job(static_cast<MountJob *>(data));
    job->stopTimer();
    GError *error = nullptr;
    if (!g_file_mount_enclosing_volume_finish(G_FILE(source), result, &error)) {
        const int code = error && error->domain == G_IO_ERROR ? error->code : G_IO_ERROR_FAILED;
        const QString message = takeMessage(error);
        qCInfo(lcShareMounter) << "mount failed:" << message;
        MountFailure failure = MountFailure::fromGio(code, message);
        if (code == G_IO_ERROR_ALREADY_MOUNTED) {
            if (GMount *there = g_file_find_enclosing_mount(job->file, nullptr, nullptr)) {
                failure.mountedFolder = localRootOf(there);
                g_object_unref(there);
            }
        }
        job->answer(std::unexpected(failure));
        return;
    }
    GMount *mount = g_file_find_enclosing_mount(job->file, nullptr, &error);
    if (!mount) {
        const QString message = takeMessage(error);
        qCWarning(lcShareMounter) << "mounted, but the mount is not found:" << message;
        job->answer(std::unexpected(MountFailure::failed(darwinErrorNumber(EIO), message)));
        return;
    }
    if (job->timedOut) {
        // The caller has its failure already: take away what it no longer waits for.
        unmountLeftOver(job->owner, mount);
    } else if (const QString local = localRootOf(mount); local.isEmpty()) {
        qCWarning(lcShareMounter) << "the mount has no local folder: GVfs's FUSE part is missing";
        unmountLeftOver(job->owner, mount);
        job->answer(std::unexpected(MountFailure{MountFailure::Kind::fuseMissing, 0, {}, {}}));
    } else {
        job->answer(local);
    }
    g_object_unref(mount);
}

bool hasScheme(const QString &uri)
{
    const QByteArray scheme = QUrl(uri).scheme().toLatin1();
    for (const gchar *const *schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default()); schemes && *schemes; ++schemes) {
        if (scheme == *schemes)
            return true;
    }
    return false;
}

// ---- Listing ----------------------------------------------------------------------------------

struct CountJob : Job<ShareMounter::Counted> {
    explicit CountJob(ShareMounter::Thread *thread) : Job(thread, std::unexpected(MountFailure::failed(5))) {}
    GFileEnumerator *enumerator = nullptr;
    QString uri;
    int count = 0;
    ~CountJob()
    {
        if (enumerator)
            g_object_unref(enumerator);
    }
};

void enumerated(GObject *source, GAsyncResult *result, gpointer data);

void enumerate(CountJob *job)
{
    if (job->enumerator) {
        g_object_unref(job->enumerator);
        job->enumerator = nullptr;
    }
    GFile *file = g_file_new_for_uri(job->uri.toUtf8().constData());
    g_file_enumerate_children_async(file, G_FILE_ATTRIBUTE_STANDARD_NAME, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, G_PRIORITY_DEFAULT,
                                    job->cancellable, enumerated, job);
    g_object_unref(file);
}

void failCount(std::unique_ptr<CountJob> job, GError *error)
{
    // Sent to the process that served the share before another program unmounted it: GIO
    // forgets that process once it has ended, so the listing is asked again a moment later,
    // until the time limit answers.
    if (job->count == 0 && !job->answered && servedByAnEndedProcess(error)) {
        g_error_free(error);
        CountJob *held = job.release();
        GSource *pause = held->owner->timer(std::chrono::milliseconds(250), [held] { enumerate(held); });
        g_source_unref(pause);
        return;
    }
    const int code = error && error->domain == G_IO_ERROR ? error->code : G_IO_ERROR_FAILED;
    job->answer(std::unexpected(MountFailure::fromGio(code, takeMessage(error))));
}

void nextFiles(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<CountJob> job(static_cast<CountJob *>(data));
    GError *error = nullptr;
    GList *files = g_file_enumerator_next_files_finish(G_FILE_ENUMERATOR(source), result, &error);
    if (error) {
        failCount(std::move(job), error);
        return;
    }
    if (!files) {
        job->stopTimer();
        g_file_enumerator_close_async(job->enumerator, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
        job->answer(job->count);
        return;
    }
    job->count += int(g_list_length(files));
    g_list_free_full(files, g_object_unref);
    CountJob *held = job.release();
    g_file_enumerator_next_files_async(held->enumerator, 100, G_PRIORITY_DEFAULT, held->cancellable, nextFiles, held);
}

void enumerated(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<CountJob> job(static_cast<CountJob *>(data));
    GError *error = nullptr;
    job->enumerator = g_file_enumerate_children_finish(G_FILE(source), result, &error);
    if (!job->enumerator) {
        failCount(std::move(job), error);
        return;
    }
    CountJob *held = job.release();
    g_file_enumerator_next_files_async(held->enumerator, 100, G_PRIORITY_DEFAULT, held->cancellable, nextFiles, held);
}

// ---- Unmounting -------------------------------------------------------------------------------

struct UnmountJob : Job<ShareMounter::Unmounted> {
    explicit UnmountJob(ShareMounter::Thread *thread) : Job(thread, std::unexpected(QStringLiteral("The share was not unmounted."))) {}
    GMountOperation *operation = nullptr;
    QString uri;
    bool lookedUpAgain = false;
    ~UnmountJob()
    {
        if (operation)
            g_object_unref(operation);
    }
    Answers *answers() const { return static_cast<Answers *>(g_object_get_data(G_OBJECT(operation), "wf-answers")); }
};

void foundForUnmount(GObject *source, GAsyncResult *result, gpointer data);

void findForUnmount(UnmountJob *job)
{
    GFile *file = g_file_new_for_uri(job->uri.toUtf8().constData());
    g_file_find_enclosing_mount_async(file, G_PRIORITY_DEFAULT, job->cancellable, foundForUnmount, job);
    g_object_unref(file);
}

void unmounted(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<UnmountJob> job(static_cast<UnmountJob *>(data));
    GError *error = nullptr;
    if (g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error)) {
        job->answer({});
        return;
    }
    // GIO remembers which GVfs process serves a mount and forgets it only when it hears of the
    // end from that process itself: a share another program unmounted and someone mounted
    // again is then sent to the process that served it before, which has ended or no longer
    // holds it. A failed unmount makes GIO forget the process it was sent to, so a second
    // lookup finds the one serving the share now.
    const bool processGone = servedByAnEndedProcess(error);
    const QString message = takeMessage(error);
    qCInfo(lcShareMounter) << "unmount failed:" << message;
    if (processGone && !job->answered && !std::exchange(job->lookedUpAgain, true)) {
        findForUnmount(job.release());
        return;
    }
    // "Busy" naming no process is GVfs's own work on the share (a listing it still holds open),
    // which ends by itself: asked again a moment later, until the time limit answers. Naming
    // only this process is most often a listing or a file of ours whose closing is still on its
    // way to GVfs: asked again for two seconds, and "in use" after that.
    Answers *answers = job->answers();
    if (!job->answered && answers->processesInUse == 0 && (!answers->oursInUse || answers->oursWaited++ < 8)) {
        answers->processesInUse = -1;
        answers->oursInUse = false;
        UnmountJob *held = job.release();
        GSource *pause = held->owner->timer(std::chrono::milliseconds(250), [held] { findForUnmount(held); });
        g_source_unref(pause);
        return;
    }
    job->stopTimer();
    if (answers->processesInUse > 0 || answers->oursInUse)
        job->answer(std::unexpected(QStringLiteral("The share is in use.")));
    else
        job->answer(std::unexpected(message));
}

void foundForUnmount(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<UnmountJob> job(static_cast<UnmountJob *>(data));
    GError *error = nullptr;
    GMount *mount = g_file_find_enclosing_mount_finish(G_FILE(source), result, &error);
    if (!mount) {
        job->stopTimer();
        job->answer(std::unexpected(takeMessage(error)));
        return;
    }
    ++job->owner->unmountCalls;
    UnmountJob *held = job.release();
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, held->operation, held->cancellable, unmounted, held);
    g_object_unref(mount);
}

QString timedOutText()
{
    return QString::fromLocal8Bit(std::strerror(ETIMEDOUT));
}

} // namespace

// ---- The mounter ------------------------------------------------------------------------------

ShareMounter::ShareMounter() : m_thread(new Thread) {}

ShareMounter &ShareMounter::shared()
{
    static ShareMounter *mounter = new ShareMounter; // with its thread, for the process
    return *mounter;
}

bool ShareMounter::isAvailable()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    Thread *thread = m_thread;
    m_thread->post([thread, promise] {
        promise->addResult(thread->isAvailable());
        promise->finish();
    });
    future.waitForFinished();
    return future.result();
}

QFuture<ShareMounter::Mounted> ShareMounter::mount(const QString &uri, const ShareCredentials &credentials)
{
    // The share's own name (smb's first component, a dav folder's last), before GVfs
    // lower-cases it in the mount it makes.
    if (const QUrl asked(uri); asked.isValid() && !asked.host().isEmpty()) {
        const QStringList parts = asked.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            rememberShareNames(asked.host(), {parts.constFirst(), parts.constLast()});
    }
    auto *job = new MountJob(m_thread);
    QFuture<Mounted> future = job->promise.future();
    const std::chrono::milliseconds limit = [&] {
        QMutexLocker lock(&m_thread->mutex);
        return m_thread->mountLimit;
    }();
    Thread *thread = m_thread;
    m_thread->post([thread, job, uri, credentials, limit] {
        if (!thread->isAvailable() || !hasScheme(uri)) {
            job->answer(std::unexpected(MountFailure{MountFailure::Kind::backendsMissing, 0, {}, {}}));
            delete job;
            return;
        }
        ++thread->mountCalls;
        job->file = g_file_new_for_uri(uri.toUtf8().constData());
        job->startTimer(limit, [] { return Mounted(std::unexpected(MountFailure::failed(darwinErrorNumber(ETIMEDOUT), timedOutText()))); });
        GMountOperation *operation = answeringOperation(thread, credentials);
        g_file_mount_enclosing_volume(job->file, G_MOUNT_MOUNT_NONE, operation, job->cancellable, mountFinished, job);
        g_object_unref(operation);
    });
    return future;
}

QFuture<ShareMounter::Counted> ShareMounter::countEntries(const QString &uri)
{
    auto *job = new CountJob(m_thread);
    QFuture<Counted> future = job->promise.future();
    const std::chrono::milliseconds limit = [&] {
        QMutexLocker lock(&m_thread->mutex);
        return m_thread->mountLimit;
    }();
    Thread *thread = m_thread;
    m_thread->post([thread, job, uri, limit] {
        if (!thread->isAvailable() || !hasScheme(uri)) {
            job->answer(std::unexpected(MountFailure{MountFailure::Kind::backendsMissing, 0, {}, {}}));
            delete job;
            return;
        }
        job->startTimer(limit, [] { return Counted(std::unexpected(MountFailure::failed(darwinErrorNumber(ETIMEDOUT), timedOutText()))); });
        job->uri = uri;
        enumerate(job);
    });
    return future;
}

QFuture<ShareMounter::Unmounted> ShareMounter::unmount(const QString &uri)
{
    auto *job = new UnmountJob(m_thread);
    QFuture<Unmounted> future = job->promise.future();
    std::optional<QString> failure;
    std::chrono::milliseconds limit;
    {
        QMutexLocker lock(&m_thread->mutex);
        failure = m_thread->unmountFailure;
        limit = m_thread->unmountLimit;
    }
    if (failure || uri.isEmpty()) {
        job->answer(std::unexpected(failure.value_or(QStringLiteral("GVfs names no share for this mount."))));
        delete job;
        return future;
    }
    Thread *thread = m_thread;
    m_thread->post([thread, job, uri, limit] {
        job->operation = answeringOperation(thread, {std::nullopt, std::nullopt, true});
        job->startTimer(limit, [] { return Unmounted(std::unexpected(timedOutText())); });
        job->uri = uri;
        findForUnmount(job);
    });
    return future;
}

QFuture<ShareMounter::Unmounted> ShareMounter::unmount(const GvfsMounts::Mount &mount)
{
    return unmount(uriOf(mount));
}

QString ShareMounter::uriOf(const GvfsMounts::Mount &mount)
{
    const auto text = [&](const char *key) { return QString::fromUtf8(mount.spec.value(QLatin1String(key))); };
    const QString port = text("port");
    QUrl url;
    if (mount.type == QLatin1String("smb-share")) {
        url.setScheme(QStringLiteral("smb"));
        url.setHost(text("server"));
        url.setPath(u'/' + text("share") + u'/');
    } else if (mount.type == QLatin1String("dav")) {
        url.setScheme(mount.spec.value(QStringLiteral("ssl")) == "true" ? QStringLiteral("davs") : QStringLiteral("dav"));
        url.setHost(text("host"));
        QByteArray prefix = mount.spec.value(QStringLiteral("prefix"), mount.mountPrefix);
        if (!prefix.startsWith('/'))
            prefix.prepend('/');
        url.setPath(QString::fromUtf8(QByteArray::fromPercentEncoding(prefix)));
    } else {
        return QString();
    }
    if (!port.isEmpty())
        url.setPort(port.toInt());
    // A mount whose spec carries a user is found by a URI with that user only.
    if (const QString user = text("user"); !user.isEmpty())
        url.setUserName(user);
    return url.isValid() && !url.host().isEmpty() ? url.toString(QUrl::FullyEncoded) : QString();
}

ShareMounter::Counts ShareMounter::counts() const
{
    return {m_thread->passwordQuestions.load(), m_thread->aborted.load(), m_thread->mountCalls.load(), m_thread->unmountCalls.load()};
}

void ShareMounter::setUnmountFailureForTesting(std::optional<QString> text)
{
    QMutexLocker lock(&m_thread->mutex);
    m_thread->unmountFailure = std::move(text);
}

void ShareMounter::setLimitsForTesting(std::optional<std::chrono::milliseconds> mount, std::optional<std::chrono::milliseconds> unmount)
{
    QMutexLocker lock(&m_thread->mutex);
    m_thread->mountLimit = mount.value_or(kMountLimit);
    m_thread->unmountLimit = unmount.value_or(kUnmountLimit);
}

} // namespace wf::platform
