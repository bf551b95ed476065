#pragma once

#include "model/ExactJson.h"
#include "model/JsonCodec.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

/// What the app's file-name index covers: its root folders and whether it also walks what is
/// normally left out (hidden folders, packages, dependency and build folders). Next to it, the
/// rules that decide for each entry of a listed folder whether it gets a row, which flags the
/// row carries and whether a folder's contents are walked; the crawler and the index's rescans
/// both apply them. Pure; any thread.
struct IndexScope {
    QStringList roots; ///< canonical absolute paths, in order
    bool includesEverything = false;

    /// The kinds of entry the rules tell apart.
    enum class EntryKind { file, directory, symlink, other };

    /// Names never indexed, files and folders alike (the desktop's and other systems' litter,
    /// and the freedesktop Trash at a volume's top).
    static bool isJunk(const QString &name);
    static bool isJunk(QByteArrayView name);
    /// Whether a folder listing with these names is a software project, whose build folders
    /// hold only generated files.
    static bool isProject(const QSet<QString> &names);
    /// Whether one name makes the folder holding it a project.
    static bool isProjectMarker(QByteArrayView name);

    /// The flag byte (FileIndex flags) of the entry `name` of the folder `folderPath`, or none
    /// when the entry gets no row. `siblingNames` are the names of every entry of that folder.
    static std::optional<quint8> entryFlags(const QString &folderPath, const QStringList &roots, bool includesEverything,
                                            const QString &name, EntryKind kind, const QSet<QString> &siblingNames);
    /// The same rules over the bytes the disk holds, for the crawler's loop, which makes no
    /// text per entry. `folderIsProject` is asked only for a folder named like a build folder.
    /// A folder directly in a root follows the same rules as any other here, so the roots are
    /// not needed.
    static std::optional<quint8> entryFlags(QByteArrayView folderPath, QByteArrayView name, EntryKind kind,
                                            bool includesEverything, const std::function<bool()> &folderIsProject);

    /// Folders with a package extension are single documents on some systems; on Linux every
    /// directory is a folder, so the rule is off. Tests turn it on to check it.
    static bool packagesExist();
    static void setPackagesExistForTesting(bool exist);

    QJsonObject toJson() const;
    /// Both keys are required.
    static Decoded<IndexScope> fromJson(const QJsonValue &json, const JsonContext &context = {});

    /// The same form inside records that keep exact integers (the index file's metadata).
    void writeJson(ExactJsonWriter &writer) const;
    static Decoded<IndexScope> readJson(const ExactJsonValue &json, const QStringList &path);

    friend bool operator==(const IndexScope &, const IndexScope &) = default;
};

} // namespace wf
