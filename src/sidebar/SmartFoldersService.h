#pragma once

#include "sidebar/SmartFolder.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The saved searches, in the order they were added, kept in the settings as JSON.
///
/// GUI thread only. Stored form: "Wrenfold.smartFolders" holds data, a compact JSON array of
/// SmartFolder objects. Loading reads it once and writes nothing; a value that does not read
/// (one entry without a required key, a wrong type anywhere) loads as no saved searches, and
/// is kept under "Wrenfold.smartFolders.unreadable" before the first save writes over it.
class SmartFoldersService : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.smartFolders";

    /// A service over `defaults` (nullptr: the process's store, looked up at each use), which
    /// loads the stored list at once.
    explicit SmartFoldersService(platform::DefaultsStore *defaults, QObject *parent = nullptr);

    /// The shared service, made on first use over the process's settings store.
    static SmartFoldersService &shared();

    const QList<SmartFolder> &folders() const { return m_folders; }
    /// Replaces the list; foldersChanged() only when the sequence of ids differs (a renamed
    /// entry stores silently). Stores nothing: call save().
    void setFolders(const QList<SmartFolder> &folders);
    /// Adds a saved search at the end and always notifies; the caller then calls save().
    void append(const SmartFolder &folder);

    /// The saved search a location stands for: the scheme must be exactly "wrenfold-smart" and
    /// the host the id; the first of equal ids wins. None for anything else.
    ///
    /// QUrl keeps a host in lower case, so the id is compared as the URL holds it: ids are
    /// upper-case UUIDs, and two that differ only in case cannot be told apart through a URL.
    std::optional<SmartFolder> folder(const QUrl &url) const;

    /// Removes every saved search with this id, notifies (even when none matched) and saves.
    void remove(const QString &id);

    /// Writes the list, then rebuilds the sidebar sections (also when nothing could be written).
    void save();

Q_SIGNALS:
    void foldersChanged();

private:
    platform::DefaultsStore &defaults() const;

    QPointer<platform::DefaultsStore> m_defaults;
    const bool m_usesSharedDefaults;
    QList<SmartFolder> m_folders;
};

} // namespace wf
