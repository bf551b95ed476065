/*
 * Answers a search request from the rows of a FileIndex, without touching the files themselves.
 * search() settles the scope, makePlan() folds the request once into a Plan, and runSearch() hands
 * each range of rows to a Worker of its own. A worker gathers candidate rows, lets match() check
 * them in full, and keeps the best-scored hits; runSearch() then merges, sorts and cuts the lists.
 * Plan and index are only read while workers run, and each worker has its own caches, so the
 * threads share just the countdown that tells the caller they are done. The index must therefore
 * stay unchanged until the search returns.
 */
#include "search/IndexSearch.h"

#include "platform/Collation.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "search/FileIndex.h"
#include "search/KindConformance.h"

#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace wf {

namespace {

using Row = FileIndex::Row;
using Node = IndexSearch::Node;
using Case = Node::Case;

// Stays below kWordBits, so that each word of a plan has its own bit in Folder::words. Words past
// this count are left out of the plan and do not narrow the search.
constexpr int kMaxWords = 30;
constexpr int kWordBits = 32;
// The thread count of the pool in rangeThreads(). More ranges than this still run, but wait for a
// free thread.
constexpr int kMaxRanges = 8;

// Zero means no cap. It is read once at the start of each runSearch(), so a change does not affect
// a search already under way.
std::atomic<int> g_maxRanges{0};

/// The order hits are kept in: the better score first, then the newer, then by row so that the
/// order is total. Cheap, for the workers' many trims; the hits finally kept then come in name
/// order among equals (orderEqualsByName).
bool keptBefore(const FileIndex &index, const IndexSearch::Hit &a, const IndexSearch::Hit &b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (index.modified[a.id] != index.modified[b.id])
        return index.modified[a.id] > index.modified[b.id];
    return a.id < b.id;
}

/// Puts each run of hits with equal scores and times in order by name as people read names
/// ("letter 2" before "letter 10"), then by row: a walk lists a folder in the disk's own order,
/// which means nothing to the person. `hits` are in keptBefore() order. Each name's collation
/// key is made once, and only for hits that share their place with another.
void orderEqualsByName(QList<IndexSearch::Hit> &hits, const FileIndex &index)
{
    // Must test the same two values that keptBefore() compares ahead of the row, or the runs found
    // here would not be whole.
    const auto same = [&](const IndexSearch::Hit &a, const IndexSearch::Hit &b) {
        return a.score == b.score && index.modified[a.id] == index.modified[b.id];
    };
    for (qsizetype first = 0; first < hits.size();) {
        qsizetype end = first + 1;
        while (end < hits.size() && same(hits[first], hits[end]))
            ++end;
        if (end - first > 1) {
            platform::CollationKeys keys;
            keys.reserve(end - first, (end - first) * 16);
            // Positions relative to the run's start, which are also the positions of the keys.
            // After the sort, an order of 2, 0, 1 means that the run's third hit comes first.
            std::vector<qsizetype> order;
            order.reserve(std::size_t(end - first));
            for (qsizetype i = first; i < end; ++i) {
                keys.append(index.name(hits[i].id));
                order.push_back(i - first);
            }
            // The run is in row order already: a stable sort keeps it among equal names.
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys.compare(a, keys, b) < 0; });
            // A copy is needed because the loop below writes over the same places it would
            // otherwise still have to read.
            const QList<IndexSearch::Hit> run = hits.mid(first, end - first);
            for (qsizetype i = 0; i < end - first; ++i)
                hits[first + i] = run[order[std::size_t(i)]];
        }
        first = end;
    }
}

// A "[" alone does not make a text a pattern: "a[1]" is looked up literally, while in "a[1]*" the
// brackets are a set.
bool hasWildcard(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?');
}

// ---- patterns ------------------------------------------------------------------------------

/// The end of the bracket expression that starts at `open` (the index just past its "]"), or
/// none when it is never closed. A "]" right after "[" or "[!" belongs to the set.
std::optional<qsizetype> bracketEnd(QByteArrayView pattern, qsizetype open)
{
    // In "[]a]" the "]" at 1 is stepped over as a member, the loop passes "a", and the "]" at 3
    // closes the set, so the result is 4.
    qsizetype at = open + 1;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^'))
        ++at;
    if (at < pattern.size() && pattern[at] == ']')
        ++at;
    for (; at < pattern.size(); ++at) {
        if (pattern[at] == '\\')
            ++at; // the next byte is a member, "]" included
        else if (pattern[at] == ']')
            return at + 1;
    }
    return std::nullopt;
}

