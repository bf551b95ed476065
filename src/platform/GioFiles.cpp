#include "platform/GioFiles.h"

#include "platform/Paths.h"
#include "platform/SafeNames.h"


#include <gio/gio.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <mutex>
#include <thread>

namespace wf::platform {

namespace {

/// GIO's error as the errno value that means the same, so that callers keep one vocabulary.
int errnoOf(const GError *error)
{
    if (!error || error->domain != G_IO_ERROR)
        return EIO;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_EXISTS: return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY: return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME: return EINVAL;
    case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_INVALID_ARGUMENT: return EINVAL;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED: return ENOTSUP;
    case G_IO_ERROR_CANCELLED: return ECANCELED;
    case G_IO_ERROR_READ_ONLY: return EROFS;
    case G_IO_ERROR_TIMED_OUT: return ETIMEDOUT;
    case G_IO_ERROR_BUSY: return EBUSY;
    case G_IO_ERROR_HOST_NOT_FOUND: return EHOSTUNREACH;
    case G_IO_ERROR_HOST_UNREACHABLE: return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return ENETUNREACH;
    case G_IO_ERROR_CONNECTION_REFUSED: return ECONNREFUSED;
    case G_IO_ERROR_BROKEN_PIPE: return ECONNRESET; // also "connection closed"
    case G_IO_ERROR_NOT_CONNECTED: return ENOTCONN;
    case G_IO_ERROR_MESSAGE_TOO_LARGE: return EMSGSIZE;
    default: return EIO;
    }
}

PosixError failure(GError *error)
{
    PosixError made = PosixError::fromErrno(errnoOf(error));
    if (error && error->message && made.code != ECANCELED)
        made.description = QString::fromUtf8(error->message);
    if (error)
        g_error_free(error);
    return made;
}

struct FileRef {
    GFile *file = nullptr;
    explicit FileRef(const QString &location)
    {
        if (location.startsWith(u'/')) {
            // Paths are bytes: the kernel's, never re-encoded.
            file = g_file_new_for_path(nativePath(location).value_or(QByteArray()).constData());
        } else {
            file = g_file_new_for_uri(location.toUtf8().constData());
        }
    }
    ~FileRef() { g_object_unref(file); }
    FileRef(const FileRef &) = delete;
    FileRef &operator=(const FileRef &) = delete;
    operator GFile *() const { return file; }
};

template <typename T>
struct Unref {
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};

GioFiles::Entry entryOf(GFileInfo *info)
{
    GioFiles::Entry entry;
    if (const char *name = g_file_info_get_name(info))
        entry.name = QByteArray(name);
    switch (g_file_info_get_file_type(info)) {
    case G_FILE_TYPE_REGULAR: entry.type = GioFiles::Entry::Type::file; break;
    case G_FILE_TYPE_DIRECTORY: entry.type = GioFiles::Entry::Type::folder; break;
    case G_FILE_TYPE_SYMBOLIC_LINK: entry.type = GioFiles::Entry::Type::link; break;
    default: entry.type = GioFiles::Entry::Type::other; break;
    }
    // A share's listing marks its links with the flag rather than the type.
    if (g_file_info_get_is_symlink(info))
        entry.type = GioFiles::Entry::Type::link;
    entry.size = qint64(g_file_info_get_size(info));
    if (entry.type == GioFiles::Entry::Type::link) {
        if (const char *target = g_file_info_get_symlink_target(info))
            entry.linkTarget = QByteArray(target);
    }
    return entry;
}

constexpr char kEntryAttributes[] = G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE ","
                                    G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_IS_SYMLINK ","
                                    G_FILE_ATTRIBUTE_STANDARD_SYMLINK_TARGET;

} // namespace

QString GioFiles::childOf(const QString &folder, const QByteArray &name)
{
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (folder.startsWith(u'/'))
        return base + pathFromNative(name);
    return base + QString::fromLatin1(name.toPercentEncoding());
}

