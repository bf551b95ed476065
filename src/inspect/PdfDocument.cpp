#include "inspect/PdfDocument.h"

#include "inspect/PreviewReader.h"
#include "platform/FileSystemCalls.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QtCore/QFile>
#include <QtCore/QThreadPool>

#include <cerrno>
#include <mutex>

#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcPdf, "preview.pdf")

namespace {
std::mutex g_hookMutex;

// Poppler's complaints about damaged files go to our log, not to the terminal.
void logPopplerMessage(const QString &message, const QVariant &)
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
    QFile file;
    std::unique_ptr<Poppler::Document> document;
};

PdfDocument::PdfDocument()
    : m_state(std::make_shared<State>())
    , m_worker(std::make_unique<QThreadPool>())
{
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(&logPopplerMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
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
        state->document = Poppler::Document::load(&state->file);
        if (!state->document)
            return std::unexpected(PreviewFailure::unreadable);
        if (state->document->isLocked()) {
            state->document.reset();
            return std::unexpected(PreviewFailure::locked);
        }
        state->document->setRenderHint(Poppler::Document::Antialiasing);
        state->document->setRenderHint(Poppler::Document::TextAntialiasing);
        Info info;
        info.pageCount = state->document->numPages();
        if (info.pageCount <= 0)
            return std::unexpected(PreviewFailure::unreadable);
        info.pageSizes.reserve(info.pageCount);
        for (int index = 0; index < info.pageCount; ++index) {
            // A document given up while it is measured stops here: its owner waits for us.
            if (lifetime.isCancelled())
                return std::unexpected(PreviewFailure::noPreview);
            const std::unique_ptr<Poppler::Page> page = state->document->page(index);
            const QSizeF size = page ? page->pageSizeF() : QSizeF();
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
        if (!state->document || index < 0 || index >= state->document->numPages())
            return std::unexpected(PreviewFailure::unreadable);
        const std::unique_ptr<Poppler::Page> page = state->document->page(index);
        if (!page)
            return std::unexpected(PreviewFailure::unreadable);
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0 || widthPixels <= 0)
            return std::unexpected(PreviewFailure::unreadable);
        const double resolution = 72.0 * widthPixels / points.width();
        AbortFlags flags{token, lifetime};
        const QImage image = page->renderToImage(resolution, resolution, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                                                 nullptr, &shouldAbort, QVariant::fromValue(quintptr(&flags)));
        if (token.isCancelled() || lifetime.isCancelled())
            return std::unexpected(PreviewFailure::noPreview);
        if (image.isNull())
            return std::unexpected(PreviewFailure::unreadable);
        return image;
    });
}

} // namespace wf
