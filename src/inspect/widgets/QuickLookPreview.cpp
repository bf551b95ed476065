#include "inspect/widgets/QuickLookPreview.h"

#include "archives/ArchiveBrowser.h"
#include "inspect/PdfDocument.h"
#include "inspect/PreviewReader.h"
#include "inspect/widgets/FreezingPreviewContainer.h"
#include "inspect/widgets/PdfPreviewPage.h"
#include "inspect/widgets/PreviewFallbackCard.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/FileItemReader.h"
#include "model/locations/LocationPredicates.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QMovie>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>

#include <sys/stat.h>

namespace wf {

namespace {

/// A picture fitted whole and centred, never enlarged past 1:1; an animation plays.
class ImagePage final : public QWidget
{
public:
    explicit ImagePage(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("previewImage"));
    }
    void setImage(const QImage &image) { m_image = image, update(); }
    QImage image() const { return m_movie ? m_movie->currentImage() : m_image; }
    void setAnimation(const QByteArray &bytes)
    {
        m_bytes = bytes;
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_movie = std::make_unique<QMovie>(&m_buffer);
        m_movie->setCacheMode(QMovie::CacheNone);
        QObject::connect(m_movie.get(), &QMovie::frameChanged, this, [this] { update(); });
        m_movie->start();
    }
    bool isAnimated() const { return m_movie != nullptr; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage shown = image();
        if (shown.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double ratio = devicePixelRatioF();
        const QSizeF natural = QSizeF(shown.size()) / ratio;
        QSizeF fitted = natural;
        if (fitted.width() > width() || fitted.height() > height())
            fitted = natural.scaled(size(), Qt::KeepAspectRatio);
        const QRectF box((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(box, shown);
    }

private:
    QImage m_image;
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QMovie> m_movie;
};

/// What tells that a shown file changed: its inode, size and modification time; empty when
/// nothing is at the path.
QByteArray fileStamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':'
        + QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

/// The head of a text file, read-only and monospaced, with the note of what was left out.
class TextPage final : public QWidget
{
public:
    TextPage(const PreviewReader::TextHead &head, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("previewText"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_view = new QPlainTextEdit(this);
        m_view->setObjectName(QStringLiteral("previewTextView"));
        //: The preview of a text file's first lines, as a screen reader names it
        m_view->setAccessibleName(QCoreApplication::translate("QuickLookPreview", "Text preview"));
        // The text is the one focused object while it has the keyboard, not its viewport too.
        installControlAccessibility();
        m_view->setReadOnly(true);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_view->setPlainText(head.text);
        column->addWidget(m_view, 1);
        if (head.truncated()) {
            auto *note = new QLabel(PreviewContent::truncatedTextNote(head.shownBytes, head.fileSize), this);
            note->setObjectName(QStringLiteral("previewTextNote"));
            note->setFont(controlFont(10.5));
            note->setAlignment(Qt::AlignCenter);
            note->setContentsMargins(8, 6, 8, 6);
            column->addWidget(note);
        }
    }

private:
    QPlainTextEdit *m_view;
};

} // namespace

struct QuickLookPreview::Probe {
    std::optional<FileItem> item;
    std::expected<QString, PreviewFailure> type = std::unexpected(PreviewFailure::noPreview);
    std::optional<int> folderCount;
};

QuickLookPreview::QuickLookPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quickLookPreview"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    m_container = new FreezingPreviewContainer(this);
    fill->addWidget(m_container);
    m_pages = new QStackedWidget;
    m_container->setContent(m_pages);
    m_card = new PreviewFallbackCard(m_pages);
    m_pages->addWidget(m_card);
    m_watcher = new QFileSystemWatcher(this);
    m_reload = new QTimer(this);
    m_reload->setSingleShot(true);
    // A file being written sends a change per write: one render once the burst pauses.
    m_reload->setInterval(250);
    connect(m_reload, &QTimer::timeout, this, &QuickLookPreview::reloadIfChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_reload, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reload, qOverload<>(&QTimer::start));
}

QuickLookPreview::~QuickLookPreview()
{
    m_token.cancel();
}

QWidget *QuickLookPreview::currentPage() const
{
    return m_pages->currentWidget();
}

void QuickLookPreview::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    start();
}

void QuickLookPreview::showPage(QWidget *page)
{
    if (m_content && m_content != page) {
        m_pages->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (page != m_card) {
        m_content = page;
        if (m_pages->indexOf(page) < 0)
            m_pages->addWidget(page);
    }
    m_pages->setCurrentWidget(page);
}

void QuickLookPreview::start()
{
    m_token.cancel();
    m_pendingPdf.reset();
    m_token = platform::CancelToken();
    m_settled = false;
    m_decoding = false;
    m_decoded = {};
    m_declared = {};
    m_type.clear();
    ++m_renderStarts;
    m_card->setUrl(m_url);
    showPage(m_card);
    const std::optional<QString> path = platform::localPath(m_url);
    watch(path.value_or(QString()));
    if (!path) {
        // An archive entry nothing here draws is shown from the archive's index, unextracted.
        if (const std::optional<FileItem> entry = ArchiveBrowser::shared().knownItem(m_url))
            m_card->setItem(*entry);
        fail(PreviewFailure::noPreview);
        return;
    }
    const platform::CancelToken token = m_token;
    const QUrl url = m_url;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url, path = *path, token] {
        Probe probe;
        if (token.isCancelled())
            return probe;
        probe.type = PreviewReader::sniffType(path);
        probe.item = FileItemReader::fromUrl(url);
        if (probe.item && probe.item->isDirectory)
            probe.folderCount = PreviewReader::visibleChildCount(path);
        return probe;
    }), this, [this, token](const Probe &probe) {
        if (!token.isCancelled())
            probed(probe);
    });
}

