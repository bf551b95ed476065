#pragma once

#include <QtCore/QString>

namespace wf {

/// Why the archive service made or unpacked nothing, with the text a person reads.
struct ArchiveError {
    enum class Case {
        failed,            ///< the library's, the file system's or a size guard's text, in `message`
        nothingToCompress, ///< no items were given
        mixedParents,      ///< the items lie in more than one folder
        remoteUnsupported, ///< an item is not a local file
        missingArchive,    ///< the archive to extract is gone
        cancelled,         ///< the person cancelled; never shown
    };
    Case kind = Case::failed;
    QString message;

    static ArchiveError failed(QString message) { return {Case::failed, std::move(message)}; }

    QString localizedDescription() const;

    friend bool operator==(const ArchiveError &, const ArchiveError &) = default;
};

} // namespace wf
