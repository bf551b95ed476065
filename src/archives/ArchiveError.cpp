#include "archives/ArchiveError.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
struct ArchiveErrorText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveService)
};
} // namespace

QString ArchiveError::localizedDescription() const
{
    switch (kind) {
    case Case::failed:
    case Case::cancelled:
        return message;
    case Case::nothingToCompress:
        //: Error shown when compressing with no selection
        return ArchiveErrorText::tr("There’s nothing selected to compress.");
    case Case::mixedParents:
        //: Error shown when the selection spans multiple folders
        return ArchiveErrorText::tr("Select items from a single folder to compress them together.");
    case Case::remoteUnsupported:
        //: Error shown when trying to archive remote/server items
        return ArchiveErrorText::tr("Archiving works on local files only, not items on a server.");
    case Case::missingArchive:
        //: Error shown when extracting an archive that was removed
        return ArchiveErrorText::tr("The archive no longer exists.");
    }
    return message;
}

} // namespace wf
