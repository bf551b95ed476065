#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"
#include "model/SystemColors.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// One card of the Free Up Space page: things of one kind that could go, largest first.
/// A plain record; any thread.
struct SpaceSuggestion {
    /// Card order and detection order alike.
    enum class Kind {
        installers,     ///< installer files in Downloads or on the Desktop whose app is installed
        zipCopies,      ///< zips whose files all sit, same sizes, in the same-named folder beside them
        devCaches,      ///< developer tools' caches under the home folder
        appCaches,      ///< the entries of the cache folder
        largeUnopened,  ///< large files and document folders in the home folder, long unused
        oldDownloads,   ///< items directly in Downloads, unused for a year
        packageCache,   ///< apt's package cache: only an administrator removes it
        unusedRuntimes, ///< Flatpak runtimes no installed app needs: Flatpak removes them
    };

    /// What the check found at an item's path, so that anything written under its name since is
    /// told from it.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 length = 0;     ///< a file's or link's own length
        qint64 modifiedNs = 0; ///< since the epoch
        bool isDirectory = false;

        bool operator==(const Identity &) const = default;
        /// Whether `now` is still the checked item: the same device and inode, and for a file
        /// the same length and modification time. A folder's own time and length change with
        /// every entry its program adds at its top: its inode says that it is still the folder.
        bool isSameItem(const Identity &now) const;
        /// lstat of the path, never through a link; absent when there is nothing. Reads the
        /// disk: a pool thread.
        static std::optional<Identity> at(const QUrl &url);

        QJsonObject toJson() const;
        static Decoded<Identity> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// One suggested file or folder; its identity is its URL.
    struct Item {
        QUrl url;                        ///< the node's url()
        qint64 size = 0;                 ///< bytes allocated, from the scan (a runtime: its record's)
        std::optional<QDateTime> lastUsed{}; ///< the date the age test used (largeUnopened, oldDownloads)
        std::optional<QString> detail{};   ///< why it can go, stored as worded when it was made
        std::optional<Identity> identity{}; ///< as the check found it; absent in older caches

        bool operator==(const Item &) const = default;

        QJsonObject toJson() const;
        /// A trailing "/" on the URL is dropped, so a folder's URL compares equal however it was written.
        static Decoded<Item> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    Kind kind = Kind::installers;
    QList<Item> items;

    bool operator==(const SpaceSuggestion &) const = default;

    QJsonObject toJson() const;
    /// A `kind` that is not one of the raw values fails.
    static Decoded<SpaceSuggestion> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

size_t qHash(const SpaceSuggestion::Item &item, size_t seed = 0);

template<>
inline constexpr auto rawValueTable<SpaceSuggestion::Kind> = std::to_array<RawValueEntry<SpaceSuggestion::Kind>>({
    {SpaceSuggestion::Kind::installers, "installers"},
    {SpaceSuggestion::Kind::zipCopies, "zipCopies"},
    {SpaceSuggestion::Kind::devCaches, "devCaches"},
    {SpaceSuggestion::Kind::appCaches, "appCaches"},
    {SpaceSuggestion::Kind::largeUnopened, "largeUnopened"},
    {SpaceSuggestion::Kind::oldDownloads, "oldDownloads"},
    {SpaceSuggestion::Kind::packageCache, "packageCache"},
    {SpaceSuggestion::Kind::unusedRuntimes, "unusedRuntimes"},
});

// How each kind reads, the same on the page and in the review sheet. Pure; any thread; the
// texts are translated in the current locale on every call.

/// Whether Wrenfold itself moves the kind's items to the Trash. The others belong to root or
/// to a tool: their card only names a command.
bool movesToTrash(SpaceSuggestion::Kind kind);
/// The symbol name (platform/SymbolNames.h draws it).
QString symbolName(SpaceSuggestion::Kind kind);
SystemColor tint(SpaceSuggestion::Kind kind);
QString title(SpaceSuggestion::Kind kind);
/// One line under the title; largeUnopened names the first item (the largest), "" without items.
QString explanation(SpaceSuggestion::Kind kind, const QList<SpaceSuggestion::Item> &items);
/// The command that removes the items of a kind that does not move to the Trash; empty for
/// the others and for a runtimes card without items. Names read from the disk are quoted for
/// the shell when they hold anything but the characters of a Flatpak ref.
QString command(SpaceSuggestion::Kind kind, const QList<SpaceSuggestion::Item> &items);

/// Where Flatpak keeps the person's own installation: $FLATPAK_USER_DIR, else
/// "$XDG_DATA_HOME/flatpak". Reads the environment.
QString flatpakUserInstallation();

} // namespace wf
