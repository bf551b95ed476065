/*
 * Turns file names into MIME type names and sorts those types into broad kinds, from names alone
 * and without reading a file. A name goes through pathExtension() to typeForFilenameExtension(),
 * which asks a small override table before the MIME database's globs. The resulting type name can
 * then be passed to the is...() tests, most of which read one bit of a flag set that conformance()
 * works out, or to conformsTo() for a check against any parent type. Answers go through static
 * caches keyed by the text asked about.
 */
#include "ContentTypes.h"

#include "platform/AnswerCache.h"

#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>

namespace wf::platform::ContentTypes {

namespace {

// Canonical names (aliases are resolved before a lookup).
const QSet<QString> &sourceCodeTypes()
{
    static const QSet<QString> types{
        QStringLiteral("text/x-csrc"),        QStringLiteral("text/x-chdr"),
        QStringLiteral("text/x-c++src"),      QStringLiteral("text/x-c++hdr"),
        QStringLiteral("text/x-objcsrc"),     QStringLiteral("text/x-objc++src"),
        QStringLiteral("text/x-swift"),       QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),     QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-csh"),  QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-perl"), QStringLiteral("application/x-php"),
        QStringLiteral("text/x-java"),        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-typescript"), QStringLiteral("text/x-go"),
        QStringLiteral("text/rust"),          QStringLiteral("text/x-kotlin"),
        QStringLiteral("text/x-csharp"),      QStringLiteral("text/x-scala"),
        QStringLiteral("text/x-haskell"),     QStringLiteral("text/x-lua"),
        QStringLiteral("text/x-dart"),        QStringLiteral("text/x-vala"),
        QStringLiteral("text/x-pascal"),      QStringLiteral("text/x-fortran"),
        QStringLiteral("text/x-erlang"),      QStringLiteral("text/x-elixir"),
        QStringLiteral("text/x-groovy"),      QStringLiteral("text/x-ocaml"),
        QStringLiteral("text/tcl"),           QStringLiteral("text/x-matlab"),
        QStringLiteral("text/x-dsrc"),        QStringLiteral("text/x-asm"),
    };
    return types;
}

// Types for extensions that the type database on the machines the app runs on does not know,
// keyed by the extension in lower case. Only names that stand for nothing else belong here:
// ".ts" and ".mts" are also camera video, and without reading the content that stays the
// database's call.
const QHash<QString, QString> &extensionOverrides()
{
    static const QHash<QString, QString> overrides{
        {QStringLiteral("swift"), QStringLiteral("text/x-swift")},
    };
    return overrides;
}

// Matched by exact canonical name, not by inheritance, so a document format that is built on zip
// does not count as an archive.
const QSet<QString> &archiveTypes()
{
    static const QSet<QString> types{
        QStringLiteral("application/zip"),
        QStringLiteral("application/x-tar"),
        QStringLiteral("application/x-compressed-tar"),
        QStringLiteral("application/x-bzip-compressed-tar"),
        QStringLiteral("application/x-bzip2-compressed-tar"),
        QStringLiteral("application/x-xz-compressed-tar"),
        QStringLiteral("application/x-zstd-compressed-tar"),
        QStringLiteral("application/x-lzma-compressed-tar"),
        QStringLiteral("application/x-lz4-compressed-tar"),
        QStringLiteral("application/x-lzip-compressed-tar"),
        QStringLiteral("application/x-lrzip-compressed-tar"),
        QStringLiteral("application/x-tarz"),
        QStringLiteral("application/gzip"),
        QStringLiteral("application/x-bzip"),
        QStringLiteral("application/x-bzip2"),
        QStringLiteral("application/x-xz"),
        QStringLiteral("application/zstd"),
        QStringLiteral("application/x-lzma"),
        QStringLiteral("application/x-lz4"),
        QStringLiteral("application/x-lzip"),
        QStringLiteral("application/x-lzop"),
        QStringLiteral("application/x-compress"),
        QStringLiteral("application/x-7z-compressed"),
        QStringLiteral("application/vnd.rar"),
        QStringLiteral("application/x-cpio"),
        QStringLiteral("application/x-archive"),
        QStringLiteral("application/x-lzh-compressed"),
        QStringLiteral("application/vnd.ms-cab-compressed"),
    };
    return types;
}

// The extensions of two parts that the database has globs for ("tar.gz"), in lower case.
const QSet<QString> &compoundExtensions()
{
    // Built once, on the first call, because it walks the globs of the whole database; later calls
    // only look up the finished set.
    static const QSet<QString> extensions = [] {
        QSet<QString> found;
        for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
            for (const QString &glob : type.globPatterns()) {
                if (!glob.startsWith(QLatin1StringView("*.")))
                    continue;
                const QStringView extension = QStringView(glob).mid(2);
                // "*.tar.gz" leaves "tar.gz", with one dot, and is kept; "*.gz" leaves "gz" and is
                // not. Patterns with further wildcards are dropped because the set is searched for
                // literal text.
                if (extension.count(QLatin1Char('.')) == 1 && !extension.contains(QLatin1Char('*'))
                    && !extension.contains(QLatin1Char('?')) && !extension.contains(QLatin1Char('[')))
                    found.insert(extension.toString().toLower());
            }
        }
        return found;
    }();
    return extensions;
}

// Separate bits, since one type can be of several kinds: "text/x-csrc" is plain text, source code
// and text, so 4 + 8 + 64 = 76.
enum Conformance : quint8 {
    pdfType = 1 << 0,
    folderType = 1 << 1,
    plainTextType = 1 << 2,
    sourceCodeType = 1 << 3,
    archiveType = 1 << 4,
    applicationType = 1 << 5,
    textType = 1 << 6,
};

