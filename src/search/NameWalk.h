#pragma once

#include "model/FileItem.h"
#include "search/CancelFlag.h"
#include "search/SearchQuery.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace wf {

/// A search of a folder's tree by name, standing in for the search routes that are not built
/// yet (SearchRun): every entry below the folder whose name holds every wanted word and none of
/// the unwanted ones, compared as the search field compares (letter case and accents ignored,
/// platform::foldedText()).
/// Never follows a link and never leaves the folder's device; dot-entries and everything in
/// dot-folders only when asked.
// TODO(stand-in): the file-name index and the desktop search answer instead, with ranking and
// the options' filters.
class NameWalk
{
public:
    /// What the walk has found so far.
    struct Found {
        QList<FileItem> items; ///< the first `limit` matches, in walk order
        int total = 0;         ///< every match so far
        bool isFinished = false;
    };
    using Progress = std::function<void(const Found &found)>;

    /// The words a name must hold and must not hold for the stand-in searches: the plain text
    /// and name terms of the query's top level are wanted, those under a top-level `not`
    /// unwanted; every other term is left out.
    struct Words {
        QStringList wanted;
        QStringList unwanted;
        static Words of(const SearchQuery &query);
    };

    QString root;        ///< canonical path of the folder searched
    QStringList wanted;  ///< words, as typed
    QStringList unwanted;
    bool showHidden = false;
    int limit = 500;

    /// Walks the tree on the calling thread, calling `progress` at most every 200 ms while
    /// matches come in, and once at the end with isFinished set (unless `cancel` was set, which
    /// stops the walk at the next entry and calls nothing more). Blocks on disk: call off the
    /// GUI thread. A root that cannot be read finishes with nothing found.
    void run(const CancelFlag &cancel, const Progress &progress) const;
};

} // namespace wf
