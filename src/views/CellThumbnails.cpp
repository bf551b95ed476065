#include "CellThumbnails.h"

namespace wf {

namespace {

CellThumbnailLoader &scripted()
{
    static CellThumbnailLoader loader;
    return loader;
}

} // namespace

CellThumbnailRequest loadCellThumbnail(const FileItem &item, double size, CellThumbnailDelivery deliver)
{
    if (const CellThumbnailLoader &loader = scripted())
        return loader(item, size, std::move(deliver));
    return {};
}

void setCellThumbnailLoaderForTesting(CellThumbnailLoader loader)
{
    scripted() = std::move(loader);
}

} // namespace wf
