/*
 * Answers two queries about a git working tree, summary() and changes(), by running git and
 * parsing its raw bytes. Both first collect the filter guards and hand them to every later git
 * step, then pick a base revision, compare the tracked files with it through diff-index, and list
 * the untracked files separately because diff-index does not report them. summary() reduces the
 * result to counts through parseNumstat(), while changes() parses the whole diff with parseDiff()
 * and loads the present lines that FileChange::rows() needs for its gaps. Nothing is kept between
 * calls, so two queries can see two different states of the tree.
 */
#include "terminal/GitWorkingTree.h"

#include "terminal/GitStatusService.h"

#include "platform/Collation.h"
#include "platform/Paths.h"

#include <QtCore/QStringDecoder>

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::GitWorkingTree {

namespace {

constexpr qint64 kTextLimit = 1024 * 1024;
// Bounds only the file reads of summary(): of 250 untracked files all 250 are counted, but lines
// are added for the first 200. changes() reads every one.
constexpr int kSummaryReadLimit = 200;
constexpr char kEmptyTree[] = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// The output as text when it is valid UTF-8, trimmed of white space and line breaks.
std::optional<QString> strictText(const std::optional<QByteArray> &output)
{
    if (!output)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*output);
    // The conversion to QString above is what sets the error flag, so this test has to come after
    // it. Without it, bad bytes would pass as U+FFFD inside a path or a branch name.
    if (decoder.hasError())
        return std::nullopt;
    return text.trimmed();
}

// The whole text must be a number: "12" gives 12, while "", "-", "12x" and a value too large for
// int give none. Callers pick their own default: 0 in parseNumstat(), 1 for a missing count in
// parseRange().
std::optional<int> decimal(QByteArrayView text)
{
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.isEmpty())
        return std::nullopt;
    return value;
}

// Takes the guards as a required argument, where runGit() lets them default to none, so a step
// below cannot leave them out by mistake.
std::optional<QByteArray> git(const QStringList &arguments, const QString &folder, const QList<QByteArray> &guards)
{
    return runGit(arguments, folder, guards);
}

// The diff of the working tree against `base`, by plumbing: the porcelain `git diff` refreshes
// the index and writes it back (running the repository's hooks) whenever it meets a file whose
// stat data alone changed, and diff-index never writes. The flags keep a repository's own
// programs from running and git out of submodules.
QStringList diffArguments(const QString &base, const QStringList &format)
{
    QStringList arguments{QStringLiteral("diff-index")};
    arguments.append(format);
    // The closing "--" makes git read `base` as a revision even when a file has the same name.
    // With -M a moved file is one record with two paths, a form both diff parsers handle.
    arguments.append({QStringLiteral("--no-textconv"), QStringLiteral("--no-ext-diff"),
                      QStringLiteral("--ignore-submodules=dirty"), QStringLiteral("-M"), base, QStringLiteral("--")});
    return arguments;
}

// Whether the folder or one above it holds a ".git"; a stat per level, no git.
bool insideSomeRepository(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return false;
    QByteArray at = *native;
    for (;;) {
        struct stat st{};
        // lstat counts the entry whatever it is, even a link whose target is gone.
        if (::lstat((at + "/.git").constData(), &st) == 0)
            return true;
        const qsizetype slash = at.lastIndexOf('/');
        // The path is cut at its last slash on each round: /a/b/c is tried, then /a/b, then /a. A
        // slash at position 0, or none at all, ends the climb.
        if (slash <= 0)
            return false;
        at.truncate(slash);
    }
}

QString join(const QString &root, const QString &relative)
{
    return platform::appendingPathComponent(root, relative);
}