// What a person starts as a program: a desktop entry or an AppImage (shared-mime-info has two
// AppImage types, and a name ending in ".AppImage" gets the older one).
bool namesApplication(const QMimeType &mime)
{
    for (const char *type : {"application/x-desktop", "application/vnd.appimage", "application/x-iso9660-appimage"}) {
        if (mime.inherits(QLatin1StringView(type)))
            return true;
    }
    return false;
}

// Works out all the kinds of a type together, so that the tests below share one cached answer per
// type name.
quint8 conformance(const QString &type)
{
    static platform::AnswerCache<quint8> cache;
    return cache.value(type, [&] {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
        // An alias becomes its canonical name, which the sets above hold. A name the database does
        // not know is kept as given and can still match by spelling.
        const QString name = mime.isValid() ? mime.name() : type;
        quint8 flags = 0;
        if (name == QLatin1StringView("application/pdf"))
            flags |= pdfType;
        if (name == folder)
            flags |= folderType;
        // Inheritance can be followed only for a known type; an unknown one must be exactly
        // "text/plain".
        if (mime.isValid() ? mime.inherits(QStringLiteral("text/plain")) : name == QLatin1StringView("text/plain"))
            flags |= plainTextType;
        if (sourceCodeTypes().contains(name))
            flags |= sourceCodeType;
        if (archiveTypes().contains(name))
            flags |= archiveType;
        if (mime.isValid() && namesApplication(mime))
            flags |= applicationType;
        // Must come after the plain text bit is set: it takes in types outside "text/" that
        // inherit plain text, as well as unknown names that start with "text/".
        if (name.startsWith(QLatin1StringView("text/")) || (flags & plainTextType))
            flags |= textType;
        return flags;
    });
}

} // namespace

QStringView pathExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "README" has no dot (-1), ".bashrc" has it at 0 and "name." has it last, so none of them has
    // an extension. "a.tar.gz" gives "gz". The result is a view into the name and is valid only as
    // long as that text.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QStringView deletingPathExtension(QStringView name)
{
    const QStringView extension = pathExtension(name);
    if (extension.isEmpty())
        return name;
    // The extra 1 is the dot: "a.tar.gz" has 8 characters, 8 - 2 - 1 = 5, which leaves "a.tar".
    // Names without an extension, such as ".bashrc", come back whole.
    return name.first(name.size() - extension.size() - 1);
}

std::optional<QString> typeForFilenameExtension(QStringView extension)
{
    if (extension.isEmpty())
        return std::nullopt;
    // The exact extension is the key: a few globs are case-sensitive ("*.C" is C++).
    static platform::AnswerCache<std::optional<QString>> cache;
    const QString key = extension.toString();
    return cache.value(key, [&]() -> std::optional<QString> {
        // The override ignores case, while the glob lookup below gets the extension as written.
        if (const auto overridden = extensionOverrides().constFind(key.toLower()); overridden != extensionOverrides().cend())
            return *overridden;
        // Only glob patterns decide here; mimeTypeForFile() would fall back to
        // application/octet-stream, which the app treats as "no type".
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + key);
        if (types.isEmpty())
            return std::nullopt;
        return types.first().name();
    });
}

std::optional<QString> typeForFileName(QStringView name)
{
    const QStringView extension = pathExtension(name);
    if (extension.isEmpty())
        return std::nullopt;
    // For "a.tar.gz" the inner extension is "tar" and the compound is the last 3 + 1 + 2 = 6
    // characters, "tar.gz". "report.v2.pdf" gives "v2.pdf", which no glob names, so "pdf" decides.
    // In ".tar.gz" the leading dot leaves no inner extension, and "gz" decides.
    if (const QStringView inner = pathExtension(deletingPathExtension(name)); !inner.isEmpty()) {
        const QStringView compound = name.last(inner.size() + 1 + extension.size());
        if (compoundExtensions().contains(compound.toString().toLower()))
            return typeForFilenameExtension(compound);
    }
    return typeForFilenameExtension(extension);
}

// These three go by the prefix alone, without the database, so an unknown "image/..." name still
// counts as an image and an alias is judged as it is spelled.
bool isImage(const QString &type) { return type.startsWith(QLatin1StringView("image/")); }
bool isMovie(const QString &type) { return type.startsWith(QLatin1StringView("video/")); }
bool isAudio(const QString &type) { return type.startsWith(QLatin1StringView("audio/")); }
bool isPDF(const QString &type) { return conformance(type) & pdfType; }
bool isFolder(const QString &type) { return conformance(type) & folderType; }
bool isPlainText(const QString &type) { return conformance(type) & plainTextType; }
bool isSourceCode(const QString &type) { return conformance(type) & sourceCodeType; }
bool isArchive(const QString &type) { return conformance(type) & archiveType; }
bool isApplication(const QString &type) { return conformance(type) & applicationType; }
bool isText(const QString &type) { return conformance(type) & textType; }

bool conformsTo(const QString &type, const QString &parent)
{
    // Equal names conform even when the database knows neither of them; past this point both must
    // be known.
    if (type == parent)
        return true;
    static platform::AnswerCache<bool> cache;
    // A NUL cannot occur in a MIME name, so the joined key is unambiguous.
    return cache.value(type + QChar(u'\0') + parent, [&] {
        const QMimeDatabase database;
        const QMimeType mime = database.mimeTypeForName(type);
        const QMimeType wanted = database.mimeTypeForName(parent);
        // The parent's canonical name is used, so a parent given by an alias works too.
        return mime.isValid() && wanted.isValid() && mime.inherits(wanted.name());
    });
}

} // namespace wf::platform::ContentTypes
