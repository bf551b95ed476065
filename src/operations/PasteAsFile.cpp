#include "operations/PasteAsFile.h"

#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cerrno>

namespace wf {

const QStringList &PasteAsFile::imageTypes()
{
    static const QStringList types{
        QStringLiteral("image/png"),  QStringLiteral("image/tiff"), QStringLiteral("image/jpeg"),
        QStringLiteral("image/heic"), QStringLiteral("image/gif"),  QStringLiteral("image/bmp"),
    };
    return types;
}

bool PasteAsFile::canPaste(const QMimeData *clipboard)
{
    if (!clipboard)
        return false;
    // The offered formats decide, not hasText(): that also answers true for file URLs alone,
    // which the file clipboard pastes, and false for "text/plain;charset=utf-8" alone.
    const QStringList formats = clipboard->formats();
    const auto isPlainText = [](const QString &format) {
        return format == u"text/plain" || format.startsWith(QStringLiteral("text/plain;"));
    };
    if (std::ranges::any_of(formats, isPlainText) || clipboard->hasImage())
        return true;
    return std::ranges::any_of(imageTypes(), [&](const QString &type) { return formats.contains(type); });
}

bool PasteAsFile::isLinkOrBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return false;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    static const QSet<QString> linkSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                           QStringLiteral("data")};
    return linkSchemes.contains(url.scheme().toLower());
}

std::optional<PasteAsFile::Payload> PasteAsFile::payload(const QMimeData *clipboard)
{
    if (!clipboard)
        return std::nullopt;
    const QStringList formats = clipboard->formats();
    std::optional<QString> imageType;
    for (const QString &type : imageTypes()) {
        if (formats.contains(type)) {
            imageType = type;
            break;
        }
    }
    const std::optional<QString> text = clipboard->hasText() ? std::optional(clipboard->text()) : std::nullopt;
    if ((imageType || clipboard->hasImage()) && (!text || isLinkOrBlank(*text))) {
        if (imageType) {
            QByteArray data = clipboard->data(*imageType);
            if (!data.isEmpty())
                return Payload::image(std::move(data), *imageType);
        } else {
            // Qt's own clipboard keeps a picture as an image object, not as bytes.
            const QImage image = qvariant_cast<QImage>(clipboard->imageData());
            QByteArray png;
            QBuffer buffer(&png);
            if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
                return Payload::image(std::move(png), QStringLiteral("image/png"));
        }
    }
    // Files copied elsewhere are files to paste, not text to write, though Qt offers their
    // list as text too.
    const QList<QUrl> urls = clipboard->urls();
    const bool holdsFiles = std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
    if (text && !holdsFiles && !text->trimmed().isEmpty())
        return Payload::fromText(*text);
    return std::nullopt;
}

std::expected<QByteArray, QString> PasteAsFile::pngData(const QByteArray &data)
{
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    const QImage image = reader.read();
    QByteArray png;
    QBuffer output(&png);
    if (image.isNull() || !output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG"))
        return std::unexpected(QCoreApplication::translate("PasteAsFile", "The picture couldn’t be converted to PNG.",
                                                           "Error when a pasted picture cannot be saved"));
    return png;
}

std::expected<QUrl, QString> PasteAsFile::write(const Payload &payload, const QUrl &folder)
{
    // Only a local folder is written here: a server's path taken as a local one would put the
    // file somewhere else entirely.
    if (!platform::localPath(folder))
        return std::unexpected(platform::PosixError::fromErrno(EINVAL).description);
    QByteArray data;
    QString name;
    if (payload.kind == Payload::Kind::text) {
        data = payload.text.toUtf8();
        name = QCoreApplication::translate("PasteAsFile", "Pasted Text.txt", "File name of text pasted as a file");
    } else {
        if (payload.type == u"image/png") {
            data = payload.data;
        } else {
            std::expected<QByteArray, QString> png = pngData(payload.data);
            if (!png)
                return std::unexpected(png.error());
            data = std::move(*png);
        }
        name = QCoreApplication::translate("PasteAsFile", "Pasted Image.png", "File name of a picture pasted as a file");
    }
    const std::expected<QUrl, platform::PosixError> target = FileOperations::freeNewItemURL(name, folder);
    if (!target)
        return std::unexpected(target.error().description);
    // A name taken since the look fails the write rather than replacing the item.
    const std::expected<void, platform::PosixError> written = platform::createFileExclusively(platform::localPathOrEmpty(*target), data);
    if (!written)
        return std::unexpected(written.error().description);
    return *target;
}

} // namespace wf
