#include "KindFilter.h"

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

} // namespace wf
