#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <optional>

namespace wf {

/// An icon as it travels between threads: either an icon file that the thread-safe theme lookup
/// found (kept unrendered, so that a view draws it sharp at any size), or an image made in
/// memory (a composed folder icon, a decoded custom icon). Null when it is neither.
///
/// A value: copies share their data. Any thread, except toIcon().
struct IconImage {
    /// The size theme icon files are looked up for (Breeze draws its folders, types and
    /// devices for it); a view scales the file to the size it draws at.
    static constexpr int kThemeFilePixels = 64;

    QString file; ///< an installed theme's icon file; empty for an in-memory image
    QImage image; ///< the in-memory image; null for a file

    IconImage() = default;
    /// An image made in memory (implicit, so that composed QImages pass as icons).
    IconImage(QImage memoryImage) : image(std::move(memoryImage)) {}

    static IconImage fromFile(QString path)
    {
        IconImage icon;
        icon.file = std::move(path);
        return icon;
    }

    /// The file of a named theme icon from the thread-safe theme lookup; nothing when no
    /// installed theme has the name. Any thread.
    static std::optional<IconImage> fromTheme(const QString &name);

    bool isNull() const { return file.isEmpty() && image.isNull(); }
    bool isFile() const { return !file.isEmpty(); }

    /// The icon a view draws. GUI thread only (QIcon may create pixmaps).
    QIcon toIcon() const;

    /// Same file, or images with equal pixels.
    friend bool operator==(const IconImage &a, const IconImage &b) { return a.file == b.file && a.image == b.image; }
};

} // namespace wf
