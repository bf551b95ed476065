#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace wf {

/// The condition a search that reads files tests on each one: a tree of comparisons on named
/// file attributes, joined by `and`, `or` and `not`. Every value a person typed is an argument,
/// never part of the format text, so format() is the same for any text typed. Pure value; any
/// thread.
struct MetadataPredicate {
    enum class Case { comparison, and_, or_, not_, everything };
    enum class Attribute {
        fsName,             ///< kMDItemFSName: the name on disk
        displayName,        ///< kMDItemDisplayName: the name shown (the same on Linux)
        textContent,        ///< kMDItemTextContent: the text a file holds
        contentTypeTree,    ///< kMDItemContentTypeTree: the kinds the file is of
        fsSize,             ///< kMDItemFSSize: bytes; folders have none
        modificationDate,   ///< kMDItemContentModificationDate
        creationDate,       ///< kMDItemContentCreationDate: the birth time, where kept
        authors,            ///< kMDItemAuthors: a list
        userTags,           ///< kMDItemUserTags: a list
    };
    enum class Operator { contains, like, equal, atLeast, atMost, above, below };

    /// One value handed to the format's "%@".
    struct Argument {
        enum class Kind { text, integer, date };
        Kind kind = Kind::text;
        QString text;
        qint64 integer = 0;
        QDateTime date;

        static Argument ofText(const QString &text) { return {Kind::text, text, 0, {}}; }
        static Argument ofInteger(qint64 value) { return {Kind::integer, {}, value, {}}; }
        static Argument ofDate(const QDateTime &date) { return {Kind::date, {}, 0, date}; }
        friend bool operator==(const Argument &, const Argument &) = default;
    };

    Case which = Case::everything;
    Attribute attribute = Attribute::fsName;
    Operator op = Operator::equal;
    bool insensitive = false; ///< "[cd]": letter case and accents ignored
    Argument argument;
    QList<MetadataPredicate> operands;
    /// A compound that one format text writes without parentheses around its parts ("a >= %@
    /// AND a <= %@"); a joined compound parenthesizes each part.
    bool bare = false;

    static MetadataPredicate compare(Attribute attribute, Operator op, bool insensitive, Argument argument);
    static MetadataPredicate and_(QList<MetadataPredicate> operands, bool bare = false);
    static MetadataPredicate or_(QList<MetadataPredicate> operands, bool bare = false);
    static MetadataPredicate not_(MetadataPredicate operand);
    /// "kMDItemFSName == '*'": every file.
    static MetadataPredicate everything();

    /// The format text, "%@" standing for each argument in order. Pure.
    QString format() const;
    /// The arguments in the order of their "%@". Pure.
    QList<Argument> arguments() const;

    static QString attributeName(Attribute attribute);
    static QString operatorText(Operator op);

    friend bool operator==(const MetadataPredicate &, const MetadataPredicate &) = default;
};

/// What a predicate may ask of one file. The cheap facts (name, kind, size, times) come with
/// the file; the others are read when first asked, so that a file failing a cheap test is
/// never opened. One thread at a time.
class MetadataFacts
{
public:
    virtual ~MetadataFacts() = default;
    /// The name folded (FileIndex::fold()).
    virtual QByteArrayView foldedName() = 0;
    virtual bool isDirectory() = 0;
    /// The name's extension as the kind table reads it: lower case, none without one.
    virtual QString extension() = 0;
    virtual std::optional<qint64> size() = 0;
    virtual std::optional<QDateTime> modified() = 0;
    virtual std::optional<QDateTime> created() = 0;
    /// The file's text folded, or none when it has no text.
    virtual std::optional<QByteArray> foldedText() = 0;
    virtual QStringList authors() = 0;
    virtual QStringList tags() = 0;
};

/// A predicate made ready to test many files: arguments folded once, the parts of each `and`
/// and `or` ordered cheapest first, so that names, kinds, sizes and times decide before
/// anything is read. Const after construction: one matcher may serve several threads, each
/// with its own facts.
class MetadataMatcher
{
public:
    explicit MetadataMatcher(const MetadataPredicate &predicate);
    ~MetadataMatcher();
    MetadataMatcher(MetadataMatcher &&) noexcept;
    MetadataMatcher &operator=(MetadataMatcher &&) noexcept;

    bool matches(MetadataFacts &facts) const;
    /// Folded byte strings of which every file that matches holds one in its name; none when
    /// the predicate offers no such strings (a file may match by its contents, tags …).
    std::optional<QList<QByteArray>> nameAnchors() const;

    /// "*" any run of characters, "?" exactly one, over the whole folded text. Pure.
    static bool like(QByteArrayView foldedPattern, QByteArrayView folded);

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace wf
