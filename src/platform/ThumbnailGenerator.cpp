#include "platform/ThumbnailGenerator.h"

#include "platform/FileSystemCalls.h"
#include "platform/FileUri.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/ThumbnailerRunner.h"

#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStandardPaths>
#include <QtGui/QImageReader>

#include <QCoro/QCoroFuture>

#include <unistd.h>

namespace wf::platform {

namespace {

constexpr int kAllocationLimitMiB = 128;
const QString kPdf = QStringLiteral("application/pdf");

std::shared_ptr<ThumbnailGenerator> &slot()
{
    static std::shared_ptr<ThumbnailGenerator> generator;
    return generator;
}

QSet<QString> inProcessTypes()
{
    QSet<QString> types;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        types.insert(QString::fromLatin1(type));
    // Vector drawings are drawn by the desktop's own thumbnailer, under its limits: a drawing
    // can ask for any amount of work, which this process would pay for.
    types.remove(QStringLiteral("image/svg+xml"));
    types.remove(QStringLiteral("image/svg+xml-compressed"));
    return types;
}

struct Plan {
    QImage image;                                      ///< decoded here
    std::optional<ThumbnailerRunner::Thumbnailer> tool; ///< else an installed thumbnailer
    bool pdf = false;                                  ///< else pdftoppm
};

} // namespace

QImage readThumbnailImage(const QString &path, int pixels)
{
    const std::optional<QByteArray> native = nativePath(path);
    if (!native || pixels <= 0)
        return {};
    const std::expected<int, int> fd = openRegularFile(*native);
    if (!fd)
        return {};
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(kAllocationLimitMiB);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // JPEG decodes at a smaller size for less; other readers would scale after decoding
    // anyway, and scale a palette image into black, so those are scaled here from 32 bits.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > pixels || full.height() > pixels) && reader.format() == "jpeg")
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > pixels || image.height() > pixels))
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::shared_ptr<ThumbnailGenerator> ThumbnailGenerator::shared()
{
    if (!slot())
        slot() = std::make_shared<ThumbnailGenerator>();
    return slot();
}

void ThumbnailGenerator::setShared(std::shared_ptr<ThumbnailGenerator> generator)
{
    slot() = std::move(generator);
}

bool ThumbnailGenerator::decodesInProcess(const QString &mimeType)
{
    static const QSet<QString> types = inProcessTypes();
    return types.contains(mimeType);
}

QCoro::Task<std::optional<QImage>> ThumbnailGenerator::generate(ThumbnailJob job, QThreadPool *pool, CancelToken token)
{
    if (token.isCancelled())
        co_return std::nullopt;
    QFuture<Plan> planned = ThreadPools::run(pool, [this, job, token] {
        Plan plan;
        if (token.isCancelled())
            return plan;
        if (decodesInProcess(job.mimeType)) {
            plan.image = readThumbnailImage(job.path, job.pixels);
            return plan;
        }
        std::lock_guard lock(m_mutex);
        if (!m_thumbnailers)
            m_thumbnailers = ThumbnailerRunner::installed();
        const QList<ThumbnailerRunner::Thumbnailer> installed = *m_thumbnailers;
        const QMimeType type = QMimeDatabase().mimeTypeForName(job.mimeType);
        plan.tool = ThumbnailerRunner::choose(installed, job.mimeType, type.isValid() ? type.allAncestors() : QStringList());
        plan.pdf = !plan.tool && (job.mimeType == kPdf || type.inherits(kPdf))
                   && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
        return plan;
    });
    QFuture<void> plannedDone(planned);
    co_await plannedDone;
    if (planned.resultCount() == 0 || token.isCancelled())
        co_return std::nullopt;
    const Plan plan = planned.result();
    if (!plan.image.isNull())
        co_return plan.image;
    if (plan.tool) {
        const QString exec = plan.tool->exec;
        const int pixels = job.pixels;
        const ThumbnailerRunner::CommandBuilder build = [exec, pixels](const QString &input, const QString &output) {
            return ThumbnailerRunner::substitute(exec, pixels, glibFileUri(input), input, output).value_or(QStringList());
        };
        QCoro::Task<std::optional<QImage>> running = ThumbnailerRunner::run(build, job.path, job.pixels, token);
        co_return co_await running;
    }
    if (plan.pdf) {
        const int pixels = job.pixels;
        const ThumbnailerRunner::CommandBuilder build = [pixels](const QString &input, const QString &output) {
            // pdftoppm adds ".png" to the name it is given.
            return QStringList{QStringLiteral("pdftoppm"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                               QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-scale-to"),
                               QString::number(pixels), QStringLiteral("-png"), input, output.chopped(4)};
        };
        QCoro::Task<std::optional<QImage>> running = ThumbnailerRunner::run(build, job.path, job.pixels, token);
        co_return co_await running;
    }
    co_return std::nullopt;
}

} // namespace wf::platform