// The path of a diff header, as bytes.
QByteArray headerPath(QByteArrayView rest)
{
    const QByteArray text = rest.toByteArray();
    const qsizetype n = text.size();
    // The usual header names one path twice, which finds it whole even when it holds " b/".
    if (n >= 7 && text.startsWith("a/")) {
        // Two equal names of k bytes make a text of 2k + 5 bytes: "a/", the name, " b/", the name.
        // For "a/f.c b/f.c", 11 bytes, k is 3 and the candidate is "f.c". The test of the ending
        // then rejects a header that names two different paths.
        const QByteArray candidate = text.mid(2, (n - 5) / 2);
        if (text.endsWith(" b/" + candidate))
            return candidate;
    }
    // Reached by a rename: "a/old b/new" gives "new". This is a first answer only, as parseDiff()
    // replaces it when a "rename to" or "+++ b/" line follows.
    const qsizetype b = text.indexOf(" b/");
    return b < 0 ? text : text.mid(b + 3);
}

} // namespace

// ---- Parsers ------------------------------------------------------------------------------------

QList<std::pair<int, int>> parseNumstat(const QByteArray &output)
{
    QList<std::pair<int, int>> pairs;
    const QList<QByteArray> pieces = output.split('\0');
    qsizetype index = 0;
    while (index < pieces.size()) {
        const QByteArray &piece = pieces[index];
        const qsizetype firstTab = piece.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : piece.indexOf('\t', firstTab + 1);
        // Passes over a piece without two tabs, such as the empty one after the last zero byte.
        if (secondTab < 0) {
            ++index;
            continue;
        }
        const int added = decimal(QByteArrayView(piece).first(firstTab)).value_or(0);
        const int removed = decimal(QByteArrayView(piece).sliced(firstTab + 1, secondTab - firstTab - 1)).value_or(0);
        pairs.append({added, removed});
        // A plain record is one piece: added, tab, removed, tab, path. A rename leaves the path
        // empty and puts the old and the new name in the next two pieces, so the index moves by 3
        // to keep those names from being read as records. The min() covers output that ends early.
        const bool renamed = secondTab + 1 == piece.size();
        index = renamed ? std::min(index + 3, pieces.size()) : index + 1;
    }
    return pairs;
}

std::optional<std::pair<int, int>> parseRange(QByteArrayView range)
{
    if (range.isEmpty())
        return std::nullopt;
    // Drops the sign unseen, since parseHunkHeader() has checked it: "-12,5" gives (12, 5), "+7"
    // gives (7, 1) and "+0,0" gives (0, 0).
    const QByteArray rest = range.sliced(1).toByteArray();
    QList<QByteArray> parts = rest.split(',');
    parts.removeIf([](const QByteArray &part) { return part.isEmpty(); });
    if (parts.isEmpty())
        return std::nullopt;
    const std::optional<int> start = decimal(parts[0]);
    if (!start)
        return std::nullopt;
    const int count = parts.size() > 1 ? decimal(parts[1]).value_or(1) : 1;
    return std::pair{*start, count};
}

std::optional<std::tuple<int, int, int>> parseHunkHeader(QByteArrayView line)
{
    QList<QByteArray> pieces = line.toByteArray().split(' ');
    pieces.removeIf([](const QByteArray &piece) { return piece.isEmpty(); });
    if (pieces.size() < 3 || !pieces[1].startsWith('-') || !pieces[2].startsWith('+'))
        return std::nullopt;
    const auto old = parseRange(pieces[1]);
    const auto fresh = parseRange(pieces[2]);
    if (!old || !fresh)
        return std::nullopt;
    // "@@ -10,4 +12,6 @@ f()" gives (4, 12, 6). The old start is dropped because lines carry only
    // new-file numbers, but parseDiff() needs the old count to know where the hunk ends.
    return std::tuple{old->second, fresh->first, fresh->second};
}

