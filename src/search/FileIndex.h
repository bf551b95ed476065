#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace wf {

/// The table of the app's file-name index: one row for every indexed file, folder and link
/// under a set of root folders, with its parent, flags, size, modification time and name.
///
/// A value built of flat, implicitly shared columns: a copy costs the same whatever the size,
/// never sees later changes of the original, and the first change after a copy detaches only
/// the columns it changes. Reading one value from several threads at once is safe; changing
/// it needs exclusive access.
///
/// Rows are appended only, and a parent always has a lower row than its children. A removed
/// row stays as a tombstone (flag `removed`) until compacted(). A live row has `removed`
/// clear; a walked folder has `flags & 0x19 == directory`.
///
/// Names are the bytes the disk holds. Every name is stored folded (fold()) in `folded`; a
/// pure-ASCII name keeps its capitals as bits in `capitals`; any other name whose bytes differ
/// from its fold is "exotic" and keeps its actual bytes in `exoticNames`. name() and path()
/// give the platform's path form (platform::pathFromNative()), so a name that is not UTF-8
/// keeps its identity.
struct FileIndex {
    using Row = quint32;
    static constexpr Row none = 0xffffffff;

    enum Flag : quint8 {
        directory = 0x01,
        package = 0x02,
        hidden = 0x04,
        symlink = 0x08,
        skipped = 0x10,
        removed = 0x20,
    };
    /// flags & walkedMask == directory: a folder whose contents were walked.
    static constexpr quint8 walkedMask = directory | symlink | skipped;

    /// The columns an index file stores; the rest is rebuilt from them.
    struct Columns {
        QList<quint32> parents;
        QByteArray flags;
        QList<quint32> sizes;
        QList<quint32> modified;
        QList<quint32> foldedStart;
        QByteArray folded;
        QByteArray capitals;
        QList<quint32> exoticRows;
        QList<quint32> exoticStart;
        QByteArray exoticNames;
        QList<quint32> hugeRows; ///< strictly ascending
        QList<qint64> hugeSizes; ///< one for each of hugeRows
        friend bool operator==(const Columns &, const Columns &) = default;
    };

    /// A run of consecutive rows, `from` up to but not including `to`.
    struct Range {
        Row from = 0;
        Row to = 0;
        friend bool operator==(const Range &, const Range &) = default;
    };

    // The columns, read directly by the searches; change them only through the operations.
    QList<quint32> parents;      ///< none for a root row
    QByteArray flags;            ///< Flag bits
    QList<quint32> sizes;        ///< bytes, clamped; 0xffffffff: see hugeSizes
    QList<quint32> modified;     ///< seconds since 1970, clamped to 0 … 0xffffffff
    QList<quint32> foldedStart;  ///< offset of each row's folded name in `folded`
    QByteArray folded;           ///< every row's folded name followed by a 0 byte
    QByteArray capitals;         ///< bit i set: byte i of `folded` was A–Z in the name
    QList<quint32> exoticRows;   ///< strictly ascending
    QList<quint32> exoticStart;  ///< offset of each exotic row's name in `exoticNames`
    QByteArray exoticNames;      ///< actual names of the exotic rows, each followed by a 0 byte
    QHash<Row, qint64> hugeSizes; ///< exact sizes of 0xffffffff bytes and more
    QList<quint32> nextSibling;  ///< the next row of the parent's chain (descending rows)
    QHash<Row, Row> firstChild;  ///< head of each folder's chain; no entry: no children
    QList<Row> roots;            ///< in the order they were added
    qint64 removedCount = 0;

    /// The number of rows, removed ones included.
    Row count() const { return Row(parents.size()); }
    bool isLive(Row row) const { return row < count() && !(quint8(flags[row]) & removed); }

    /// The fold that stored names and every word compared with them share: ASCII letters
    /// lower-cased byte by byte; any other text (undecodable bytes read as U+FFFD) decomposed,
    /// without non-spacing marks, case-folded and composed again (NFC), as UTF-8. Widths are
    /// not folded. Pure; any thread.
    static QByteArray fold(QByteArrayView utf8);
    static QByteArray fold(const QString &text);

