#pragma once

#include <QtCore/QSizeF>
#include <QtCore/QVariant>
#include <QtGui/QImage>

class QIODevice;

namespace wf::platform {

/// The poppler calls of the PDF previews, in a module of ours (libwrenfold-poppler.so) loaded
/// when the first PDF is opened: linked, poppler-qt6 and the libraries it brings (poppler, NSS,
/// lcms, TIFF, OpenJPEG…) were loaded and bound before main() at every launch, a third of the
/// loader's symbol lookups. A document is used by one thread at a time (poppler's own rule).
struct PopplerModule {
    struct Document;

    /// The functions, the module loaded on the first call (once); nothing when it cannot be
    /// loaded. Any thread.
    static const PopplerModule *get();

    /// Poppler's complaints about damaged files go to `log` rather than to the terminal.
    void (*routeMessages)(void (*log)(const QString &message)) = nullptr;
    /// The document read from `device` (kept open while the document lives), antialiased; nothing
    /// when it is no readable PDF, with `locked` set when it is one that needs a password.
    Document *(*open)(QIODevice *device, bool *locked) = nullptr;
    void (*close)(Document *document) = nullptr;
    int (*pageCount)(const Document *document) = nullptr;
    /// The page's size in points; empty when the page cannot be read.
    QSizeF (*pageSize)(const Document *document, int index) = nullptr;
    /// The page drawn at `dpi`; a null image when it cannot be drawn or `shouldAbort` (called
    /// with `closure` while it draws) answered true.
    QImage (*render)(const Document *document, int index, double dpi, bool (*shouldAbort)(const QVariant &closure),
                     const QVariant &closure) = nullptr;
};

} // namespace wf::platform