struct GioFiles::Cancel::State {
    GCancellable *cancellable = g_cancellable_new();
    std::vector<CancelToken> tokens;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread watcher;
};

GioFiles::Cancel::Cancel(std::vector<CancelToken> tokens) : m_state(std::make_unique<State>())
{
    m_state->tokens = std::move(tokens);
    State *state = m_state.get();
    // A token is a plain flag: looked at ten times a second, which a person never notices.
    state->watcher = std::thread([state] {
        std::unique_lock lock(state->mutex);
        while (!state->done) {
            for (const CancelToken &token : state->tokens) {
                if (token.isCancelled()) {
                    g_cancellable_cancel(state->cancellable);
                    return;
                }
            }
            state->wake.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
}

GioFiles::Cancel::~Cancel()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->done = true;
    }
    m_state->wake.notify_all();
    m_state->watcher.join();
    g_object_unref(m_state->cancellable);
}

GioFiles::Hold::Hold(const QString &location)
{
    if (!location.isEmpty() && !location.startsWith(u'/'))
        m_file = g_file_new_for_uri(location.toUtf8().constData());
}

GioFiles::Hold::~Hold()
{
    if (m_file)
        g_object_unref(static_cast<GFile *>(m_file));
}

bool GioFiles::servesScheme(const QString &scheme)
{
    const QByteArray wanted = scheme.toLatin1();
    const gchar *const *schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
    for (; schemes && *schemes; ++schemes) {
        if (wanted == *schemes)
            return true;
    }
    return false;
}

namespace {
struct ProgressState {
    const GioFiles::Progress *progress = nullptr;
    GioFiles::Cancel::State *cancel = nullptr;
    goffset reported = 0;
};

void onProgress(goffset current, goffset, gpointer data)
{
    auto *state = static_cast<ProgressState *>(data);
    if (current > state->reported) {
        (*state->progress)(qint64(current - state->reported));
        state->reported = current;
    }
    // A cancel asked for by the progress itself takes effect at once, not at the next look.
    for (const CancelToken &token : state->cancel->tokens) {
        if (token.isCancelled())
            g_cancellable_cancel(state->cancel->cancellable);
    }
}
} // namespace

std::expected<void, PosixError> GioFiles::copyFile(const QString &from, const QString &to, const Progress &progress,
                                                   const Cancel &cancel)
{
    const FileRef source(from);
    const FileRef target(to);
    ProgressState state{&progress, &cancel.state(), 0};
    GError *error = nullptr;
    const auto flags = GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS);
    if (!g_file_copy(source, target, flags, cancel.state().cancellable, progress ? onProgress : nullptr,
                     progress ? &state : nullptr, &error))
        return std::unexpected(failure(error));
    if (g_cancellable_is_cancelled(cancel.state().cancellable))
        return std::unexpected(PosixError::cancelled());
    return {};
}

namespace {

bool anyCancelled(const GioFiles::Cancel::State &cancel)
{
    for (const CancelToken &token : cancel.tokens) {
        if (token.isCancelled())
            return true;
    }
    return g_cancellable_is_cancelled(cancel.cancellable);
}

/// The two sides of a compared copy: the writer hands each chunk it wrote to the reader, which
/// reads the same stretch back from the copy and compares; a chunk's buffer goes back to the
/// writer once compared, so at most GioFiles::kChunksHeld are in memory.
struct Comparison {
    struct Chunk {
        qint64 offset = 0;
        QByteArray bytes;
        qsizetype size = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk> written;
    std::vector<QByteArray> spare;
    int made = 0;
    bool writerDone = false;
    bool stopped = false;   // by either side: a difference, a failure or a cancel
    bool different = false;
    std::optional<PosixError> readError;