    /// Appends a row for `name` (the bytes on disk; a root's whole path) without linking it.
    /// Sizes are clamped at 0 and kept exactly beyond 32 bits; times are clamped to 1970 …
    /// 2106. A pure-ASCII name is folded by a byte loop. Gives none, adding nothing, when the
    /// rows or the name buffers would reach 2^32: the caller stops adding.
    Row append(QByteArrayView name, Row parent, quint8 flags, qint64 size, qint64 modified);
    /// Makes `row` the head of `parent`'s chain of children.
    void link(Row row, Row parent);
    /// Appends `path` (absolute, the platform's path form) as a root folder; none when it
    /// cannot be added.
    Row addRoot(const QString &path);
    /// Flags `row` and everything below it removed; a removed row or one past the end is left
    /// alone.
    void remove(Row row);
    /// Stores a new size and time for a live row.
    void update(Row row, qint64 size, qint64 modified);

    qint64 size(Row row) const;
    /// Offset and length of the row's folded name in `folded`, without its 0 byte.
    std::pair<quint32, quint32> foldedRange(Row row) const;
    QByteArrayView foldedName(Row row) const;
    /// The actual bytes of an exotic row; none for any other row.
    std::optional<QByteArray> exoticName(Row row) const;
    /// The name as the disk holds it.
    QByteArray nameBytes(Row row) const;
    /// The name in the platform's path form.
    QString name(Row row) const;
    /// The absolute path in the platform's path form.
    QString path(Row row) const;
    /// The row's children, newest first.
    QList<Row> children(Row folder) const;
    /// The child called `name` (path form): the same bytes first, then a canonically
    /// equivalent spelling, then the same fold (the most recent child). Two files may differ
    /// only in composition on Linux, so the exact spelling always wins.
    std::optional<Row> child(const QString &name, Row folder) const;

    struct RootMatch {
        Row row = none;
        QString prefix; ///< "/" for the root "/", else the root's path and "/"
        friend bool operator==(const RootMatch &, const RootMatch &) = default;
    };
    /// The live root that holds `path`, the longest when several do.
    std::optional<RootMatch> root(const QString &path) const;
    std::optional<Row> row(const QString &path) const;
    struct Nearest {
        Row row = none;
        bool complete = false;
        friend bool operator==(const Nearest &, const Nearest &) = default;
    };
    /// The deepest row on the way to `path`; complete when it is the path's own row.
    std::optional<Nearest> nearestRow(const QString &path) const;

    /// A copy without removed rows, its columns trimmed to count + count/16.
    FileIndex compacted() const;
    /// Gives back the spare capacity of every column holding more than 1/16 beyond its count,
    /// once the index is finished.
    void trim();
    /// Appends the live rows of `other`; its roots become roots here.
    void merge(const FileIndex &other);

    /// Ascending live rows of `from` … `to` - 1 whose folded name holds `bytes`, at most
    /// `limit`: one byte search over `folded`, rows found by binary search only for hits.
    QList<Row> rows(QByteArrayView bytes, Row from, Row to, qsizetype limit) const;
    /// How a search splits the rows: one chunk up to 4 MiB of folded names, else one for each
    /// processor, at most 8.
    QList<Range> searchChunks() const;
    /// The offset of `bytes` in the row's folded name, searched from `from` on.
    std::optional<quint32> offset(QByteArrayView bytes, Row row, quint32 from) const;
    /// Whether byte `offset` of the row's folded name was a capital letter.
    bool isCapital(Row row, quint32 offset) const;

    Columns columns() const;
    /// The index of stored columns, or none when they are damaged: every offset, row and
    /// count is checked, so that no later read leaves its buffer.
    static std::optional<FileIndex> fromColumns(const Columns &columns);

    friend bool operator==(const FileIndex &, const FileIndex &) = default;
};

} // namespace wf
