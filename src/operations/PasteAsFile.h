#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

class QMimeData;

namespace wf {

/// A picture or a piece of text on the clipboard, made into a new file when there are no
/// files to paste.
class PasteAsFile
{
public:
    /// What the clipboard offers that can become a file.
    struct Payload {
        enum class Kind { image, text };
        Kind kind = Kind::text;
        QByteArray data; ///< image: the bytes as read
        QString type;    ///< image: the MIME type they were read as
        QString text;    ///< text: as read, untrimmed

        static Payload image(QByteArray data, QString type) { return {Kind::image, std::move(data), std::move(type), {}}; }
        static Payload fromText(QString text) { return {Kind::text, {}, {}, std::move(text)}; }

        friend bool operator==(const Payload &, const Payload &) = default;
    };

    /// The image types looked for, in order of preference: PNG, TIFF, JPEG, HEIC, GIF, BMP.
    static const QStringList &imageTypes();

    /// The image when the clipboard holds one and its text is missing, blank or a single
    /// http, https, file or data link; else the text when it is not blank and the clipboard
    /// holds no local files (files are pasted as files, not as their list); else nothing. An
    /// image the clipboard holds only as a Qt image counts as PNG. No side effects.
    static std::optional<Payload> payload(const QMimeData *clipboard);

    /// Whether the clipboard offers plain text ("text/plain", with or without parameters) or
    /// one of imageTypes() (a Qt image counts as PNG), read from its formats: file URLs alone,
    /// rich text or a PDF alone do not count. What the paste row of an empty folder needs to
    /// be enabled without files. Pure.
    static bool canPaste(const QMimeData *clipboard);

    /// Whether `text` is blank or one link of the schemes http, https, file or data.
    static bool isLinkOrBlank(const QString &text);

    /// `data` decoded and encoded again as PNG; fails when it does not decode.
    static std::expected<QByteArray, QString> pngData(const QByteArray &data);

    /// Writes `payload` into `folder` as "Pasted Image.png" or "Pasted Text.txt" under the
    /// first free name ("Pasted Image 2.png"), never replacing an item, and answers its URL.
    /// `folder` must be local. Blocks on the disk: call off the GUI thread.
    static std::expected<QUrl, QString> write(const Payload &payload, const QUrl &folder);
};

} // namespace wf
