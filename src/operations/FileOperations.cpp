#include "operations/FileOperations.h"

#include <QtGui/QDesktopServices>

namespace wf {

namespace {
std::function<void(const QUrl &)> &testOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}
} // namespace

void FileOperations::openInWorkspace(const QUrl &url)
{
    if (const auto &opener = testOpener()) {
        opener(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void FileOperations::setWorkspaceOpenerForTesting(std::function<void(const QUrl &)> opener)
{
    testOpener() = std::move(opener);
}

} // namespace wf