/// Whether `byte` is in the set of the bracket expression pattern[open, end).
bool inBracket(QByteArrayView pattern, qsizetype open, qsizetype end, uchar byte)
{
    // Needs an `end` that bracketEnd() returned for this `open`; that guarantees a byte after "["
    // and a closing "]" at end - 1.
    qsizetype at = open + 1;
    bool negated = false;
    if (pattern[at] == '!' || pattern[at] == '^') {
        negated = true;
        ++at;
    }
    bool found = false;
    const qsizetype last = end - 1; // the closing "]"
    // Each turn takes one member or one range. In "[a-c]" the first turn reads low "a" and high
    // "c" and lands on the closing bracket. In "[a-]" no byte is left for an upper end, so the "-"
    // is read in the next turn as a member.
    while (at < last) {
        uchar low = uchar(pattern[at]);
        if (low == '\\' && at + 1 < last) {
            ++at;
            low = uchar(pattern[at]);
        }
        ++at;
        uchar high = low;
        if (at + 1 < last && pattern[at] == '-') {
            high = uchar(pattern[at + 1]);
            // An escaped upper end takes one byte more, so `at` moves a step further than for a
            // plain one.
            if (high == '\\' && at + 2 < last) {
                high = uchar(pattern[at + 2]);
                ++at;
            }
            at += 2;
        }
        // A range written backwards, such as "c-a", holds no byte, since none is both at least "c"
        // and at most "a".
        if (byte >= low && byte <= high)
            found = true;
    }
    return found != negated;
}

/// One step of the pattern at `p` against the byte at `n`: the next pattern position when
/// the byte is taken, none when it does not match. Wildcard stars are handled by the caller.
std::optional<qsizetype> matchOne(QByteArrayView pattern, qsizetype p, uchar byte)
{
    // A "*" that got here would be compared as a plain byte, so the caller has to take stars out
    // first.
    const char c = pattern[p];
    if (c == '?')
        return p + 1;
    if (c == '[') {
        if (const std::optional<qsizetype> end = bracketEnd(pattern, p))
            return inBracket(pattern, p, *end, byte) ? std::optional(*end) : std::nullopt;
        return uchar(c) == byte ? std::optional(p + 1) : std::nullopt; // an unclosed "[" is itself
    }
    if (c == '\\') {
        // A final "\\" escapes nothing and matches nothing, as fnmatch has it.
        if (p + 1 >= pattern.size())
            return std::nullopt;
        return uchar(pattern[p + 1]) == byte ? std::optional(p + 2) : std::nullopt;
    }
    return uchar(c) == byte ? std::optional(p + 1) : std::nullopt;
}

/// The longest literal run of a folded pattern outside brackets, the first of equal ones.
QByteArray anchorOf(QByteArrayView pattern)
{
    // Every name the pattern matches must contain this run, which lets candidates() look it up
    // instead of trying each row. For "re*port?x" the runs are "re", "port" and "x", and "port" is
    // returned. A pattern such as "*?" gives an empty result, meaning there is nothing to look up.
    QByteArray best;
    QByteArray run;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (qsizetype at = 0; at < pattern.size();) {
        const char c = pattern[at];
        // A backslash only ends the run. The byte after it is then read like any other, so an
        // escaped star also separates; that can shorten the anchor but does not put a byte in it
        // that a matching name could lack.
        if (c == '*' || c == '?' || c == '\\' || c == '\0') {
            endRun();
            ++at;
        } else if (c == '[') {
            endRun();
            const std::optional<qsizetype> end = bracketEnd(pattern, at);
            at = end ? *end : at + 1; // an unclosed "[" separates by itself
        } else {
            run += c;
            ++at;
        }
    }
    endRun();
    return best;
}

// Worked out once per term in node(), so that isKind() can build its cache key for each row
// without going over the identifier again.
quint64 kindHash(const QString &identifier)
{
    // FNV-1a of the identifier's bytes: equal exactly for equal identifiers within a search.
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char c : identifier.toUtf8())
        h = (h ^ uchar(c)) * 0x100000001b3ULL;
    return h;
}

// Shared by sizes and times. `value` is the row's side and `bound` the query's, so atLeast reads
// as "the row has at least the bound".
template<typename T>
bool compares(SearchQuery::Comparison comparison, T value, T bound)
{
    switch (comparison) {
    case SearchQuery::Comparison::atLeast: return value >= bound;
    case SearchQuery::Comparison::atMost: return value <= bound;
    case SearchQuery::Comparison::above: return value > bound;
    case SearchQuery::Comparison::below: return value < bound;
    case SearchQuery::Comparison::equal: return value == bound;
    }
    return false;
}

// The low end of a Between always belongs to it, the high end only with includesHigh: from 10 to
// 20 without it, 10 passes and 20 does not.
bool passesSize(const SearchQuery::NumberTest &test, qint64 size)
{
    if (const auto *compare = std::get_if<SearchQuery::Compare<qint64>>(&test))
        return compares(compare->comparison, size, compare->bound);
    const auto &between = std::get<SearchQuery::Between<qint64>>(test);
    return size >= between.low && (between.includesHigh ? size <= between.high : size < between.high);
}

// Brings a date to the unit of the index's modification times: 1999 ms becomes 1 s.
qint64 seconds(const QDateTime &date)
{
    return date.toMSecsSinceEpoch() / 1000; // whole seconds, the fraction dropped
}

// Both sides are whole seconds here, so `equal` accepts a file modified at any moment of the
// bound's second.
bool passesDate(const SearchQuery::DateTest &test, qint64 time)
{
    if (const auto *compare = std::get_if<SearchQuery::Compare<QDateTime>>(&test))
        return compares(compare->comparison, time, seconds(compare->bound));
    const auto &between = std::get<SearchQuery::Between<QDateTime>>(test);
    const qint64 low = seconds(between.low);
    const qint64 high = seconds(between.high);
    return time >= low && (between.includesHigh ? time <= high : time < high);
}

