#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>

class QPainter;

namespace wf {

/// A folder's own look: a glyph drawn on its icon (an emoji or a named symbol), kept in an
/// extended attribute of the folder, and a tint, which is the folder's first colour tag.
///
/// The attribute "user.com.apple.icon.folder#S" holds one compact JSON object with a single
/// member, "emoji" or "sym", whose value is the text: UTF-8, no terminating zero, no newline;
/// "/" is written as "\/" and characters outside ASCII stay raw. It is read and written
/// through symbolic links (a link to a folder carries its folder's look).
///
/// Everything here may run on any thread: composing draws into QImages only. Reads and
/// writes block on disk.
namespace FolderCustomization {

inline constexpr char kAttributeName[] = "user.com.apple.icon.folder#S";

/// The icon is composed at this many pixels a side and shown at a quarter of it.
inline constexpr int kIconPixels = 512;
inline constexpr qreal kIconDevicePixelRatio = 4;

struct Glyph {
    enum class Kind { emoji, symbol };
    Kind kind = Kind::emoji;
    QString text; ///< the emoji text, or the symbol name

    static Glyph emoji(QString text) { return {Kind::emoji, std::move(text)}; }
    static Glyph symbol(QString name) { return {Kind::symbol, std::move(name)}; }

    friend bool operator==(const Glyph &, const Glyph &) = default;
};

/// The folder's glyph from its attribute; none for a URL that is not a file URL, a missing,
/// empty or unreadable attribute, and bytes that break the reading rules of parseGlyph().
std::optional<Glyph> glyph(const QUrl &url);

/// The reading rules: the bytes must be a JSON object; a non-empty string "emoji" gives an
/// emoji, else a non-empty string "sym" a symbol; any other value counts as absent and other
/// keys are ignored. Pure.
std::optional<Glyph> parseGlyph(const QByteArray &bytes);

/// The attribute's bytes for a glyph: {"sym":"star.fill"} when `isSymbol`, else
/// {"emoji":…}, with the text as given. Pure.
QByteArray encodeGlyph(const QString &value, bool isSymbol);

/// The raw attribute at a path (following links); none when missing, empty or unreadable.
std::optional<QByteArray> readAttribute(const QString &path);

/// Creates or replaces the attribute at a path (following links); false when refused.
bool writeAttribute(const QByteArray &bytes, const QString &path);

/// Removes the attribute at a path (following links, as it is read and written). True when
/// the folder no longer carries it: removed, or there was none (ENODATA); false when refused.
bool removeAttribute(const QString &path);

/// Writes the folder's glyph and, when that worked, drops its cached icon.
bool setGlyph(const QString &value, bool isSymbol, const QUrl &url);

/// The colour of the folder's first colour tag in the tags' own order (red before blue),
/// or none when it has no colour tag.
std::optional<QColor> tintColor(const QUrl &url);

/// The folder's composed icon, or none when it has neither a glyph nor a colour tag.
std::optional<QImage> customIcon(const QUrl &url);

/// The generic folder icon, tinted when a colour is given, with the glyph drawn on it:
/// a kIconPixels square with device pixel ratio kIconDevicePixelRatio.
QImage composeIcon(const std::optional<Glyph> &glyph, const std::optional<QColor> &tint);

/// The theme's "folder" icon at kIconPixels (a transparent square when no theme has one).
QImage genericFolderIcon();

/// The image recoloured with `color`: each un-premultiplied pixel's grey level (Rec. 709
/// weights) laid over the colour (dark stays dark, light stays light, mid-grey becomes the
/// colour), then saturation × 1.15 and brightness − 0.06; alpha unchanged. The input comes
/// back unchanged when it is null or the colour is invalid.
QImage tinted(const QImage &image, const QColor &color);

/// Draws a glyph centred at the middle of `rect` horizontally and 0.55 of its height down.
/// An emoji is drawn in the app's font (0.46 of the width, colour emoji as the fallback)
/// with a soft shadow; a symbol is its theme icon at 0.42 of the width as a white
/// silhouette. A symbol the table does not map, or whose icon no theme has, draws nothing.
void drawGlyph(QPainter &painter, const Glyph &glyph, const QRectF &rect);

} // namespace FolderCustomization
} // namespace wf
