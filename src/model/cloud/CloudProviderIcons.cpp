// The looks of cloud-storage providers: the provider application's icon for its domain
// folders, the document types it opens, and a small monochrome glyph for the sidebar.

#include "model/cloud/CloudProvidersService.h"

#include "model/icons/FileIcons.h"
#include "platform/ContentTypes.h"
#include "platform/IconThemeLookup.h"
#include "platform/ImageFile.h"
#include "platform/KeyFile.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtGui/QPainter>

#include <algorithm>
#include <mutex>

namespace wf {

namespace {

// The desktop entries of each provider's Linux application, tried in this order. Providers
// without a Linux application have no row.
const QHash<QString, QStringList> &providerDesktopIds()
{
    static const QHash<QString, QStringList> ids = {
        {QStringLiteral("Dropbox"), {QStringLiteral("dropbox.desktop"), QStringLiteral("com.dropbox.Client.desktop")}},
        {QStringLiteral("SynologyDrive"), {QStringLiteral("synology-drive.desktop")}},
    };
    return ids;
}

std::optional<platform::DesktopApplication> installedApplication(const QString &providerKey)
{
    for (const QString &id : providerDesktopIds().value(providerKey)) {
        if (std::optional<platform::DesktopApplication> app = platform::MimeApplications::shared().application(id))
            return app;
    }
    return std::nullopt;
}

// Both caches keep every answer, none included, for the life of the process: an application
// installed or removed later is noticed at the next start. One lock guards both, held only for
// one lookup or one store, never while a file is read; two threads may compute the same entry
// at once, and both store the same answer.
struct IconCaches {
    std::mutex lock;
    QHash<QString, std::optional<IconImage>> appIcons;                                      ///< by provider key
    QHash<QString, std::optional<CloudProvidersService::DocumentHandler>> documentHandlers; ///< "key.ext"
    QHash<QString, std::optional<QImage>> providerGlyphs;                                   ///< by domain folder
};

IconCaches &iconCaches()
{
    static IconCaches caches;
    return caches;
}

template<typename Value>
std::optional<Value> cached(const QHash<QString, Value> &cache, const QString &key)
{
    std::lock_guard guard(iconCaches().lock);
    const auto found = cache.constFind(key);
    return found == cache.cend() ? std::nullopt : std::optional<Value>(*found);
}

template<typename Value>
Value stored(QHash<QString, Value> &cache, const QString &key, Value value)
{
    std::lock_guard guard(iconCaches().lock);
    cache.insert(key, value);
    return value;
}

// Whether an application lists one of the types that files with this extension have.
bool opensExtension(const platform::DesktopApplication &app, const QString &extension)
{
    const QMimeDatabase db;
    QStringList listed;
    for (const QString &type : app.mimeTypes) {
        const QMimeType mime = db.mimeTypeForName(type);
        listed.append(mime.isValid() ? mime.name() : type);
    }
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("file.") + extension);
    return std::any_of(types.begin(), types.end(), [&](const QMimeType &type) { return listed.contains(type.name()); });
}

// A glyph needs some ink but not a filled square: below or above these shares of inked pixels
// the icon makes no usable template.
constexpr double kMinInkRatio = 0.05;
constexpr double kMaxInkRatio = 0.85;
// The side, in device-independent pixels, at which the sidebar shows a glyph, and the pixels it
// is computed at.
constexpr int kGlyphPoints = 16;
constexpr int kGlyphPixels = 64;

} // namespace

std::optional<QString> CloudProvidersService::appPath(const QString &domainFolder)
{
    if (std::optional<platform::DesktopApplication> app = installedApplication(providerKey(domainFolder)))
        return app->filePath;
    return std::nullopt;
}

std::optional<IconImage> CloudProvidersService::appIcon(const QUrl &domainRoot)
{
    if (!isDomainRoot(domainRoot))
        return std::nullopt;
    const QString key = providerKey(platform::lastPathComponent(platform::localPathOrEmpty(domainRoot)));
    IconCaches &caches = iconCaches();
    if (std::optional<std::optional<IconImage>> known = cached(caches.appIcons, key))
        return *known;
    std::optional<IconImage> icon;
    if (const std::optional<platform::DesktopApplication> app = installedApplication(key))
        icon = FileIcons::applicationIcon(app->icon);
    return stored(caches.appIcons, key, icon);
}