// ---- the search ----------------------------------------------------------------------------

struct Plan {
    // Borrowed, not copied: the request has to outlive the plan. runSearch() ensures it by waiting
    // for its workers before it returns.
    const IndexSearch::Request *request = nullptr;
    qsizetype limit = 0;
    // The row of the folder searched in, or -1 for the whole index. It is signed and wider than a
    // row so that -1 cannot equal one.
    qint64 scope = -1;
    // Folded plain words, all of which must be found, either in the row's own name or in that of a
    // folder above it. At least one must be in the row's own name.
    QList<QByteArray> words;
    // Tests that must all pass. Unlike the words, they look only at the row itself and not at the
    // folders above.
    QList<Node> conditions;
    // Rows of other roots whose path lies below the scope folder. Their parent is none, so walking
    // up from inside them would not reach the scope.
    QList<Row> nested;
    QHash<Row, qint32> boosts;
    // Folded, each with its leading dot; a file passes when its name ends in one of them.
    QList<QByteArray> extensions;
    // This bound is included, and the one in modifiedBefore is not, so adjoining periods do not
    // share a file.
    std::optional<qint64> modifiedFrom;
    std::optional<qint64> modifiedBefore;
    qint64 now = 0;
};

// What the rows directly inside one folder take over from it and its ancestors. Bit w of `words`
// is set when word w occurs in the name of this folder or of one above it, a root's name excepted.
// `depth` is 0 for a root or the scope folder and grows by one per level below.
struct Folder {
    bool inScope = false;
    bool hidden = false;
    qint16 depth = 0;
    quint32 words = 0;
};

// Cache key for one extension asked about one kind. `letters` packs the bytes of the folded
// extension, with bit 60 set for a folder; `type` is the hash of the kind's identifier.
struct KindKey {
    quint64 letters = 0;
    quint64 type = 0;
    friend bool operator==(const KindKey &, const KindKey &) = default;
};

size_t qHash(const KindKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.letters, key.type);
}

// Searches one range of rows on one thread. Its caches have no locks, so an instance must not be
// shared between threads. Call run() first, then takeHits().
class Worker
{
public:
    Worker(const Plan &plan, const FileIndex &index) : m_plan(plan), m_index(index) { }

    // Returns how many rows matched, which can be far more than the hits kept. Candidates may
    // include rows that do not match, but must not miss one that does.
    qint64 run(Row from, Row to)
    {
        const QList<Row> candidates = this->candidates(from, to);
        qint64 count = 0;
        for (const Row row : candidates)
            count += match(row) ? 1 : 0;
        // keep() lets the list grow well past the limit before cutting it, so what is left over is
        // cut here.
        if (m_hits.size() > m_plan.limit)
            trim();
        return count;
    }

    // Moves the list out, so it gives the hits only once.
    QList<IndexSearch::Hit> takeHits() { return std::move(m_hits); }

    // Evaluates a condition tree for one row. `flags` must be that row's own flags, which match()
    // has already read.
    bool test(const Node &node, Row row, quint8 flags)
    {
        switch (node.which) {
        case Case::contains: return m_index.offset(node.bytes, row, 0).has_value();
        case Case::pattern:
            // The stored pattern ends in its 0 byte, as a name does in the folded column.
            return IndexSearch::matchesPattern(QByteArrayView(node.bytes).chopped(1), m_index.foldedName(row));
        // `bytes` starts with the dot. The name has to be longer than it, so a file called just
        // ".txt" does not have that extension.
        case Case::ext: {
            const QByteArrayView name = m_index.foldedName(row);
            return name.size() > node.bytes.size() && name.endsWith(node.bytes);
        }
        case Case::kind: return isKind(node.identifier, node.hash, row, flags);
        // A folder fails every size test, and for that reason passes the negation of one.
        case Case::size: return !(flags & FileIndex::directory) && passesSize(node.sizeTest, m_index.size(row));
        case Case::modified: return passesDate(node.dateTest, qint64(m_index.modified[row]));
        // Without operands this holds for every row, while an or_ without operands holds for none.
        case Case::and_:
            return std::all_of(node.operands.begin(), node.operands.end(), [&](const Node &n) { return test(n, row, flags); });
        case Case::or_:
            return std::any_of(node.operands.begin(), node.operands.end(), [&](const Node &n) { return test(n, row, flags); });
        case Case::not_: return !test(node.operands.constFirst(), row, flags);
        case Case::never: return false;
        }
        return false;
    }

private:
    QList<Row> rowsHolding(const QList<QByteArray> &strings, Row from, Row to) const
    {
        QList<Row> rows;
        for (const QByteArray &bytes : strings)
            rows += m_index.rows(bytes, from, to, std::numeric_limits<qsizetype>::max());
        // A row holding two of the strings is listed twice by now; without this step it would be
        // matched, counted and kept twice.
        if (strings.size() > 1) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
        return rows;
    }

