#pragma once

#include "model/JsonCodec.h"
#include "model/TagColor.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The text a saved tab location is kept as: the canonical URL, fully encoded, as the app's
/// JSON codec writes every URL. Pinned tabs and the tab session key their entries by it.
QString savedLocationString(const QUrl &url);
/// A saved location text read back the strict way: none for an empty or malformed string.
std::optional<QUrl> savedLocation(const QString &text);

/// The pinned tabs every window opens with, in order.
///
/// Kept under "Wrenfold.pinnedTabs" as data: a compact JSON array of {"urlString", "colorRaw"},
/// "colorRaw" left out for an uncoloured tab. Read once, when the store is made; pin(), unpin()
/// and setColor() write the whole list. Stored data that does not read gives no entries and is
/// left as it is until the next write, which first keeps it under
/// "Wrenfold.pinnedTabs.unreadable". GUI thread only.
class PinnedTabsStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char kKey[] = "Wrenfold.pinnedTabs";

    struct Entry {
        QString urlString;               ///< savedLocationString() of the tab's URL; the identity
        std::optional<QString> colorRaw; ///< the raw name of the tab's colour, as stored
        friend bool operator==(const Entry &, const Entry &) = default;

        QJsonObject toJson() const;
        /// "urlString" is required; any string reads as a colour (an unknown one opens an
        /// uncoloured tab).
        static Decoded<Entry> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// Reads the entries kept in `defaults`; without a store they live in memory only. Never
    /// writes.
    explicit PinnedTabsStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);

    /// The store over the process's settings store.
    static PinnedTabsStore &shared();

    const QList<Entry> &entries() const { return m_entries; }
    /// Signals only for a different list; writes nothing.
    void setEntries(const QList<Entry> &entries);

    /// Records the URL with its colour: the entry of that URL takes the colour, else a new
    /// entry is appended. Then writes.
    void pin(const QUrl &url, const std::optional<TagColor> &color);
    /// Removes the entries of that URL, then writes, also when there was none.
    void unpin(const QUrl &url);
    /// The colour of the entry of that URL, written; nothing at all when no entry has it.
    void setColor(const std::optional<TagColor> &color, const QUrl &url);

Q_SIGNALS:
    void entriesChanged();

private:
    /// Stores and writes the list; signals when it differs.
    void commit(const QList<Entry> &entries);
    void save();

    QPointer<platform::DefaultsStore> m_defaults;
    QList<Entry> m_entries;
};

} // namespace wf
