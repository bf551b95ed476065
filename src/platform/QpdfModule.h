#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// The qpdf calls of Combine PDFs, in a module of ours (libwrenfold-qpdf.so) loaded when PDFs
/// are first combined: linked, qpdf and what it brings (GnuTLS, its number and text libraries)
/// were loaded and bound before main() at every launch. qpdf's exceptions stay in the module;
/// a failure comes back as qpdf's text. Any thread; one input or output per thread at a time.
struct QpdfModule {
    struct Input;

    /// The functions, the module loaded on the first call (once); nothing when it cannot be
    /// loaded. Any thread.
    static const QpdfModule *get();

    /// The PDF at `path` read whole; nothing, with qpdf's words in `error`, when it is no
    /// readable PDF.
    Input *(*open)(const char *path, QString *error) = nullptr;
    void (*close)(Input *input) = nullptr;
    /// Writes the pages of `inputs`, in order, as one new PDF at `path`: the count of pages
    /// written, or -1 with qpdf's words in `error` when writing failed. Writes nothing when the
    /// inputs have no page.
    int (*combine)(Input *const *inputs, int count, const char *path, QString *error) = nullptr;
};

} // namespace wf::platform