    QList<Row> candidates(Row from, Row to) const
    {
        // match() wants at least one word in the row's own name, so rows holding any of the words
        // are enough. For the words "report" and "2023", the file report.pdf in a folder 2023 is
        // reached through "report".
        if (!m_plan.words.isEmpty())
            return rowsHolding(m_plan.words, from, to);
        // All conditions must pass, so the first one that can name its strings is enough to narrow
        // the rows; match() still tests the rest.
        for (const Node &condition : m_plan.conditions) {
            if (const std::optional<QList<QByteArray>> anchors = condition.anchors())
                return rowsHolding(*anchors, from, to);
        }
        // Nothing narrows the search, so every row of the range is taken, except those marked as
        // removed.
        QList<Row> rows;
        for (Row row = from; row < std::min(to, m_index.count()); ++row) {
            if (!(quint8(m_index.flags[row]) & FileIndex::removed))
                rows.append(row);
        }
        return rows;
    }

    /// What a row inside folder `row` inherits from it and the folders above.
    Folder folder(Row row)
    {
        if (const auto known = m_folders.constFind(row); known != m_folders.cend())
            return *known;
        // Up to the nearest folder already known (or a root), then back down.
        QList<Row> chain;
        std::optional<Folder> above;
        // For a folder c in b in the root a, with nothing known yet, the chain becomes c, b, a.
        // The loop below then works out a, b and c in that order, since each needs the result of
        // the one above.
        for (Row at = row;;) {
            if (const auto known = m_folders.constFind(at); known != m_folders.cend()) {
                above = *known;
                break;
            }
            chain.append(at);
            const Row parent = m_index.parents[at];
            // A parent is expected to have a lower row than its child. Stopping where that does
            // not hold makes sure the walk ends.
            if (parent == FileIndex::none || parent >= at)
                break;
            at = parent;
        }
        Folder current = above.value_or(Folder());
        for (qsizetype i = chain.size() - 1; i >= 0; --i) {
            const Row at = chain[i];
            Folder next;
            // A root starts afresh with depth 0, no words and not hidden. Whether its contents are
            // in scope is settled here, and the folders below inherit the answer.
            if (m_index.parents[at] == FileIndex::none) {
                next.inScope = m_plan.scope < 0 || qint64(at) == m_plan.scope || m_plan.nested.contains(at);
            } else {
                next.words = current.words;
                for (int w = 0; w < std::min<qsizetype>(m_plan.words.size(), kWordBits); ++w) {
                    if (m_index.offset(m_plan.words[w], at, 0))
                        next.words |= 1u << w;
                }
                // Depth and hidden start again at the scope folder, so a search inside a hidden
                // folder does not treat everything there as hidden. The words found so far stay,
                // so names above the scope still count.
                if (qint64(at) == m_plan.scope) {
                    next.inScope = true;
                } else {
                    next.inScope = current.inScope;
                    next.hidden = current.hidden || (quint8(m_index.flags[at]) & FileIndex::hidden);
                    next.depth = qint16(std::min<int>(current.depth + 1, SHRT_MAX));
                }
            }
            m_folders.insert(at, next);
            current = next;
        }
        return current;
    }

    // Rates how well one word fits the name, given its first `offset` there. For "letter",
    // "letter.txt" gets 1000 + 24, "letters.txt" 700 + 21, "my letter.txt" 500 + 18 and
    // "newsletter" 300 + 24. Coverage is at most 40, so a better kind of match always outweighs
    // it.
    qint32 wordScore(const QByteArray &word, quint32 offset, Row row) const
    {
        const QByteArrayView name = m_index.foldedName(row);
        const qint64 w = word.size();
        const qint64 length = name.size();
        const qint32 coverage = qint32(40 * w / length);
        if (offset == 0) {
            if (w == length)
                return 1000 + coverage;
            // The word is the whole name up to its only remaining dot, which counts like a full
            // match. The index w is valid, because the name is longer than the word here.
            if (name[w] == '.' && !name.sliced(w + 1).contains('.'))
                return 1000 + coverage;
            return 700 + coverage;
        }
        // The first occurrence may lie inside a longer word and a later one at a word's start, so
        // each is looked at until one qualifies. Position 0 was dealt with above, so there is a
        // byte before each occurrence.
        for (std::optional<quint32> at = offset; at; at = m_index.offset(word, row, *at + 1)) {
            const uchar before = uchar(name[*at - 1]);
            const uchar first = uchar(name[*at]);
            // strchr() also finds the 0 that ends its string, hence the separate test for a 0
            // byte.
            if (std::strchr(" (-.[_", before) && before != 0)
                return 500 + coverage;
            // A change between digit and non-digit starts a word, as for "07" in "track07".
            const bool digitBefore = before >= '0' && before <= '9';
            const bool digitFirst = first >= '0' && first <= '9';
            if (digitBefore != digitFirst)
                return 500 + coverage;
            // Folded names have lost their case, so the index is asked for it: "letter" starts a
            // word in "myLetter".
            if (m_index.isCapital(row, *at) && !m_index.isCapital(row, *at - 1))
                return 500 + coverage;
        }
        return 300 + coverage;
    }

