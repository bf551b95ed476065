// The archive paths in a process where libarchive cannot be loaded (the test puts something
// that is no library first on the loader's path; a test program that links libarchive itself
// would not start so):
//
//   wf_archive_child ARCHIVE FOLDER ITEM
//
// lists ARCHIVE twice, extracts it into FOLDER and compresses ITEM beside itself, printing
// "read: TEXT", "read again: TEXT", "extract: TEXT" and "compress: TEXT" with the text the person
// is shown for each failure ("made" where one succeeds).

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveError.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveService.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

using namespace wf;

namespace {

void print(const char *what, const QString &text)
{
    std::printf("%s: %s\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

QString shown(const ArchiveReaderError &error)
{
    return ArchiveBrowser::failureFor(error).localizedDescription();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    const QUrl archive = platform::fileUrl(arguments[1]);
    for (const char *what : {"read", "read again"}) {
        const ArchiveReader::Result read = ArchiveReader::read(archive, std::nullopt);
        print(what, read ? QStringLiteral("made") : shown(read.error()));
    }
    const ArchiveReader::ExtractResult extracted =
        ArchiveReader::extract(archive, platform::fileUrl(arguments[2]), std::nullopt, std::nullopt, false);
    print("extract", extracted ? QStringLiteral("made") : shown(extracted.error()));
    const QUrl item = platform::fileUrl(arguments[3]);
    const std::expected<QUrl, ArchiveError> written =
        ArchiveService::writeArchive({item}, ArchiveService::Format::zip, platform::fileUrl(arguments[3] + QStringLiteral(".zip")));
    print("compress", written ? QStringLiteral("made") : written.error().localizedDescription());
    return 0;
}
