#pragma once

#include "window/FileContextMenuModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The text a saved tab location is kept as: the canonical URL, fully encoded, as the app's
/// JSON codec writes every URL. Pinned tabs and the tab session key their entries by it.
QString savedLocationString(const QUrl &url);
/// A saved location text read back the strict way: none for an empty or malformed string.
std::optional<QUrl> savedLocation(const QString &text);

/// The pinned tabs every window opens with, in order. GUI thread only.
// TODO(stand-in): saving the entries under "Wrenfold.pinnedTabs"; they live in memory
class PinnedTabsStore : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        QString urlString;               ///< savedLocationString() of the tab's URL
        std::optional<QString> colorRaw; ///< the raw name of the tab's colour
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static PinnedTabsStore &shared();

    const QList<Entry> &entries() const { return m_entries; }
    void setEntries(const QList<Entry> &entries);

    /// Records the URL with its colour: the entry of that URL takes the colour, else a new
    /// entry is appended.
    void pin(const QUrl &url, const std::optional<FileContextMenuModel::TagColor> &color);
    /// Removes the entries of that URL.
    void unpin(const QUrl &url);
    /// The colour of the entry of that URL; nothing when none has it.
    void setColor(const std::optional<FileContextMenuModel::TagColor> &color, const QUrl &url);

Q_SIGNALS:
    void entriesChanged();

private:
    using QObject::QObject;
    QList<Entry> m_entries;
};

} // namespace wf
