#include "sidebar/FileIconLookup.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"

namespace wf {

namespace {

FileIconMaker &maker()
{
    static FileIconMaker installed;
    return installed;
}

IconImage madeIcon(const QUrl &standardized, const FileIconMaker &make)
{
    FileIcons::MadeIcon made = make(standardized, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, standardized);
    return made.icon;
}

FileIconMaker currentMaker()
{
    return maker() ? maker() : FileIconMaker(&FileIcons::makeIcon);
}

} // namespace

QFuture<IconImage> fileIcon(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return QtFuture::makeReadyFuture(std::move(*cached));
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [standardized, make = currentMaker()] { return madeIcon(standardized, make); });
}

IconImage fileIconNow(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return std::move(*cached);
    return madeIcon(standardized, currentMaker());
}

void setFileIconMakerForTesting(FileIconMaker make)
{
    maker() = std::move(make);
}

} // namespace wf
