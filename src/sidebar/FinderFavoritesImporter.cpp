#include "sidebar/FinderFavoritesImporter.h"

#include "platform/StandInCalls.h"

namespace wf {

FinderFavoritesImporter &FinderFavoritesImporter::shared()
{
    static FinderFavoritesImporter instance;
    return instance;
}

void FinderFavoritesImporter::start()
{
    platform::StandInCalls::record(QStringLiteral("FinderFavoritesImporter::start()"));
}

} // namespace wf
