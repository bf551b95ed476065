#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wf::platform {

/// Finds and renders icons of the installed freedesktop icon themes on any thread.
///
/// QIcon::fromTheme, QIcon::hasThemeIcon and QPixmap belong to the GUI thread, while icons
/// are made on the thread pools; so this follows the icon-theme rules itself: each theme's
/// "index.theme" lists its directories with their size, scale and type (Fixed, Scalable,
/// Threshold), a theme is followed by the themes it inherits, and a name is looked up first
/// in a directory that matches the size, then in the one closest to it. The themes are
/// searched in order, each with the themes it inherits, and "hicolor" last of all, then the
/// plain pixmaps folders.
///
/// Thread-safe. The first lookup in a theme reads its index and lists its folders (tens of
/// milliseconds for Breeze's thousands of files, on disk; preload() does it ahead); later
/// lookups are hash look-ups, and found paths are remembered.
class IconThemeLookup
{
public:
    /// Breeze, then Adwaita, then hicolor: the themes Wrenfold installs and draws with.
    static IconThemeLookup &shared();

    /// The icon folders of the session: "~/.icons", "$XDG_DATA_HOME/icons", each
    /// "$XDG_DATA_DIRS/icons", then "/usr/share/pixmaps" (the last one holds loose files).
    static QStringList defaultSearchPaths();

    explicit IconThemeLookup(QStringList themes = {QStringLiteral("breeze"), QStringLiteral("Adwaita")},
                             QStringList searchPaths = defaultSearchPaths());
    ~IconThemeLookup();
    IconThemeLookup(const IconThemeLookup &) = delete;
    IconThemeLookup &operator=(const IconThemeLookup &) = delete;

    /// The file of the named icon best suited to `size` pixels at `scale`, or empty when no
    /// theme has that name.
    QString iconPath(const QString &name, int size, int scale = 1) const;

    /// The named icon rendered into a transparent `size` x `size` image, its aspect ratio
    /// kept and centred; a null image when no theme has it or its file cannot be read.
    QImage image(const QString &name, int size) const;

    /// An icon file rendered as image() does: SVG (and SVGZ) through QSvgRenderer, anything
    /// else through QImageReader, scaled smoothly.
    /// Renders are remembered by file and size (about 4 MB of them): a file drawn in many
    /// cells is read once.
    static QImage render(const QString &file, int size);

    /// The themes searched, in order, once inheritance is followed (for tests and logs).
    QStringList themeChain() const;

    /// Reads every searched theme's index and folders now, as the first lookups would: the
    /// launch does it on the pool while the first window is built, whose icons then need not
    /// wait for the disk (a lookup meanwhile waits only for the reads of the themes it gets
    /// to, in order, not for the whole chain). Blocks on disk.
    void preload() const;

private:
    static QImage renderUncached(const QString &file, int size);
    struct Theme;
    /// A theme read once, by its first asker, while later askers wait for that read.
    struct LoadedTheme {
        std::once_flag once;
        std::shared_ptr<const Theme> theme;
    };
    /// The theme of that name, read now when no one has yet; m_mutex not held.
    const Theme &theme(const QString &name) const;
    /// Visits the searched themes in order, reading each when reached, until `visit` returns
    /// true (then true) or the themes are done (false). m_mutex not held.
    bool walkChain(const std::function<bool(const QString &, const Theme &)> &visit) const;

    QStringList m_themes;
    QStringList m_searchPaths;
    mutable QMutex m_mutex; ///< guards the two tables below
    mutable QHash<QString, std::shared_ptr<LoadedTheme>> m_loaded;
    mutable QHash<QString, QString> m_found; ///< "name@size@scale" to path ("" when none)
};

} // namespace wf::platform