void QuickLookPreview::probed(const Probe &probe)
{
    if (probe.item)
        m_card->setItem(*probe.item);
    if (probe.folderCount)
        m_card->setFolderCount(*probe.folderCount);
    if (!probe.type) {
        fail(probe.type.error());
        return;
    }
    m_type = *probe.type;
    const bool isDirectory = probe.item ? probe.item->isDirectory : false;
    const QString path = platform::localPath(m_url).value_or(QString());
    const platform::CancelToken token = m_token;
    switch (PreviewContent::rendererFor(m_type, isPlayableMedia(m_url), isDirectory)) {
    case PreviewRenderer::fallback:
        fail(PreviewFailure::noPreview);
        return;
    case PreviewRenderer::image:
        decodeImage(m_type);
        return;
    case PreviewRenderer::text:
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] { return PreviewReader::readTextHead(path); }),
            this, [this, token](const std::expected<PreviewReader::TextHead, PreviewFailure> &head) {
                if (token.isCancelled())
                    return;
                if (!head) {
                    fail(head.error());
                    return;
                }
                showPage(new TextPage(*head, m_pages));
                settle();
            });
        return;
    case PreviewRenderer::pdf: {
        // The document stays ours until its page takes it: its worker must never be the one
        // that destroys it, as it would be if a dropped continuation held the last reference.
        m_pendingPdf = std::make_unique<PdfDocument>();
        platform::whenFinished(m_pendingPdf->open(path), this, [this, token](const std::expected<PdfDocument::Info, PreviewFailure> &info) {
            if (token.isCancelled() || !m_pendingPdf)
                return;
            if (!info) {
                m_pendingPdf.reset();
                fail(info.error());
                return;
            }
            auto *page = new PdfPreviewPage(m_pages);
            showPage(page);
            page->resize(m_pages->size());
            page->setDocument(std::move(m_pendingPdf), *info);
            settle();
        });
        return;
    }
    case PreviewRenderer::media: {
        auto *player = new VideoPreview(m_pages);
        showPage(player);
        player->setUrl(m_url);
        connect(player, &VideoPreview::errorOccurred, this, [this, player] {
            if (m_content == player && player->showsFailure()) {
                // The card of the view itself says why; keep ours in step for callers.
                m_card->setReason(PreviewContent::reasonText(PreviewFailure::unplayable));
            }
        });
        settle();
        return;
    }
    }
}

void QuickLookPreview::watch(const QString &path)
{
    m_reload->stop();
    if (const QStringList watched = m_watcher->files() + m_watcher->directories(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    m_stamp.clear();
    if (path.isEmpty())
        return;
    m_stamp = fileStamp(path);
    // The folder too: a file replaced by a rename, or removed and made again, is another inode
    // that the file's own watch never sees.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(path).isFile())
        m_watcher->addPath(path);
    if (folder != path)
        m_watcher->addPath(folder);
}

void QuickLookPreview::reloadIfChanged()
{
    const std::optional<QString> path = platform::localPath(m_url);
    if (!path)
        return;
    const QByteArray stamp = fileStamp(*path);
    if (stamp == m_stamp)
        return;
    // The player keeps its position: a clip being written is not restarted under the person.
    if (qobject_cast<VideoPreview *>(m_content) && !stamp.isEmpty())
        return;
    start();
}

QSize QuickLookPreview::viewSize() const
{
    const QSize shown = m_pages->size();
    return shown.isEmpty() ? QSize(400, 400) : shown;
}

void QuickLookPreview::decodeImage(const QString &type)
{
    const QString path = platform::localPath(m_url).value_or(QString());
    const platform::CancelToken token = m_token;
    const QSize view = viewSize();
    const double ratio = devicePixelRatioF();
    m_decoding = true;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                               [path, type, view, ratio] { return PreviewReader::decodeImage(path, type, view, ratio); }),
        this, [this, token](const std::expected<PreviewReader::DecodedImage, PreviewReader::ImageFailure> &decoded) {
            if (token.isCancelled())
                return;
            m_decoding = false;
            if (!decoded) {
                fail(decoded.error().reason, decoded.error().declared);
                return;
            }
            auto *page = dynamic_cast<ImagePage *>(m_content);
            if (!page) {
                page = new ImagePage(m_pages);
                showPage(page);
            }
            page->setImage(decoded->image);
            if (!decoded->animation.isEmpty() && !page->isAnimated())
                page->setAnimation(decoded->animation);
            m_decoded = decoded->image.size();
            m_declared = decoded->declared;
            settle();
        });
}

void QuickLookPreview::fail(PreviewFailure failure, QSize declared)
{
    const PreviewFailure shown = failure == PreviewFailure::notText ? PreviewFailure::noPreview : failure;
    m_card->setReason(PreviewContent::reasonText(shown, declared));
    showPage(m_card);
    settle();
}

void QuickLookPreview::settle()
{
    m_settled = true;
    Q_EMIT settled();
}

void QuickLookPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A picture decoded small is decoded again, larger, once the view outgrows it.
    if (m_decoding || !m_settled || !dynamic_cast<ImagePage *>(m_content))
        return;
    const QSize wanted = PreviewContent::fittedDecodeSize(m_declared, viewSize(), devicePixelRatioF());
    if (PreviewContent::needsLargerDecode(m_decoded, wanted, m_declared) && !m_container->isFrozen())
        decodeImage(m_type);
}

} // namespace wf
