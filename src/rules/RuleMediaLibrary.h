#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace wf {

/// Where the rule actions "import to Photos" and "import to Music" hand files to. No Linux
/// desktop has such a library, so the shared one imports nothing, and Action::isAvailableHere()
/// keeps those rules from matching; their rules stay in the store untouched. Nothing here runs a
/// script. Replaceable, so that tests can check what the actions do with files imported. GUI
/// thread.
// No Linux desktop has a shared photo or music library that other programs import into.
class RuleMediaLibrary
{
public:
    virtual ~RuleMediaLibrary() = default;

    /// The library in use: one that imports nothing, or the one a test installed.
    static RuleMediaLibrary &shared();
    /// Installs a library (not owned); nullptr goes back to the one that imports nothing.
    static void setShared(RuleMediaLibrary *library);

    /// Adds one image or video to the photo library; whether it was added.
    virtual QCoro::Task<bool> importPhoto(FileItem item, bool isVideo);
    /// Adds one file to the music library; whether it was added.
    virtual QCoro::Task<bool> importMusic(QUrl url);
};

} // namespace wf
