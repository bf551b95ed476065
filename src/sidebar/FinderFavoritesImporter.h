#pragma once

namespace wf {

/// Imports the desktop's bookmarked folders into the sidebar's favourites once.
// TODO(stand-in): reading the desktop's bookmarks; until it exists, start() is only recorded.
class FinderFavoritesImporter
{
public:
    static FinderFavoritesImporter &shared();

    /// Starts the import when it has not run yet. GUI thread.
    void start();

private:
    FinderFavoritesImporter() = default;
};

} // namespace wf
