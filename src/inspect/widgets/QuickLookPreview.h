#pragma once

#include "inspect/PreviewContent.h"
#include "platform/CancelToken.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>

class QFileSystemWatcher;
class QStackedWidget;
class QTimer;

namespace wf {

class FreezingPreviewContainer;
class PdfDocument;
class PdfPreviewPage;
class PreviewFallbackCard;
class VideoPreview;

/// The preview of one local file, rendered by Wrenfold itself: a picture, a PDF's pages, the
/// head of a text file, the media player, or the card with the item's icon and facts. The card
/// shows at once and the content replaces it when it arrives; failures put their reason on the
/// card. Type sniffing, reading and decoding run on the pools; a superseded render writes
/// nothing. The content sits in a FreezingPreviewContainer, so resizing the window does not
/// re-render it at every size. GUI thread.
class QuickLookPreview : public QWidget
{
    Q_OBJECT
public:
    explicit QuickLookPreview(QWidget *parent = nullptr);
    ~QuickLookPreview() override;

    /// Shows `url`. The URL already shown: nothing happens (no reload; a playing video keeps
    /// its position). Another: the old renderer and its work go, and the new one starts.
    /// A local file is watched while shown: when it is written, replaced or removed, it is
    /// shown again (a removed one as its card with the reason), a playing video excepted.
    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }

    /// The page on show: "previewFallbackCard", "previewImage", "previewPdf", "previewText" or
    /// "videoPreview" by object name.
    QWidget *currentPage() const;
    PreviewFallbackCard *card() const { return m_card; }
    FreezingPreviewContainer *container() const { return m_container; }
    /// Renders started so far (tests: the same URL twice starts one).
    int renderStarts() const { return m_renderStarts; }
    /// Whether the content (or the card's reason) has arrived for the URL shown.
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    /// The content or the card's final state is on show for url().
    void settled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Probe;
    void start();
    void probed(const Probe &probe);
    void decodeImage(const QString &type);
    void showPage(QWidget *page);
    void fail(PreviewFailure failure, QSize declared = {});
    void settle();
    QSize viewSize() const;
    void watch(const QString &path);
    void reloadIfChanged();

    QUrl m_url;
    QString m_type;
    platform::CancelToken m_token;
    int m_renderStarts = 0;
    bool m_settled = false;
    bool m_decoding = false;
    QSize m_decoded;
    QSize m_declared;
    FreezingPreviewContainer *m_container;
    QStackedWidget *m_pages;
    PreviewFallbackCard *m_card;
    QWidget *m_content = nullptr; ///< the page replacing the card, owned by m_pages
    std::unique_ptr<PdfDocument> m_pendingPdf; ///< a PDF being opened, until its page takes it
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reload = nullptr; ///< gathers a burst of writes into one reload
    QByteArray m_stamp;         ///< the shown file's identity, size and time at its last render
};

} // namespace wf
