#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The icon a tab pill shows for its location: an app page's own symbol, a tag page's colour
/// mark, the archive or server folder symbol, else the plain folder. Pure; any thread.
struct TabLocationIcon {
    QString symbol;                 ///< empty for a tag page (its mark is drawn instead)
    std::optional<QString> tagName; ///< the tag of a tag page
    int points = 12;
    /// Hierarchical or monochrome rendering: the symbol takes the group colour or the accent.
    bool tinted = false;

    static TabLocationIcon forUrl(const QUrl &url);
    friend bool operator==(const TabLocationIcon &, const TabLocationIcon &) = default;
};

} // namespace wf
