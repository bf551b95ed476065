// libwrenfold-poppler.so: poppler-qt6 behind the plain functions of platform/PopplerModule.h.

#include "platform/PopplerModule.h"

#include <poppler/qt6/poppler-qt6.h>

#include <memory>

namespace wf::platform {

struct PopplerModule::Document {
    std::unique_ptr<Poppler::Document> poppler;
};

namespace {

void (*g_log)(const QString &) = nullptr;

void logMessage(const QString &message, const QVariant &)
{
    if (g_log)
        g_log(message);
}

void routeMessages(void (*log)(const QString &))
{
    g_log = log;
    Poppler::setDebugErrorFunction(&logMessage, QVariant());
}

PopplerModule::Document *openDocument(QIODevice *device, bool *locked)
{
    *locked = false;
    std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(device);
    if (!poppler)
        return nullptr;
    if (poppler->isLocked()) {
        *locked = true;
        return nullptr;
    }
    poppler->setRenderHint(Poppler::Document::Antialiasing);
    poppler->setRenderHint(Poppler::Document::TextAntialiasing);
    return new PopplerModule::Document{std::move(poppler)};
}

void closeDocument(PopplerModule::Document *document)
{
    delete document;
}

int pageCount(const PopplerModule::Document *document)
{
    return document->poppler->numPages();
}

QSizeF pageSize(const PopplerModule::Document *document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document->poppler->page(index);
    return page ? page->pageSizeF() : QSizeF();
}

QImage render(const PopplerModule::Document *document, int index, double dpi, bool (*shouldAbort)(const QVariant &),
              const QVariant &closure)
{
    const std::unique_ptr<Poppler::Page> page = document->poppler->page(index);
    if (!page)
        return QImage();
    return page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, shouldAbort, closure);
}

} // namespace

} // namespace wf::platform

extern "C" Q_DECL_EXPORT const wf::platform::PopplerModule *wf_poppler_module()
{
    using namespace wf::platform;
    static const PopplerModule functions{.routeMessages = &routeMessages, .open = &openDocument, .close = &closeDocument,
                                         .pageCount = &pageCount, .pageSize = &pageSize, .render = &render};
    return &functions;
}