    void stop()
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
};

/// The reader: reads back every stretch the writer wrote, in order, and compares it.
void readBackWritten(const QString &to, Comparison &comparison, const GioFiles::ReadBack &readBack, GioFiles::Cancel::State &cancel)
{
    const FileRef target(to);
    std::unique_ptr<GFileInputStream, Unref<GFileInputStream>> stream;
    QByteArray read;
    auto fail = [&](std::optional<PosixError> error) {
        const std::lock_guard lock(comparison.mutex);
        if (error)
            comparison.readError = std::move(error);
        else
            comparison.different = true;
        comparison.stopped = true;
        comparison.changed.notify_all();
    };
    for (;;) {
        Comparison::Chunk chunk;
        {
            std::unique_lock lock(comparison.mutex);
            comparison.changed.wait(lock, [&] { return comparison.stopped || comparison.writerDone || !comparison.written.empty(); });
            if (comparison.stopped)
                return;
            if (comparison.written.empty())
                break; // all written and compared
            chunk = std::move(comparison.written.front());
            comparison.written.pop_front();
        }
        GError *error = nullptr;
        if (!stream) {
            stream.reset(g_file_read(target, cancel.cancellable, &error));
            if (!stream)
                return fail(failure(error));
        }
        if (readBack.before)
            readBack.before(chunk.offset, chunk.size);
        if (read.size() < chunk.size)
            read.resize(chunk.size);
        qsizetype got = 0;
        for (int attempt = 0; got < chunk.size; ++attempt) {
            gsize part = 0;
            if (!g_input_stream_read_all(G_INPUT_STREAM(stream.get()), read.data() + got, gsize(chunk.size - got), &part,
                                         cancel.cancellable, &error))
                return fail(failure(error));
            got += qsizetype(part);
            if (got == chunk.size)
                break;
            // The stretch was written before it was asked for, so it is there: a stream that
            // met the end of the file as it was a moment ago is opened afresh, once.
            if (attempt > 0)
                return fail(std::nullopt);
            stream.reset(g_file_read(target, cancel.cancellable, &error));
            if (!stream)
                return fail(failure(error));
            if (!g_seekable_seek(G_SEEKABLE(stream.get()), goffset(chunk.offset + got), G_SEEK_SET, cancel.cancellable, &error))
                return fail(failure(error));
        }
        if (std::memcmp(read.constData(), chunk.bytes.constData(), std::size_t(chunk.size)) != 0)
            return fail(std::nullopt);
        if (readBack.progress)
            readBack.progress(qint64(chunk.size));
        const std::lock_guard lock(comparison.mutex);
        comparison.spare.push_back(std::move(chunk.bytes));
        comparison.changed.notify_all();
    }
    // The copy holds nothing past what was sent.
    if (!stream)
        return; // an empty file: nothing was written to read back
    GError *error = nullptr;
    char extra = 0;
    gsize more = 0;
    if (!g_input_stream_read_all(G_INPUT_STREAM(stream.get()), &extra, 1, &more, cancel.cancellable, &error))
        return fail(failure(error));
    if (more != 0)
        return fail(std::nullopt);
}

} // namespace

std::expected<bool, PosixError> GioFiles::copyFileCompared(const QString &from, const QString &to, qsizetype chunkSize,
                                                           const Progress &progress, const ReadBack &readBack,
                                                           const Cancel &cancel)
{
    const FileRef source(from);
    const FileRef target(to);
    Cancel::State &cancelState = cancel.state();
    GCancellable *cancellable = cancelState.cancellable;
    GError *error = nullptr;
    std::unique_ptr<GFileInputStream, Unref<GFileInputStream>> input(g_file_read(source, cancellable, &error));
    if (!input)
        return std::unexpected(failure(error));
    // Never over an item: the name must be free.
    std::unique_ptr<GFileOutputStream, Unref<GFileOutputStream>> output(
        g_file_create(target, G_FILE_CREATE_NONE, cancellable, &error));
    if (!output)
        return std::unexpected(failure(error));

    Comparison comparison;
    std::thread reader([&] { readBackWritten(to, comparison, readBack, cancelState); });
    auto finish = [&](std::optional<PosixError> failed) -> std::expected<bool, PosixError> {
        if (failed)
            comparison.stop();
        reader.join();
        if (failed)
            return std::unexpected(std::move(*failed));
        if (anyCancelled(cancelState))
            return std::unexpected(PosixError::cancelled());
        if (comparison.readError)
            return std::unexpected(std::move(*comparison.readError));
        return !comparison.different;
    };

    qint64 offset = 0;
    for (;;) {
        QByteArray buffer;
        {
            std::unique_lock lock(comparison.mutex);
            comparison.changed.wait(lock, [&] {
                return comparison.stopped || !comparison.spare.empty() || comparison.made < kChunksHeld;
            });
            if (comparison.stopped)
                break;
            if (!comparison.spare.empty()) {
                buffer = std::move(comparison.spare.back());
                comparison.spare.pop_back();
            } else {
                ++comparison.made;
                buffer = QByteArray(chunkSize, Qt::Uninitialized);
            }
        }
        if (anyCancelled(cancelState))
            return finish(PosixError::cancelled());
        gsize got = 0;
        if (!g_input_stream_read_all(G_INPUT_STREAM(input.get()), buffer.data(), gsize(chunkSize), &got, cancellable, &error))
            return finish(failure(error));
        if (got == 0)
            break;
        gsize wrote = 0;
        if (!g_output_stream_write_all(G_OUTPUT_STREAM(output.get()), buffer.constData(), got, &wrote, cancellable, &error))
            return finish(failure(error));
        if (progress)
            progress(qint64(got));
        const std::lock_guard lock(comparison.mutex);
        comparison.written.push_back({offset, std::move(buffer), qsizetype(got)});
        offset += qint64(got);
        comparison.changed.notify_all();
    }
    bool readerStopped = false;
    {
        const std::lock_guard lock(comparison.mutex);
        readerStopped = comparison.stopped;
    }
    if (readerStopped)
        return finish(std::nullopt); // a difference or a failed read: the copy is of no use
    // A share's daemon can report a full disk only at the close.
    if (!g_output_stream_close(G_OUTPUT_STREAM(output.get()), cancellable, &error))
        return finish(failure(error));
    {
        const std::lock_guard lock(comparison.mutex);
        comparison.writerDone = true;
        comparison.changed.notify_all();
    }
    const std::expected<bool, PosixError> compared = finish(std::nullopt);
    if (compared && *compared) {
        // The time and mode a plain copy takes along (not GVfs's metadata store, which a share
        // copy never touched); a side that keeps neither is no failure.
        std::unique_ptr<GFileInfo, Unref<GFileInfo>> kept(g_file_query_info(
            source, G_FILE_ATTRIBUTE_TIME_MODIFIED "," G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC "," G_FILE_ATTRIBUTE_UNIX_MODE,
            G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable, nullptr));
        if (kept)
            (void)g_file_set_attributes_from_info(target, kept.get(), G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable, nullptr);
    }
    return compared;
}

std::expected<void, PosixError> GioFiles::rename(const QString &from, const QString &to)
{
    const FileRef source(from);
    const FileRef target(to);
    GError *error = nullptr;
    const auto flags = GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS | G_FILE_COPY_NO_FALLBACK_FOR_MOVE);
    if (!g_file_move(source, target, flags, nullptr, nullptr, nullptr, &error))
        return std::unexpected(failure(error));
    return {};
}

