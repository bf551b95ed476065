#pragma once

#include "archives/ArchiveBrowser.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// Entries taken out of archives for the file operations: extracting them for a copy, saying
/// why that failed, and which extracted file came from which entry. GUI thread.
class ArchiveExtraction
{
public:
    using Result = std::expected<QList<QUrl>, ArchiveBrowser::Failure>;

    /// Extracts `entries` (entry URLs) as writable copies (ArchiveBrowser::copies()) and answers
    /// them, in the order given. The future finishes on any thread: continue it on a context.
    static QFuture<Result> materializeEntries(const QList<QUrl> &entries);
    using MaterializeScript = std::function<QFuture<Result>(const QList<QUrl> &)>;
    /// Answers materializeEntries() instead (tests); an empty function goes back to the real one.
    static void setMaterializeForTesting(MaterializeScript script);
    /// Whether a test's script answers materializeEntries() (and the browser's local copies).
    static bool hasMaterializeScript();

    /// Shows the warning "Couldn’t open “name”" with the failure's text; a cancellation shows
    /// nothing.
    static void presentOpenError(const ArchiveBrowser::Failure &error, const QString &name);

    /// Answers ArchiveBrowser::archiveEntryURL() instead (tests); an empty function goes back
    /// to none.
    static void setExtractionRecordForTesting(std::function<std::optional<QUrl>(const QUrl &)> record);
};

} // namespace wf
