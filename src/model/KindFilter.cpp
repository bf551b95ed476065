#include "KindFilter.h"

#include "model/FileItem.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
struct KindFilterText {
    Q_DECLARE_TR_FUNCTIONS(KindFilter)
};
} // namespace

QString title(KindFilter filter)
{
    switch (filter) {
    case KindFilter::all: return KindFilterText::tr("All");
    case KindFilter::folders: return KindFilterText::tr("Folders");
    case KindFilter::images: return KindFilterText::tr("Images");
    case KindFilter::documents: return KindFilterText::tr("Documents");
    case KindFilter::code: return KindFilterText::tr("Code");
    case KindFilter::videos: return KindFilterText::tr("Videos");
    case KindFilter::audio: return KindFilterText::tr("Audio");
    case KindFilter::archives: return KindFilterText::tr("Archives");
    }
    Q_UNREACHABLE();
    return {};
}

bool keeps(KindFilter filter, const FileItem &item)
{
    if (filter == KindFilter::all)
        return true;
    if (item.isDirectory)
        return filter == KindFilter::folders;
    switch (item.kind()) {
    case FileItem::Kind::image: return filter == KindFilter::images;
    case FileItem::Kind::pdf:
    case FileItem::Kind::text: return filter == KindFilter::documents;
    case FileItem::Kind::code: return filter == KindFilter::code;
    case FileItem::Kind::video: return filter == KindFilter::videos;
    case FileItem::Kind::audio: return filter == KindFilter::audio;
    case FileItem::Kind::archive: return filter == KindFilter::archives;
    case FileItem::Kind::folder:
    case FileItem::Kind::other: return false;
    }
    Q_UNREACHABLE();
    return false;
}

} // namespace wf