std::expected<void, PosixError> GioFiles::makeFolder(const QString &location)
{
    const FileRef folder(location);
    GError *error = nullptr;
    if (!g_file_make_directory(folder, nullptr, &error))
        return std::unexpected(failure(error));
    return {};
}

std::expected<void, PosixError> GioFiles::makeLink(const QString &location, const QByteArray &target)
{
    const FileRef link(location);
    GError *error = nullptr;
    if (!g_file_make_symbolic_link(link, target.constData(), nullptr, &error))
        return std::unexpected(failure(error));
    return {};
}

std::expected<void, PosixError> GioFiles::remove(const QString &location)
{
    const FileRef file(location);
    GError *error = nullptr;
    if (!g_file_delete(file, nullptr, &error))
        return std::unexpected(failure(error));
    return {};
}

std::expected<void, PosixError> GioFiles::removeTree(const QString &location)
{
    const std::expected<Entry, PosixError> top = query(location);
    if (!top)
        return std::unexpected(top.error());
    if (top->type == Entry::Type::folder) {
        const Cancel never({});
        const std::expected<std::vector<Entry>, PosixError> children = list(location, never);
        if (!children)
            return std::unexpected(children.error());
        for (const Entry &child : *children) {
            // A share's listing is its server's word: a name that is not one child ("..", one
            // holding "/") would take the removal out of the tree.
            if (!isSafeChildName(pathFromNative(child.name)))
                return std::unexpected(PosixError::fromErrno(EINVAL));
            if (auto removed = removeTree(childOf(location, child.name)); !removed && removed.error().code != ENOENT)
                return removed;
        }
    }
    return remove(location);
}

