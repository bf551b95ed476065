#include "platform/UrlOpener.h"

#include <QtGui/QDesktopServices>

namespace wf::platform::UrlOpener {

namespace {

std::function<bool(const QUrl &)> &testOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

bool isWebPage(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

bool open(const QUrl &url)
{
    if (!isWebPage(url))
        return false;
    if (const auto &opener = testOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setOpenerForTesting(std::function<bool(const QUrl &url)> opener)
{
    testOpener() = std::move(opener);
}

} // namespace wf::platform::UrlOpener
