#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The pinned tabs every window opens with, in order. GUI thread only.
// TODO(stand-in): saving the entries, pin, unpin and setColor; the entries live in memory
class PinnedTabsStore : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        QString urlString;               ///< the tab's URL as text
        std::optional<QString> colorRaw; ///< the raw name of the tab's colour
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static PinnedTabsStore &shared();

    const QList<Entry> &entries() const { return m_entries; }
    void setEntries(const QList<Entry> &entries);

Q_SIGNALS:
    void entriesChanged();

private:
    using QObject::QObject;
    QList<Entry> m_entries;
};

} // namespace wf
