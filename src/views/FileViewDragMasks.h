#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What a drag out of a file view offers, by the folder it lists: inside the app and to other
/// applications. Pure.
struct FileViewDragMasks {
    Qt::DropActions inApp;
    Qt::DropActions outside;

    /// The Mail Attachments page offers copy only, both ways; a location that is no file URL
    /// (a server, a phone) offers copy and link outside the app; anything else copy, link and
    /// move. Linux has no drag deletion to offer.
    static FileViewDragMasks forListing(const std::optional<QUrl> &listed);

    friend bool operator==(const FileViewDragMasks &, const FileViewDragMasks &) = default;
};

} // namespace wf