    bool isKind(const QString &identifier, quint64 hash, Row row, quint8 flags)
    {
        const bool directory = flags & FileIndex::directory;
        if (identifier == u"public.folder")
            return directory && !(flags & FileIndex::package);
        const QByteArrayView name = m_index.foldedName(row);
        if (name.size() < 2)
            return false;
        std::optional<QByteArrayView> extension;
        // Looks back from the end for the last dot. An extension has at most 7 bytes, which fill
        // 56 bits of the key and leave bit 60 free for the folder mark; a longer one counts as
        // none. A dot at the very end or the very start gives no extension either.
        for (qsizetype back = 1; back <= 8 && back <= name.size(); ++back) {
            const qsizetype at = name.size() - back;
            if (name[at] != '.')
                continue;
            if (back > 1 && at > 0)
                extension = name.sliced(at + 1);
            break;
        }
        if (!extension)
            return false;
        quint64 letters = directory ? 1ULL << 60 : 0;
        // The first byte goes lowest: "gz" becomes 0x7a67.
        for (qsizetype i = 0; i < extension->size(); ++i)
            letters |= quint64(uchar((*extension)[i])) << (8 * i);
        const KindKey key{letters, hash};
        // Rows with the same extension share one answer, negative ones included, so a worker makes
        // the conformance lookup once per extension and kind.
        if (const auto known = m_kinds.constFind(key); known != m_kinds.cend())
            return *known;
        bool answer = false;
        // A folder is of no kind but the folder kind: there are no packages here.
        if (!directory) {
            const QString actual = m_index.name(row);
            const QStringView actualExtension = platform::ContentTypes::pathExtension(actual);
            if (const std::optional<QString> type = KindConformance::typeForExtension(actualExtension.toString().toLower()))
                answer = KindConformance::conforms(identifier, *type);
        }
        m_kinds.insert(key, answer);
        return answer;
    }

    // Decides whether a row is a hit and, if so, hands it to keep(). The flag and scope checks
    // come first because they are cheap compared with the name lookups after them.
    bool match(Row row)
    {
        const IndexSearch::Request &request = *m_plan.request;
        // A root has no parent and is itself never a hit.
        const Row parent = m_index.parents[row];
        if (parent == FileIndex::none)
            return false;
        const quint8 flags = quint8(m_index.flags[row]);
        if ((flags & FileIndex::hidden) && !request.includeHidden)
            return false;
        if (request.directChildrenOnly && qint64(parent) != m_plan.scope)
            return false;
        // Candidates in a row often share their parent, and remembering the last one saves even
        // the hash lookup in folder().
        if (qint64(parent) != m_lastParent) {
            m_lastFolder = folder(parent);
            m_lastParent = parent;
        }
        const Folder &inside = m_lastFolder;
        if (!inside.inScope)
            return false;
        if (inside.hidden && !request.includeHidden)
            return false;

        qint32 base = 0;
        if (!m_plan.words.isEmpty()) {
            // The weakest word decides the base score. For "letter 2023", letter.txt in a folder
            // 2023 has 1024 for the first word and 150 for the second, so its base is 150.
            qint32 best = std::numeric_limits<qint32>::max();
            bool found = false;
            const qsizetype length = m_index.foldedName(row).size();
            for (int i = 0; i < m_plan.words.size(); ++i) {
                const QByteArray &word = m_plan.words[i];
                const std::optional<quint32> at = length >= word.size() ? m_index.offset(word, row, 0) : std::nullopt;
                if (at) {
                    found = true;
                    // A word that is in the name is rated by the name alone, whether or not a
                    // folder above holds it too.
                    best = std::min(best, wordScore(word, *at, row));
                } else if (i >= kWordBits || !(inside.words & (1u << i))) {
                    return false;
                } else {
                    // A word found only in a folder above is worth less than any match in the
                    // name, which gives 300 or more.
                    best = std::min(best, 150);
                }
            }
            // Without this, a folder whose name holds all the words would make everything below it
            // a hit.
            if (!found)
                return false;
            base = best;
        }
        for (const Node &condition : m_plan.conditions) {
            if (!test(condition, row, flags))
                return false;
        }
        if (!m_plan.extensions.isEmpty()) {
            if (flags & FileIndex::directory)
                return false;
            const QByteArrayView name = m_index.foldedName(row);
            if (std::none_of(m_plan.extensions.begin(), m_plan.extensions.end(),
                             [&](const QByteArray &e) { return name.size() > e.size() && name.endsWith(e); }))
                return false;
        }
        const qint64 time = m_index.modified[row];
        if ((m_plan.modifiedFrom && time < *m_plan.modifiedFrom) || (m_plan.modifiedBefore && time >= *m_plan.modifiedBefore))
            return false;
        // minSize is included and maxSize is not. Setting either one leaves folders out
        // altogether.
        if (request.minSize || request.maxSize) {
            if (flags & FileIndex::directory)
                return false;
            const qint64 size = m_index.size(row);
            if ((request.minSize && size < *request.minSize) || (request.maxSize && size >= *request.maxSize))
                return false;
        }
        keep(row, score(row, flags, inside, base));
        return true;
    }