std::expected<GioFiles::Entry, PosixError> GioFiles::query(const QString &location)
{
    const FileRef file(location);
    GError *error = nullptr;
    std::unique_ptr<GFileInfo, Unref<GFileInfo>> info(
        g_file_query_info(file, kEntryAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &error));
    if (!info)
        return std::unexpected(failure(error));
    return entryOf(info.get());
}

std::expected<std::vector<GioFiles::Entry>, PosixError> GioFiles::list(const QString &location, const Cancel &cancel)
{
    const FileRef folder(location);
    GError *error = nullptr;
    std::unique_ptr<GFileEnumerator, Unref<GFileEnumerator>> listing(g_file_enumerate_children(
        folder, kEntryAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancel.state().cancellable, &error));
    if (!listing)
        return std::unexpected(failure(error));
    std::vector<Entry> entries;
    for (;;) {
        std::unique_ptr<GFileInfo, Unref<GFileInfo>> info(
            g_file_enumerator_next_file(listing.get(), cancel.state().cancellable, &error));
        if (!info) {
            if (error)
                return std::unexpected(failure(error));
            break;
        }
        entries.push_back(entryOf(info.get()));
    }
    return entries;
}

std::expected<bool, PosixError> GioFiles::sameBytes(const QString &a, const QString &b, qsizetype chunkSize,
                                                    const Progress &progress, const Cancel &cancel)
{
    const FileRef first(a);
    const FileRef second(b);
    GCancellable *cancellable = cancel.state().cancellable;
    GError *error = nullptr;
    std::unique_ptr<GFileInputStream, Unref<GFileInputStream>> one(g_file_read(first, cancellable, &error));
    if (!one)
        return std::unexpected(failure(error));
    std::unique_ptr<GFileInputStream, Unref<GFileInputStream>> two(g_file_read(second, cancellable, &error));
    if (!two)
        return std::unexpected(failure(error));
    QByteArray left(chunkSize, Qt::Uninitialized);
    QByteArray right(chunkSize, Qt::Uninitialized);
    for (;;) {
        gsize got = 0;
        if (!g_input_stream_read_all(G_INPUT_STREAM(one.get()), left.data(), gsize(chunkSize), &got, cancellable, &error))
            return std::unexpected(failure(error));
        gsize other = 0;
        if (!g_input_stream_read_all(G_INPUT_STREAM(two.get()), right.data(), gsize(chunkSize), &other, cancellable, &error))
            return std::unexpected(failure(error));
        if (got != other || std::memcmp(left.constData(), right.constData(), got) != 0)
            return false;
        if (got == 0)
            return true;
        if (progress)
            progress(qint64(got));
    }
}

} // namespace wf::platform