QList<FileChange> parseDiff(const QByteArray &diff)
{
    QList<FileChange> files;
    std::optional<FileChange> file;
    // A section that is its header alone is a file whose stat data alone changed, which a git
    // that has not refreshed its index may list: it is no change.
    bool detailed = false;
    // Closes the open file. It has to run at each "diff --git" line and once more after the loop,
    // or the last file would be lost.
    const auto finish = [&] {
        if (file && detailed)
            files.append(std::move(*file));
        file.reset();
    };
    // `next` is the number that the next context or added line gets. `oldLeft` and `newLeft` are
    // the lines the open hunk still owes for each side; while either is above 0, the parser is
    // inside a hunk.
    int next = 0;
    int oldLeft = 0;
    int newLeft = 0;
    const auto decoded = [](QByteArrayView bytes) { return QString::fromUtf8(bytes); };
    qsizetype start = 0;
    while (start <= diff.size()) {
        qsizetype end = diff.indexOf('\n', start);
        if (end < 0)
            end = diff.size();
        const QByteArrayView line = QByteArrayView(diff).sliced(start, end - start);
        start = end + 1;

        // This test must come before the header tests. A removed line "-- x" arrives as "--- x"
        // and an added line "++ b/y" as "+++ b/y", and the latter would change the file's path if
        // it were taken for a header. Only the counts tell them apart.
        if (file && (oldLeft > 0 || newLeft > 0) && !line.isEmpty()
            && (line[0] == ' ' || line[0] == '-' || line[0] == '+' || line[0] == '\\')) {
            if (file->hunks.isEmpty())
                continue;
            QList<Line> &lines = file->hunks.last().lines;
            switch (line[0]) {
            case '+':
                lines.append({Line::Kind::added, decoded(line.sliced(1)), next++});
                --newLeft;
                break;
            case '-':
                lines.append({Line::Kind::removed, decoded(line.sliced(1)), std::nullopt});
                --oldLeft;
                break;
            // A context line is on both sides, so it uses up one of each count. After "@@ -1,3
            // +1,4 @@", three context lines and one added line bring 3 and 4 down to 0, and the
            // next line is read as a header again.
            case ' ':
                lines.append({Line::Kind::context, decoded(line.sliced(1)), next++});
                --oldLeft;
                --newLeft;
                break;
            default: break;
            }
            continue;
        }
        if (line.startsWith("diff --git ")) {
            finish();
            detailed = false;
            file = FileChange{};
            file->path = platform::pathFromNative(headerPath(line.sliced(11)));
            next = oldLeft = newLeft = 0;
            continue;
        }
        if (!file)
            continue;
        if (!line.isEmpty())
            detailed = true;
        if (line.startsWith("@@")) {
            if (const auto header = parseHunkHeader(line)) {
                const auto [oldCount, newStart, newCount] = *header;
                file->hunks.append({newStart, newCount, {}});
                next = newStart;
                newLeft = newCount;
                oldLeft = oldCount;
            }
        } else if (line.startsWith("+++ ")) {
            QByteArrayView rest = line.sliced(4);
            // Git ends this line with a tab when the path holds a space; the tab is no part of
            // the name.
            if (rest.endsWith('\t'))
                rest.chop(1);
            // A deleted file has "+++ /dev/null" here and so keeps the path from its "diff --git"
            // line.
            if (rest.startsWith("b/"))
                file->path = platform::pathFromNative(rest.sliced(2).toByteArray());
        } else if (line.startsWith("rename from ")) {
            file->oldPath = platform::pathFromNative(line.sliced(12).toByteArray());
        } else if (line.startsWith("rename to ")) {
            file->path = platform::pathFromNative(line.sliced(10).toByteArray());
        } else if (line.startsWith("new file mode")) {
            file->isNew = true;
        } else if (line.startsWith("deleted file mode")) {
            file->isDeleted = true;
        } else if (line.startsWith("Binary files ") || line.startsWith("GIT binary patch")) {
            file->isBinary = true;
        }
    }
    finish();
    return files;
}

// ---- Rows ---------------------------------------------------------------------------------------

QList<Row> FileChange::rows() const
{
    QList<Row> rows;
    int nextUncovered = 1;
    for (const Hunk &hunk : hunks) {
        const int first = hunk.newCount > 0 ? hunk.newStart : hunk.newStart + 1;
        if (current && nextUncovered < first)
            rows.append(Gap{nextUncovered, first - 1});
        for (const Line &line : hunk.lines)
            rows.append(line);
        nextUncovered = hunk.newCount > 0 ? hunk.newStart + hunk.newCount : hunk.newStart + 1;
    }
    // For a file of 40 lines with one hunk at 10 of 6 lines, the gaps are 1 to 9 and 16 to 40. A
    // file without hunks, such as a pure rename, gets no rows at all instead of one gap over
    // everything.
    if (current && !hunks.isEmpty() && current->size() >= nextUncovered)
        rows.append(Gap{nextUncovered, int(current->size())});
    return rows;
}

