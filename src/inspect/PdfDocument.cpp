#include "inspect/PdfDocument.h"

#include "inspect/PreviewReader.h"
#include "platform/FileSystemCalls.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PopplerModule.h"
#include "platform/ThreadPools.h"


#include <QtCore/QFile>
#include <QtCore/QThreadPool>

#include <cerrno>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcPdf, "preview.pdf")

namespace {
std::mutex g_hookMutex;

// Poppler's complaints about damaged files go to our log, not to the terminal.
void logPopplerMessage(const QString &message)
{
    qCDebug(lcPdf) << message;
}
std::function<void(int)> g_beforeRender;

struct AbortFlags {
    platform::CancelToken token;
    platform::CancelToken lifetime;
};

bool shouldAbort(const QVariant &closure)
{
    const auto *flags = reinterpret_cast<const AbortFlags *>(closure.value<quintptr>());
    return flags->token.isCancelled() || flags->lifetime.isCancelled();
}
} // namespace

/// Touched only on the worker.
struct PdfDocument::State {
    ~State() { closeDocument(); }
    void closeDocument()
    {
        if (document)
            poppler->close(std::exchange(document, nullptr));
    }

    const platform::PopplerModule *poppler = nullptr;
    QFile file;
    platform::PopplerModule::Document *document = nullptr;
};

PdfDocument::PdfDocument()
    : m_state(std::make_shared<State>())
    , m_worker(std::make_unique<QThreadPool>())
{
    m_worker->setMaxThreadCount(1);
    m_worker->setExpiryTimeout(5000);
}

PdfDocument::~PdfDocument()
{
    m_lifetime.cancel();
    m_worker->waitForDone();
}

void PdfDocument::setBeforeRenderHookForTesting(std::function<void(int)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeRender = std::move(hook);
}

QFuture<std::expected<PdfDocument::Info, PreviewFailure>> PdfDocument::open(const QString &path)
{
    return platform::ThreadPools::run(m_worker.get(), [state = m_state, path, lifetime = m_lifetime]() -> std::expected<Info, PreviewFailure> {
        PreviewReader::runBeforeReadHook(path);
        // Loaded here, on the worker: the module and poppler's libraries take some milliseconds.
        static const platform::PopplerModule *const poppler = [] {
            const platform::PopplerModule *module = platform::PopplerModule::get();
            if (module)
                module->routeMessages(&logPopplerMessage);
            return module;
        }();
        if (!poppler)
            return std::unexpected(PreviewFailure::unreadable);
        state->poppler = poppler;
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (!native)
            return std::unexpected(PreviewFailure::unreadable);
        const std::expected<int, int> fd = platform::openRegularFile(*native);
        if (!fd)
            return std::unexpected(fd.error() == ENOENT ? PreviewFailure::gone : PreviewFailure::unreadable);
        if (!state->file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(*fd);
            return std::unexpected(PreviewFailure::unreadable);
        }
        bool locked = false;
        state->closeDocument();
        state->document = poppler->open(&state->file, &locked);
        if (!state->document)
            return std::unexpected(locked ? PreviewFailure::locked : PreviewFailure::unreadable);
        Info info;
        info.pageCount = poppler->pageCount(state->document);
        if (info.pageCount <= 0)
            return std::unexpected(PreviewFailure::unreadable);
        info.pageSizes.reserve(info.pageCount);
        for (int index = 0; index < info.pageCount; ++index) {
            // A document given up while it is measured stops here: its owner waits for us.
            if (lifetime.isCancelled())
                return std::unexpected(PreviewFailure::noPreview);
            const QSizeF size = poppler->pageSize(state->document, index);
            info.pageSizes.append(size.isEmpty() ? QSizeF(612, 792) : size);
        }
        return info;
    });
}

QFuture<std::expected<QImage, PreviewFailure>> PdfDocument::render(int index, int widthPixels, platform::CancelToken token)
{
    return platform::ThreadPools::run(m_worker.get(), [state = m_state, index, widthPixels, token,
                                                       lifetime = m_lifetime]() -> std::expected<QImage, PreviewFailure> {
        if (token.isCancelled() || lifetime.isCancelled())
            return std::unexpected(PreviewFailure::noPreview);
        {
            std::function<void(int)> hook;
            {
                std::lock_guard lock(g_hookMutex);
                hook = g_beforeRender;
            }
            if (hook)
                hook(index);
        }
        if (token.isCancelled() || lifetime.isCancelled())
            return std::unexpected(PreviewFailure::noPreview);
        if (!state->document || index < 0 || index >= state->poppler->pageCount(state->document))
            return std::unexpected(PreviewFailure::unreadable);
        const QSizeF points = state->poppler->pageSize(state->document, index);
        if (points.width() <= 0 || widthPixels <= 0)
            return std::unexpected(PreviewFailure::unreadable);
        const double resolution = 72.0 * widthPixels / points.width();
        AbortFlags flags{token, lifetime};
        const QImage image = state->poppler->render(state->document, index, resolution, &shouldAbort,
                                                    QVariant::fromValue(quintptr(&flags)));
        if (token.isCancelled() || lifetime.isCancelled())
            return std::unexpected(PreviewFailure::noPreview);
        if (image.isNull())
            return std::unexpected(PreviewFailure::unreadable);
        return image;
    });
}

} // namespace wf
