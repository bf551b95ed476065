#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace wf {

/// One shared folder of a computer on the Network page. Its identity is its name lower-cased.
struct NetworkShareEntry {
    QString name;
    std::optional<QUrl> mountURL; ///< the mount point, exactly while the share is mounted
    std::optional<qint64> free;   ///< bytes, from the mount
    std::optional<qint64> total;
    std::optional<QString> savedID; ///< the saved server (RemoteConnection::id()) behind the share

    QString id() const { return name.toLower(); }
    bool isMounted() const { return mountURL.has_value(); }
    /// "Not connected" while not mounted; empty when a size is unknown or the total is below 1;
    /// else "%1 free / %2" (compact) or "%1 free of %2".
    QString sizeText(bool compact) const;

    friend bool operator==(const NetworkShareEntry &, const NetworkShareEntry &) = default;
};

/// One computer of the Network page with its shares, as the merge made it.
struct NetworkComputer {
    enum class Kind { desktop, laptop, server };

    struct Status {
        enum class Kind { connected, connecting, unavailable, idle };
        Kind kind = Kind::idle;
        int count = 0; ///< connected: the mounted shares, at least 1; 0 for the others

        static Status connected(int count) { return {Kind::connected, count}; }
        static Status connecting() { return {Kind::connecting, 0}; }
        static Status unavailable() { return {Kind::unavailable, 0}; }
        static Status idle() { return {Kind::idle, 0}; }
        friend bool operator==(const Status &, const Status &) = default;
    };

    QString id; ///< the computer's host key (NetworkDirectory::hostKey()), after the alias map
    QString name;
    QString host; ///< how it is reached: may end in ":port"
    Kind kind = Kind::desktop;
    bool isYours = false; ///< a saved share or a mount belongs to it
    QList<NetworkShareEntry> shares;
    Status status;

    int connectedCount() const;

    friend bool operator==(const NetworkComputer &, const NetworkComputer &) = default;
};

size_t qHash(const NetworkShareEntry &entry, size_t seed = 0);
size_t qHash(const NetworkComputer &computer, size_t seed = 0);

/// The merge of what is known about SMB computers (found nearby, saved, mounted, listed) into
/// the sorted computers of the Network page. Pure; any thread.
class NetworkDirectory
{
public:
    struct Mounted {
        std::optional<QString> host;
        QString name;
        QUrl url;
        std::optional<qint64> free;
        std::optional<qint64> total;
        friend bool operator==(const Mounted &, const Mounted &) = default;
    };
    struct Saved {
        QString id;
        QString host;
        QString share; ///< empty when the saved server names no share
        friend bool operator==(const Saved &, const Saved &) = default;
    };
    struct Nearby {
        QString name;
        std::optional<QString> host; ///< the resolved host name, when resolution succeeded
        friend bool operator==(const Nearby &, const Nearby &) = default;
    };
    struct Input {
        std::vector<Mounted> mounted{};
        std::vector<Saved> saved{};
        std::vector<Nearby> nearby{};
        QHash<QString, QStringList> listed{}; ///< computer id → the share names a listing gave
        QSet<QString> connecting{};
        QSet<QString> unreachable{};
    };

    /// The computers, sorted by name (localized standard order, stable); each computer's shares
    /// sorted the same way, names that compare equal by their code points. A nearby name, or a
    /// saved or mounted host or name, that is empty, "." or ".." once trimmed, or holds NUL or a
    /// control character, makes no computer: it comes from the network or a mount table.
    static QList<NetworkComputer> computers(const Input &input);

    /// Blanks (space separators and tab) trimmed, lower-cased, one trailing "." dropped, then a
    /// trailing ".local" dropped.
    static QString hostKey(const QString &text);
    /// laptop for "macbook", "laptop", "notebook" in the name; server for NAS words in the name
    /// or a dotted host with a letter not ending in ".local"; else desktop.
    static NetworkComputer::Kind kind(const QString &name, const QString &host);
    /// Whether a name from outside may name a computer (see computers()).
    static bool isUsableName(const QString &text);
};

} // namespace wf