namespace {

// A line edited in place counts twice over the two kinds, once as removed and once as added;
// context lines count in neither total.
int countLines(const QList<Hunk> &hunks, Line::Kind kind)
{
    int count = 0;
    for (const Hunk &hunk : hunks)
        count += int(std::count_if(hunk.lines.cbegin(), hunk.lines.cend(), [kind](const Line &line) { return line.kind == kind; }));
    return count;
}

} // namespace

int FileChange::addedLines() const
{
    return countLines(hunks, Line::Kind::added);
}

int FileChange::removedLines() const
{
    return countLines(hunks, Line::Kind::removed);
}

// ---- Steps --------------------------------------------------------------------------------------

std::optional<QStringList> textLines(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    // No link followed, and never a read that waits: an untracked link to /dev/zero or a FIFO
    // is not text, and must not pin this thread.
    const int fd = ::open(native->constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    // Tested on the open descriptor and not on the path, so the file checked is the file read even
    // if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kTextLimit) {
        ::close(fd);
        return std::nullopt;
    }
    // The size may have grown since fstat: at most one byte past the limit is read to see it.
    QByteArray data(qsizetype(kTextLimit + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    // One read may give fewer bytes than asked for, so the loop goes on until the end of the file
    // or a full buffer. A full buffer means the file is over the limit.
    while (filled < data.size()) {
        const ssize_t got = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    if (filled > kTextLimit)
        return std::nullopt;
    data.truncate(filled);
    // A zero byte is valid UTF-8, so the decoder alone would let such a file through as text.
    if (data.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    // Splitting an empty string would give one empty line. The empty list also differs from none:
    // changes() lists an empty untracked file as new without hunks, not as binary.
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line and starts no new one: "a\nb\n" splits into "a", "b"
    // and "", and must count as 2 lines to agree with git's numbering.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

std::optional<QString> topLevel(const QString &folder, const QList<QByteArray> &guards)
{
    const std::optional<QString> root =
        strictText(git({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder, guards));
    // A folder outside every repository, a refusal and a root that is not UTF-8 all end here
    // alike; summary() looks into the refusal afterwards.
    if (!root || root->isEmpty())
        return std::nullopt;
    return platform::canonicalPath(*root);
}

QString baseRevision(const QString &root, const QList<QByteArray> &guards)
{
    // Only success matters, the printed id is not used. The command fails in a repository that has
    // no commit yet.
    if (git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("HEAD")},
            root, guards))
        return QStringLiteral("HEAD");
    // Without a commit the base is the empty tree, against which every file in the index is an
    // addition. Git is asked for the id because it depends on the repository's hash format; the
    // constant serves only when that fails too.
    const std::optional<QString> tree = strictText(git(
        {QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("tree"), QStringLiteral("/dev/null")}, root,
        guards));
    if (tree && !tree->isEmpty())
        return *tree;
    return QLatin1String(kEmptyTree);
}

QString branchName(const QString &root, const QList<QByteArray> &guards)
{
    // The order matters: symbolic-ref names the branch even before its first commit and fails on a
    // detached head, where rev-parse then gives the short commit id.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD")},
          QStringList{QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")}}) {
        const std::optional<QString> branch = strictText(git(arguments, root, guards));
        if (branch && !branch->isEmpty())
            return *branch;
    }
    return QStringLiteral("HEAD");
}

QStringList untrackedFiles(const QString &root, const QList<QByteArray> &guards)
{
    // ls-files lists from the folder it runs in and names paths relative to it, so it must run in
    // the root for join() to find the files. A failed run looks the same as no untracked files.
    const std::optional<QByteArray> output = git(
        {QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--exclude-standard"), QStringLiteral("-z")},
        root, guards);
    QStringList paths;
    if (!output)
        return paths;
    for (const QByteArray &piece : output->split('\0')) {
        if (!piece.isEmpty())
            paths.append(platform::pathFromNative(piece));
    }
    return paths;
}

// ---- Queries ------------------------------------------------------------------------------------

std::optional<Summary> summary(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    if (!path || !GitStatusService::gitExecutable())
        return std::nullopt;
    const QList<QByteArray> guards = repositoryFilterGuards(*path);
    const std::optional<QString> root = topLevel(*path, guards);
    if (!root) {
        // Git says why only when asked again: asked only where a repository lies above.
        if (insideSomeRepository(*path) && refusesAsAnotherUsers(*path, guards)) {
            Summary refused;
            refused.root = folder;
            refused.refused = true;
            return refused;
        }
        return std::nullopt;
    }
    Summary result;
    result.root = platform::fileUrl(*root);
    const QString base = baseRevision(*root, guards);
    // If this query fails, the tracked files add nothing and the rest of the summary is still
    // given.
    if (const std::optional<QByteArray> totals =
            git(diffArguments(base, {QStringLiteral("--numstat"), QStringLiteral("-z")}), *root, guards)) {
        for (const auto &[added, removed] : parseNumstat(*totals)) {
            ++result.files;
            result.added += added;
            result.removed += removed;
        }
    }
    const QStringList untracked = untrackedFiles(*root, guards);
    result.files += int(untracked.size());
    for (qsizetype i = 0; i < std::min<qsizetype>(untracked.size(), kSummaryReadLimit); ++i) {
        if (const std::optional<QStringList> lines = textLines(join(*root, untracked[i])))
            result.added += int(lines->size());
    }
    result.branch = branchName(*root, guards);
    return result;
}

QList<FileChange> changes(const Summary &summary)
{
    const std::optional<QString> root = platform::localPath(summary.root);
    if (!root || summary.refused || !GitStatusService::gitExecutable())
        return {};
    // Guards and base are worked out anew, so the list shows the tree as it is now and may differ
    // from the counts in the summary passed in.
    const QList<QByteArray> guards = repositoryFilterGuards(*root);
    const QString base = baseRevision(*root, guards);
    QList<FileChange> files = parseDiff(
        git(diffArguments(base, {QStringLiteral("--no-color"), QStringLiteral("-U3")}), *root, guards).value_or(QByteArray()));
    for (const QString &path : untrackedFiles(*root, guards)) {
        FileChange file;
        file.path = path;
        file.isNew = true;
        const std::optional<QStringList> lines = textLines(join(*root, path));
        if (!lines) {
            // Set for whatever textLines() turns down, not just binary content: a link, a file
            // over the limit or one that is not UTF-8.
            file.isBinary = true;
        } else {
            file.current = *lines;
            if (!lines->isEmpty()) {
                // An untracked file has no diff, so it gets one hunk that adds all its lines: 3
                // lines give start 1, count 3 and numbers 1 to 3. The hunk covers the whole file,
                // so rows() puts no gap around it.
                Hunk hunk{1, int(lines->size()), {}};
                hunk.lines.reserve(lines->size());
                int number = 1;
                for (const QString &text : *lines)
                    hunk.lines.append({Line::Kind::added, text, number++});
                file.hunks.append(std::move(hunk));
            }
        }
        files.append(std::move(file));
    }
    for (FileChange &file : files) {
        // Untracked files already have their lines or are marked binary, so this reads tracked
        // files only. One that cannot be read as text keeps its hunks and gets rows without gaps.
        if (!file.isDeleted && !file.isBinary && !file.current)
            file.current = textLines(join(*root, file.path));
    }
    std::stable_sort(files.begin(), files.end(), [](const FileChange &a, const FileChange &b) {
        const std::weak_ordering order = platform::localizedStandardCompare(a.path, b.path);
        if (order != 0)
            return order < 0;
        return a.path < b.path;
    });
    return files;
}

} // namespace wf::GitWorkingTree
