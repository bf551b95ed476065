#include "GroupKind.h"

#include "model/FileItem.h"
#include "platform/AnswerCache.h"
#include "platform/ContentTypes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeDatabase>

namespace wf {

namespace ContentTypes = platform::ContentTypes;

namespace {

struct GroupKindText {
    Q_DECLARE_TR_FUNCTIONS(GroupKind)
};

// The rules for anything that is not a directory and has a type, which depend on the type
// alone. Source code is also text, and a PDF inherits nothing textual but would pass as a
// document elsewhere, so both are decided before the document test.
GroupKind kindOfType(const QString &type)
{
    if (ContentTypes::isApplication(type))
        return GroupKind::app;
    if (ContentTypes::isImage(type))
        return GroupKind::image;
    if (ContentTypes::isMovie(type))
        return GroupKind::video;
    if (ContentTypes::isAudio(type))
        return GroupKind::audio;
    if (ContentTypes::isPDF(type))
        return GroupKind::pdf;
    if (ContentTypes::isArchive(type))
        return GroupKind::archive;
    if (ContentTypes::isSourceCode(type))
        return GroupKind::code;
    if (GroupKinds::isDocumentType(type))
        return GroupKind::document;
    return GroupKind::other;
}

} // namespace

QString title(GroupKind kind)
{
    switch (kind) {
    //: Title of the group of folders in a listing grouped by kind
    case GroupKind::folder: return GroupKindText::tr("Folders");
    //: Title of the group of images in a listing grouped by kind
    case GroupKind::image: return GroupKindText::tr("Images");
    //: Title of the group of documents (text, office files, e-books) in a listing grouped by kind
    case GroupKind::document: return GroupKindText::tr("Documents");
    //: Title of the group of PDF files in a listing grouped by kind
    case GroupKind::pdf: return GroupKindText::tr("PDF");
    //: Title of the group of video files in a listing grouped by kind
    case GroupKind::video: return GroupKindText::tr("Videos");
    //: Title of the group of audio files in a listing grouped by kind
    case GroupKind::audio: return GroupKindText::tr("Audio");
    //: Title of the group of archives (zip, tar, …) in a listing grouped by kind
    case GroupKind::archive: return GroupKindText::tr("Archives");
    //: Title of the group of source-code files in a listing grouped by kind
    case GroupKind::code: return GroupKindText::tr("Code");
    //: Title of the group of applications in a listing grouped by kind
    case GroupKind::app: return GroupKindText::tr("Applications");
    //: Title of the group of everything else in a listing grouped by kind
    case GroupKind::other: return GroupKindText::tr("Other");
    }
    Q_UNREACHABLE();
    return {};
}

GroupKind GroupKinds::of(const FileItem &item)
{
    // An application wins over the folder rule; on Linux no directory is one, but a record
    // from elsewhere may say so.
    if (item.utType && item.isDirectory && ContentTypes::isApplication(*item.utType))
        return GroupKind::app;
    if (item.isDirectory)
        return GroupKind::folder;
    if (!item.utType)
        return GroupKind::other;
    static platform::AnswerCache<GroupKind> cache;
    return cache.value(*item.utType, [&] { return kindOfType(*item.utType); });
}

bool GroupKinds::isDocumentType(const QString &type)
{
    if (ContentTypes::isText(type))
        return true;
    for (const QString &document : extraDocumentTypes()) {
        if (ContentTypes::conformsTo(type, document))
            return true;
    }
    return false;
}

const QStringList &GroupKinds::extraDocumentTypes()
{
    static const QStringList types = [] {
        QStringList known;
        const QMimeDatabase database;
        for (const char *name : {
                 "application/msword",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                 "application/vnd.oasis.opendocument.text",
                 "application/vnd.ms-excel",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                 "application/vnd.oasis.opendocument.spreadsheet",
                 "application/vnd.ms-powerpoint",
                 "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                 "application/vnd.oasis.opendocument.presentation",
                 "application/vnd.apple.pages",
                 "application/vnd.apple.numbers",
                 "application/vnd.apple.keynote",
                 "application/epub+zip",
             }) {
            const QMimeType mime = database.mimeTypeForName(QLatin1StringView(name));
            if (mime.isValid())
                known.append(mime.name());
        }
        return known;
    }();
    return types;
}

} // namespace wf