    qint32 score(Row row, quint8 flags, const Folder &inside, qint32 base) const
    {
        // Counting in units of 4096 bytes keeps the score within 32 bits for very large files: 1
        // MiB scores 256. Files that fall in the same unit tie, and the newer one comes first.
        if (m_plan.request->order == IndexSearch::Order::largest)
            return qint32(std::min<qint64>(m_index.size(row) >> 12, std::numeric_limits<qint32>::max()));
        // Summed in 64 bits so that a large boost cannot overflow before the clamp at the end.
        qint64 total = base;
        const qint64 age = m_plan.now - qint64(m_index.modified[row]);
        // The steps are 7, 30 and 365 days in seconds. A time later than `now` gives a negative
        // age and counts as the newest step.
        total += age < 604'800 ? 60 : age < 2'592'000 ? 40 : age < 31'536'000 ? 20 : 0;
        // Depth 2 costs nothing, depth 3 costs 3, and from depth 10 on the cost stays at 24.
        if (inside.depth >= 2)
            total -= std::min(3 * inside.depth - 6, 24);
        if (flags & FileIndex::directory)
            total += 10;
        if ((flags & FileIndex::hidden) || inside.hidden)
            total -= 200;
        total += m_plan.boosts.value(row, 0);
        return qint32(std::clamp<qint64>(total, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    }

    // The hits a worker keeps follow the final order (score, then the newer time, then the
    // lower row) in the trim and at the floor alike: then a range's kept hits are its best
    // ones in that order, and the best of all ranges together are the best of the index,
    // however many ranges the machine's processors make.
    void keep(Row row, qint32 score)
    {
        const IndexSearch::Hit hit{row, score};
        // The floor is the last hit that survived the latest trim. A hit that does not come before
        // it already has `limit` better ones ahead and cannot be in the result.
        if (m_floor && !before(hit, *m_floor))
            return;
        // Trimming only at eight times the limit spares a sort per hit: with a limit of 100 the
        // list grows to 801 and is then cut to 100. With a limit of 0 each hit is dropped at once,
        // yet still counted.
        const bool full = m_hits.size() >= 8 * m_plan.limit;
        m_hits.append(hit);
        if (full)
            trim();
    }

    bool before(const IndexSearch::Hit &a, const IndexSearch::Hit &b) const { return keptBefore(m_index, a, b); }

    // Leaves the best `limit` hits in keptBefore() order and raises the floor to the last of them.
    // A list within the limit is left as it is, unsorted, which is why runSearch() sorts again.
    void trim()
    {
        const qsizetype limit = m_plan.limit;
        if (m_hits.size() <= limit)
            return;
        std::sort(m_hits.begin(), m_hits.end(), [this](const IndexSearch::Hit &a, const IndexSearch::Hit &b) { return before(a, b); });
        m_hits.resize(limit);
        if (!m_hits.isEmpty())
            m_floor = m_hits.last();
    }

    const Plan &m_plan;
    const FileIndex &m_index;
    QHash<Row, Folder> m_folders;
    QHash<KindKey, bool> m_kinds;
    // -1 stands for no parent yet; it equals no row, so the first match() fills m_lastFolder.
    qint64 m_lastParent = -1;
    Folder m_lastFolder;
    QList<IndexSearch::Hit> m_hits;
    std::optional<IndexSearch::Hit> m_floor; ///< only a hit before it is kept; none: any
};

/// The threads the ranges run on: of their own, so that a search started on a shared pool's
/// thread never waits for a job queued behind itself.
QThreadPool &rangeThreads()
{
    // Created on first use and never deleted, so no pool destructor runs at exit to wait for its
    // threads.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(kMaxRanges);
        threads->setObjectName(QStringLiteral("IndexSearch"));
        return threads;
    }();
    return *pool;
}

// Prepares all that does not depend on the single row, so that workers fold no text and look up no
// path again. `scope` is a row or -1.
Plan makePlan(const IndexSearch::Request &request, const FileIndex &index, qint64 scope)
{
    Plan plan;
    plan.request = &request;
    plan.limit = std::max(request.limit, 0);
    plan.scope = scope;
    if (request.query) {
        for (const SearchQuery &term : request.query->topLevelTerms()) {
            // Only plain text at the top level becomes a word. Text with a wildcard, and text
            // nested in an or_ or not_, becomes a condition on the row's own name.
            if (term.which == SearchQuery::Case::text && !hasWildcard(term.value)) {
                QByteArray word = FileIndex::fold(term.value);
                if (!word.isEmpty() && plan.words.size() < kMaxWords)
                    plan.words.append(std::move(word));
            } else {
                plan.conditions.append(IndexSearch::node(term));
            }
        }
    }
    // Other roots inside the scope folder are part of it.
    if (scope >= 0 && index.roots.size() > 1) {
        const QString path = index.path(Row(scope));
        // The closing slash keeps "/data2" from passing as inside "/data". The root folder "/"
        // already ends in one.
        const QString inside = path.endsWith(u'/') ? path : path + u'/';
        for (const Row root : index.roots) {
            if (qint64(root) != scope && index.isLive(root) && index.name(root).startsWith(inside))
                plan.nested.append(root);
        }
    }
    for (auto it = request.boosts.cbegin(); it != request.boosts.cend(); ++it) {
        // A boosted path that has no row in the index is passed over.
        const std::optional<FileIndex::Row> row = index.row(it.key());
        if (!row)
            continue;
        // Two paths that reach one row (spellings the lookup takes as one): the larger wins.
        const auto known = plan.boosts.constFind(*row);
        if (known == plan.boosts.cend() || *known < it.value())
            plan.boosts.insert(*row, it.value());
    }
    for (const QString &extension : request.extensions)
        plan.extensions.append('.' + FileIndex::fold(extension));
    if (request.modifiedFrom)
        plan.modifiedFrom = seconds(*request.modifiedFrom);
    if (request.modifiedBefore)
        plan.modifiedBefore = seconds(*request.modifiedBefore);
    plan.now = seconds(request.now.isValid() ? request.now : QDateTime::currentDateTimeUtc());
    return plan;
}

// Splits the search over the ranges, waits for all of them and merges their hits. `scope` must be
// a row of this index, or -1 for all of it.
IndexSearch::Result runSearch(const IndexSearch::Request &request, const FileIndex &index, qint64 scope)
{
    QList<FileIndex::Range> ranges = index.searchChunks();
    if (const int most = g_maxRanges.load(); most > 0 && ranges.size() > most) {
        const Row rows = index.count();
        // Rounded up, so that no more than `most` ranges come out: 10 rows over 3 give a step of 4
        // and the ranges 0 to 4, 4 to 8 and 8 to 10.
        const quint32 step = quint32((quint64(rows) + quint64(most) - 1) / quint64(most));
        ranges.clear();
        // Counted in 64 bits, so that adding the step near the highest row cannot wrap around.
        for (quint64 from = 0; from < rows; from += step)
            ranges.append({Row(from), Row(std::min<quint64>(from + step, rows))});
    }
    struct Slot {
        QList<IndexSearch::Hit> hits;
        qint64 count = 0;
    };
    QList<Slot> slots(ranges.size());
    // Built before any thread starts, and constant from then on, so the workers read it without a
    // lock.
    const Plan plan = makePlan(request, index, scope);
    const auto runRange = [&](qsizetype i) {
        Worker worker(plan, index);
        slots[i].count = worker.run(ranges[i].from, ranges[i].to);
        slots[i].hits = worker.takeHits();
    };
    if (ranges.size() > 1) {
        std::mutex lock;
        std::condition_variable done;
        // Set to its full value before the first job starts; otherwise an early job could bring it
        // to zero while others are still to come.
        qsizetype remaining = ranges.size() - 1;
        for (qsizetype i = 1; i < ranges.size(); ++i) {
            rangeThreads().start([&, i] {
                runRange(i);
                // Notifying under the lock keeps `done` alive during the call, because the waiting
                // thread can return and destroy it only after the lock is released.
                std::lock_guard guard(lock);
                if (--remaining == 0)
                    done.notify_one();
            });
        }
        // The calling thread takes the first range itself instead of idling until the others
        // finish.
        runRange(0);
        std::unique_lock guard(lock);
        // The jobs refer to locals of this function, so it must not return before the last one is
        // through. The condition also covers jobs that finished before the wait began.
        done.wait(guard, [&] { return remaining == 0; });
    } else if (ranges.size() == 1) {
        runRange(0);
    }

    IndexSearch::Result result;
    qint64 total = 0;
    for (Slot &slot : slots) {
        result.hits += slot.hits;
        // The total counts every match, including those beyond the limit, so it can be larger than
        // the number of hits.
        total += slot.count;
    }
    std::sort(result.hits.begin(), result.hits.end(),
              [&](const IndexSearch::Hit &a, const IndexSearch::Hit &b) { return keptBefore(index, a, b); });
    if (result.hits.size() > request.limit)
        result.hits.resize(std::max(request.limit, 0));
    // Done after the cut, so collation keys are made for at most `limit` names. Names thus order
    // the hits kept but do not choose them.
    orderEqualsByName(result.hits, index);
    result.total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    return result;
}

} // namespace

