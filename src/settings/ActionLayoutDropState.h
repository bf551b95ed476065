#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// Where a drag over an action layout editor stands: the view state its targets change as a
/// drag enters and leaves them, and from which the editor draws its borders and its carets.
/// It works on the items' id strings, as the drag carries them. Starts empty each time an
/// editor is shown; never stored. A value; pure.
struct ActionLayoutDropState {
    bool barTargeted = false;              ///< a drag is over the row
    bool poolTargeted = false;             ///< a drag is over the pool
    std::optional<QString> insertBeforeID; ///< the row item a drag is over
    bool insertAtEnd = false;              ///< a drag is over the row but over none of its items

    /// A drag came over the row item `id`.
    void enterItem(const QString &id);
    /// A drag left the row item `id`; the caret goes only when it still stands before `id`.
    void leaveItem(const QString &id);
    /// A drag came over the row outside its items (the "More" chip included).
    void enterRow();
    /// A drag left the row: both carets go, whatever it crossed last.
    void leaveRow();
    void enterPool() { poolTargeted = true; }
    void leavePool() { poolTargeted = false; }
    /// A drop on the row, on an item or not: the carets go (the pool's state stays).
    void droppedOnRow();

    /// The one string a drop hands on: the payload's text, or none when it holds no text.
    static std::optional<QString> firstString(const std::optional<QString> &text);

    friend bool operator==(const ActionLayoutDropState &, const ActionLayoutDropState &) = default;
};

} // namespace wf
