#pragma once

#include "search/SearchOptions.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A saved search of the sidebar: its text, its filters and the folder it searches.
// TODO(stand-in): the sidebar's saved-search store (names, symbols, order, JSON form) comes with
// the sidebar model; only what a pane reads to open one is here.
struct SmartFolder {
    QString query;
    SearchOptions options;
    std::optional<QString> scopePath;

    /// The saved scope folder as a file URL, else the home folder.
    QUrl scopeURL() const;

    friend bool operator==(const SmartFolder &, const SmartFolder &) = default;
};

} // namespace wf