// Gives strings of which every matching name holds at least one, or none when no such list exists
// and the rows must be scanned. A kind, size, date or negated term gives none.
std::optional<QList<QByteArray>> IndexSearch::Node::anchors() const
{
    switch (which) {
    case Case::contains:
    case Case::ext: return QList<QByteArray>{bytes};
    case Case::pattern:
        if (anchor.isEmpty())
            return std::nullopt;
        return QList<QByteArray>{anchor};
    case Case::and_:
        // All operands must match, so the strings of any single one are enough.
        for (const Node &operand : operands) {
            if (std::optional<QList<QByteArray>> found = operand.anchors())
                return found;
        }
        return std::nullopt;
    case Case::or_: {
        QList<QByteArray> all;
        // A row may match through any operand, so each must contribute. "Extension pdf or name
        // report" gives ".pdf" and "report"; with a size test as one operand the whole or_ gives
        // none.
        for (const Node &operand : operands) {
            const std::optional<QList<QByteArray>> found = operand.anchors();
            if (!found)
                return std::nullopt;
            all += *found;
        }
        return all;
    }
    default: return std::nullopt;
    }
}

// Turns a query term, with its operands, into the folded form that Worker::test() evaluates.
IndexSearch::Node IndexSearch::node(const SearchQuery &term)
{
    using Q = SearchQuery::Case;
    Node node;
    switch (term.which) {
    case Q::text:
    case Q::name:
        if (hasWildcard(term.value)) {
            node.which = Case::pattern;
            node.bytes = FileIndex::fold(term.value);
            // Taken before the 0 byte is appended, which belongs to the stored form only; test()
            // chops it off again.
            node.anchor = anchorOf(node.bytes);
            node.bytes.append('\0');
        } else {
            node.bytes = FileIndex::fold(term.value);
            // Text that folds to nothing matches no row here, whereas makePlan() simply leaves out
            // such a word at the top level.
            node.which = node.bytes.isEmpty() ? Case::never : Case::contains;
        }
        break;
    case Q::ext:
        node.which = Case::ext;
        node.bytes = FileIndex::fold(QLatin1Char('.') + term.value);
        break;
    case Q::kind:
        node.which = Case::kind;
        node.identifier = term.value;
        node.hash = kindHash(term.value);
        break;
    case Q::size:
        node.which = Case::size;
        node.sizeTest = term.sizeTest;
        break;
    case Q::date:
        if (term.dateField == SearchQuery::DateField::modified) {
            node.which = Case::modified;
            node.dateTest = term.dateTest;
        }
        break;
    // These terms get no test of their own. canAnswer() returns false for a query that has one, so
    // it should be asked before searching.
    case Q::contents:
    case Q::author:
    case Q::tag: break;
    case Q::and_:
    case Q::or_:
        node.which = term.which == Q::and_ ? Case::and_ : Case::or_;
        for (const SearchQuery &operand : term.operands)
            node.operands.append(IndexSearch::node(operand));
        break;
    case Q::not_:
        node.which = Case::not_;
        node.operands.append(IndexSearch::node(term.operands.constFirst()));
        break;
    }
    return node;
}

