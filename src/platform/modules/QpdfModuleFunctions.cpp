// libwrenfold-qpdf.so: qpdf behind the plain functions of platform/QpdfModule.h.

#include "platform/QpdfModule.h"

// This code holds no qpdf PointerHolder; the library's newer smart pointers only.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace wf::platform {

struct QpdfModule::Input {
    QPDF pdf;
};

namespace {

QpdfModule::Input *openInput(const char *path, QString *error)
{
    auto input = std::make_unique<QpdfModule::Input>();
    input->pdf.setSuppressWarnings(true);
    try {
        input->pdf.processFile(path);
    } catch (const std::exception &failure) {
        *error = QString::fromLocal8Bit(failure.what());
        return nullptr;
    }
    return input.release();
}

void closeInput(QpdfModule::Input *input)
{
    delete input;
}

int combine(QpdfModule::Input *const *inputs, int count, const char *path, QString *error)
{
    try {
        QPDF combined;
        combined.emptyPDF();
        QPDFPageDocumentHelper pages(combined);
        int written = 0;
        for (int i = 0; i < count; ++i) {
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(inputs[i]->pdf).getAllPages()) {
                pages.addPage(page, false);
                ++written;
            }
        }
        if (written == 0)
            return 0;
        QPDFWriter writer(combined, path);
        writer.write();
        return written;
    } catch (const std::exception &failure) {
        *error = QString::fromLocal8Bit(failure.what());
        return -1;
    }
}

} // namespace

} // namespace wf::platform

extern "C" Q_DECL_EXPORT const wf::platform::QpdfModule *wf_qpdf_module()
{
    using namespace wf::platform;
    static const QpdfModule functions{.open = &openInput, .close = &closeInput, .combine = &combine};
    return &functions;
}
