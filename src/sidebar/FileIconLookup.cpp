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

} // namespace

QFuture<IconImage> fileIcon(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return QtFuture::makeReadyFuture(std::move(*cached));
    const FileIconMaker make = maker() ? maker() : FileIconMaker(&FileIcons::makeIcon);
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [standardized, make] {
        FileIcons::MadeIcon made = make(standardized, false, std::nullopt);
        if (made.cacheable)
            FileIcons::storeIcon(made.icon, standardized);
        return made.icon;
    });
}

void setFileIconMakerForTesting(FileIconMaker make)
{
    maker() = std::move(make);
}

} // namespace wf
