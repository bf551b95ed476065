#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

/// The window's saved tabs and panes.
// TODO(stand-in): only the saved view of one tab or pane so far; the session record itself
// (locations, layout, the active tab) and its storage come with the window state.
struct TabSession {
    /// The view of one tab or pane as the window's session saved it. The texts are raw values
    /// of ViewMode and SortKey as they were written; a reader checks them, since a session may
    /// come from another version of the app.
    struct Shown {
        QString view;                ///< a ViewMode raw value
        QString sort;                ///< a SortKey raw value
        bool ascending = true;
        std::optional<QString> then; ///< a SortKey raw value; absent when there is no then-sort
        bool thenAscending = true;

        friend bool operator==(const Shown &, const Shown &) = default;

        /// Keys are the field names; "then" only when present.
        QJsonObject toJson() const;
        /// Every key but "then" is required.
        static Decoded<Shown> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };
};

} // namespace wf