std::optional<CloudProvidersService::DocumentHandler> CloudProvidersService::documentHandler(const QUrl &url)
{
    const std::optional<QUrl> root = domainRoot(url);
    if (!root)
        return std::nullopt;
    const QString extension = platform::ContentTypes::pathExtension(platform::lastPathComponent(platform::localPathOrEmpty(url))).toString().toLower();
    if (extension.isEmpty())
        return std::nullopt;
    const QString providerKeyOfRoot = providerKey(platform::lastPathComponent(platform::localPathOrEmpty(*root)));
    const QString key = providerKeyOfRoot + QLatin1Char('.') + extension;
    IconCaches &caches = iconCaches();
    if (std::optional<std::optional<DocumentHandler>> known = cached(caches.documentHandlers, key))
        return *known;
    std::optional<DocumentHandler> handler;
    // Desktop entries declare no icon per document type: the handler has none, and the
    // document keeps the icon of its type while still opening with the provider's application.
    if (const std::optional<platform::DesktopApplication> app = installedApplication(providerKeyOfRoot);
        app && opensExtension(*app, extension))
        handler = DocumentHandler{std::nullopt, platform::fileUrl(app->filePath)};
    return stored(caches.documentHandlers, key, handler);
}

void CloudProvidersService::resetIconCachesForTesting()
{
    IconCaches &caches = iconCaches();
    std::lock_guard guard(caches.lock);
    caches.appIcons.clear();
    caches.documentHandlers.clear();
    caches.providerGlyphs.clear();
}

std::optional<QImage> CloudProvidersService::providerGlyph(const QUrl &url)
{
    if (!isDomainRoot(url))
        return std::nullopt;
    const QString folder = platform::lastPathComponent(platform::localPathOrEmpty(url));
    IconCaches &caches = iconCaches();
    if (std::optional<std::optional<QImage>> known = cached(caches.providerGlyphs, folder))
        return *known;
    std::optional<QImage> glyph;
    if (const std::optional<IconImage> icon = appIcon(url); icon && !icon->isNull()) {
        const QImage image = icon->isFile()
                                 ? platform::IconThemeLookup::render(icon->file, kGlyphPixels)
                                 : icon->image.scaled(kGlyphPixels, kGlyphPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        glyph = templateGlyph(image, kGlyphPixels);
    }
    return stored(caches.providerGlyphs, folder, glyph);
}

std::optional<QImage> CloudProvidersService::sidebarIcon(const QUrl &domainRoot)
{
    if (!isDomainRoot(domainRoot))
        return std::nullopt;
    const QString name = platform::lastPathComponent(platform::localPathOrEmpty(domainRoot));
    if (std::optional<QImage> image = fileProviderSidebarIcon(name))
        return image;
    const std::optional<QString> path = appPath(name);
    if (!path)
        return std::nullopt;
    const std::optional<QImage> file = sidebarIconFile(*path);
    return file ? templateGlyph(*file, kGlyphPixels) : std::nullopt;
}

std::optional<QImage> CloudProvidersService::fileProviderSidebarIcon(const QString &)
{
    // Linux providers ship no extension that names a sidebar image of its own.
    return std::nullopt;
}

std::optional<QImage> CloudProvidersService::sidebarIconFile(const QString &appPath)
{
    QFile file(appPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A desktop entry is a few kilobytes; a larger file is not one.
    const platform::KeyFile entry = platform::KeyFile::parse(file.read(256 * 1024));
    const QString icon = entry.value(QStringLiteral("Desktop Entry"), QStringLiteral("Icon")).value_or(QString());
    if (icon.startsWith(u'/'))
        return platform::readImageFile(icon);
    if (icon.isEmpty() || icon.contains(u'/'))
        return std::nullopt;
    QImage image = platform::IconThemeLookup::shared().image(icon, kGlyphPixels);
    return image.isNull() ? std::nullopt : std::optional(std::move(image));
}

std::optional<QImage> CloudProvidersService::templateGlyph(const QImage &image, int pixels)
{
    if (image.isNull() || pixels <= 0)
        return std::nullopt;
    QImage glyph(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (glyph.isNull())
        return std::nullopt;
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pixels, pixels), image);
    }

    // Dark or strongly coloured parts become solid ink, light and grey parts fade out; the ink
    // is kept as alpha over black so that a view can tint it like any other symbol.
    qsizetype inked = 0;
    for (int y = 0; y < pixels; ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            const QRgb pixel = line[x];
            const double a = qAlpha(pixel) / 255.0;
            if (a == 0)
                continue;
            const double r = qRed(pixel) / 255.0 / a;
            const double g = qGreen(pixel) / 255.0 / a;
            const double b = qBlue(pixel) / 255.0 / a;
            const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double chroma = std::max({r, g, b}) - std::min({r, g, b});
            const double ink = std::max((1 - luminance) / 0.3, chroma / 0.3);
            const double coverage = ink >= 1 ? 1 : ink < 0.25 ? 0 : ink;
            const double alpha = coverage * a;
            line[x] = qRgba(0, 0, 0, int(alpha * 255));
            if (alpha > 0.5)
                ++inked;
        }
    }
    const double ratio = double(inked) / (double(pixels) * pixels);
    if (!(ratio > kMinInkRatio && ratio < kMaxInkRatio))
        return std::nullopt;
    glyph.setDevicePixelRatio(double(pixels) / kGlyphPoints);
    return glyph;
}

} // namespace wf
