#pragma once

#include "inspect/PreviewContent.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtGui/QImage>

#include <expected>
#include <functional>
#include <memory>

class QThreadPool;

namespace wf {

/// One PDF opened through poppler for its preview. A poppler document is not thread-safe, so
/// each document has one serial worker of its own, on which it is opened, measured and
/// rendered; a render whose token is cancelled before or while it runs is given up (poppler's
/// abort callback reads the token). The object is made and destroyed on one thread (the GUI
/// thread); its futures complete on the worker. Destroying it cancels what is pending and
/// waits for the render in progress to stop.
class PdfDocument
{
public:
    struct Info {
        int pageCount = 0;
        QList<QSizeF> pageSizes; ///< in points, one per page
    };

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    /// Opens the file (read with read() through a descriptor, never mapped) and measures its
    /// pages. Fails with gone, unreadable, or locked for a PDF with a password.
    QFuture<std::expected<Info, PreviewFailure>> open(const QString &path);
    /// Page `index` (from 0) rendered `widthPixels` wide. Fails with unreadable when poppler
    /// draws nothing (a damaged or truncated file) and with noPreview when cancelled.
    QFuture<std::expected<QImage, PreviewFailure>> render(int index, int widthPixels, platform::CancelToken token);

    /// Tests: called on the worker with the page index before each render starts.
    static void setBeforeRenderHookForTesting(std::function<void(int index)> hook);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_worker;
    platform::CancelToken m_lifetime;
};

} // namespace wf
