#pragma once

// Libraries made unloadable for the children this process starts, for the tests of what the
// app does without a library it loads when first used.

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace wf::test {

/// While it lives, a folder holding a file by each of `sonames` that is no library comes first
/// on the loader's path of the children started: the loader stops at that file, as where the
/// library is missing or broken. A child must not link those libraries, or it would not start.
class MissingLibraries
{
public:
    explicit MissingLibraries(const QStringList &sonames) : m_previous(qgetenv("LD_LIBRARY_PATH"))
    {
        for (const QString &soname : sonames)
            m_folder.file(soname, "not a library");
        const QByteArray first = QFile::encodeName(m_folder.path());
        qputenv("LD_LIBRARY_PATH", m_previous.isEmpty() ? first : first + ':' + m_previous);
    }
    ~MissingLibraries()
    {
        if (m_previous.isEmpty())
            qunsetenv("LD_LIBRARY_PATH");
        else
            qputenv("LD_LIBRARY_PATH", m_previous);
    }
    MissingLibraries(const MissingLibraries &) = delete;
    MissingLibraries &operator=(const MissingLibraries &) = delete;

private:
    TempTree m_folder;
    QByteArray m_previous;
};

} // namespace wf::test
