/*
 * Answers whether a MIME type belongs to a named kind by running a fixed chain of identifier
 * comparisons, each leading to one test. The callers first turn an extension into a type with
 * typeForExtension and then hand that type to conforms; no state is kept between the two calls.
 * Simple kinds go straight to the platform's type tests, while the office kinds are lists of
 * parent types joined by conformsToAny.
 */
#include "search/KindConformance.h"

#include "platform/ContentTypes.h"

#include <initializer_list>

namespace wf::KindConformance {

namespace {

using namespace platform::ContentTypes;

// The first parent that fits ends the search, so the order of the list affects only speed. An
// empty list holds nothing.
bool conformsToAny(const QString &type, std::initializer_list<const char *> parents)
{
    for (const char *parent : parents) {
        if (conformsTo(type, QLatin1StringView(parent)))
            return true;
    }
    return false;
}

bool isSpreadsheet(const QString &type)
{
    return conformsToAny(type, {"application/vnd.oasis.opendocument.spreadsheet",
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                "application/vnd.ms-excel"});
}

bool isPresentation(const QString &type)
{
    return conformsToAny(type, {"application/vnd.oasis.opendocument.presentation",
                                "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                                "application/vnd.ms-powerpoint"});
}

bool isCompositeContent(const QString &type)
{
    // A PDF is therefore both "com.adobe.pdf" and composite content.
    return isPDF(type)
        || conformsToAny(type, {"application/vnd.oasis.opendocument.text",
                                "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                "application/msword", "application/epub+zip"});
}

} // namespace

std::optional<QString> typeForExtension(QStringView extension)
{
    // This has to come before the general lookup, whose answer for these two would win otherwise.
    // The whole extension is compared, so "TS" is caught but "mts" goes on to the lookup.
    if (extension.compare(u"ts", Qt::CaseInsensitive) == 0 || extension.compare(u"cts", Qt::CaseInsensitive) == 0)
        return QStringLiteral("application/x-typescript");
    return typeForFilenameExtension(extension);
}

bool conforms(const QString &identifier, const QString &type)
{
    // Identifiers are compared exactly, case included.
    if (identifier == u"public.image")
        return isImage(type);
    if (identifier == u"public.audio")
        return isAudio(type);
    if (identifier == u"public.movie")
        return isMovie(type);
    if (identifier == u"com.adobe.pdf")
        return isPDF(type);
    if (identifier == u"public.text")
        return isText(type) || isSourceCode(type); // source code is text, whatever its MIME family
    if (identifier == u"public.source-code")
        return isSourceCode(type);
    if (identifier == u"public.archive")
        return isArchive(type);
    if (identifier == u"com.apple.application")
        return isApplication(type);
    if (identifier == u"public.spreadsheet")
        return isSpreadsheet(type);
    if (identifier == u"public.presentation")
        return isPresentation(type);
    if (identifier == u"public.composite-content")
        return isCompositeContent(type);
    if (identifier == u"public.content") {
        // The union of the kinds above except archives and applications. A kind added to the chain
        // is not content until it is named here too.
        return isImage(type) || isAudio(type) || isMovie(type) || isPDF(type) || isText(type) || isSourceCode(type)
            || isSpreadsheet(type) || isPresentation(type) || isCompositeContent(type);
    }
    return false;
}

} // namespace wf::KindConformance