// The pattern has to cover the whole name: "rep*" does not match "my report". Both sides must be
// folded alike beforehand. With "*ab" on "aab", "b" fails on the second "a", the star takes the
// first "a", and the retry from there succeeds.
bool IndexSearch::matchesPattern(QByteArrayView pattern, QByteArrayView name)
{
    // Greedy with one saved star: on a mismatch the last star takes one more byte and the
    // rest is tried again. Only the last star ever moves, which bounds the work by the two
    // lengths' product whatever the number of stars.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pattern.size()) {
            if (const std::optional<qsizetype> next = matchOne(pattern, p, uchar(name[n]))) {
                p = *next;
                ++n;
                continue;
            }
        }
        // With no star passed yet there is nothing to stretch, so the mismatch is final.
        if (starP < 0)
            return false;
        p = starP;
        n = ++starN;
    }
    // The name is used up; stars left over match the empty rest, and anything else left means no
    // match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Applies to every later search in the process. Zero or less lifts the cap.
void IndexSearch::setMaxRangesForTesting(int ranges)
{
    g_maxRanges = ranges;
}

IndexSearch::Result IndexSearch::search(const Request &request, const FileIndex &index)
{
    if (!request.scope)
        return runSearch(request, index, -1);
    // Tells the caller that the index does not cover this folder, which is different from a search
    // that found nothing.
    Result unindexed;
    unindexed.scopeIsIndexed = false;
    // The index's roots are canonical paths, so a scope reached through a symlink has to be
    // resolved before the lookup.
    const std::optional<FileIndex::Nearest> nearest = index.nearestRow(platform::resolvingSymlinks(*request.scope));
    if (!nearest || !nearest->complete)
        return unindexed;
    // Only a folder whose contents were walked can answer for what is below it.
    if ((quint8(index.flags[nearest->row]) & (FileIndex::directory | FileIndex::skipped)) != FileIndex::directory)
        return unindexed;
    return runSearch(request, index, nearest->row);
}

// For callers that already have the scope's row. It does not check that the row is a folder whose
// contents were walked.
IndexSearch::Result IndexSearch::search(const Request &request, const FileIndex &index, quint32 scopeRow)
{
    return runSearch(request, index, scopeRow == FileIndex::none ? -1 : qint64(scopeRow));
}

// Whether the index alone can decide this query, from names, sizes, kinds and modification times.
// No query at all is fine, since then only the request's own filters apply.
bool IndexSearch::canAnswer(const std::optional<SearchQuery> &query, bool matchContents)
{
    if (!query)
        return true;
    using Q = SearchQuery::Case;
    switch (query->which) {
    case Q::text:
        // A wildcard is always about names, even when contents are searched too.
        return !matchContents || hasWildcard(query->value);
    case Q::name:
    case Q::ext:
    case Q::kind:
    case Q::size: return true;
    case Q::date: return query->dateField == SearchQuery::DateField::modified;
    case Q::contents:
    case Q::author:
    case Q::tag: return false;
    // One operand the index cannot decide rules out the whole query, even in an or_, where rows
    // matching only through that operand would be missed.
    case Q::and_:
    case Q::or_:
    case Q::not_:
        return std::all_of(query->operands.begin(), query->operands.end(),
                           [&](const SearchQuery &operand) { return canAnswer(operand, matchContents); });
    }
    return false;
}

} // namespace wf
