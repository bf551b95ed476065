#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

namespace wf {

/// What has changed in the git working tree holding a folder: a short summary for the
/// terminal's chip, and the changed files with their parsed diffs for the changes pane. No
/// state: every query runs fresh git processes and reads files anew, blocking its calling
/// thread until git is done. Never call a query on the GUI thread. Any other thread.
///
/// Git runs with a fixed argument list (no shell), and a repository is untrusted input: no
/// command may run a program that the repository's own configuration names (fsmonitor, a
/// textconv or external diff, a clean or process filter), enter a submodule, or take the
/// index's lock. Every query is read-only: none writes the index or any other file of the
/// repository, so none runs a hook either.
namespace GitWorkingTree {

struct Summary {
    /// The working tree's top folder.
    QUrl root;
    /// The checked-out branch; the short commit id for a detached head; "HEAD" otherwise.
    QString branch;
    /// Tracked files that differ from the base, plus untracked files.
    int files = 0;
    /// Lines added in tracked files, plus the lines of the first 200 untracked files.
    int added = 0;
    int removed = 0;
    /// Git will not read the working tree: it belongs to another user and is not on the
    /// person's own safe list. Only `root` (the folder asked about) is then filled in.
    bool refused = false;
    bool operator==(const Summary &) const = default;
};

struct Line {
    enum class Kind { context, added, removed };
    Kind kind = Kind::context;
    /// The line without its one-character marker; bytes that are not UTF-8 show as U+FFFD.
    QString text;
    /// The line's number in the new file; none for a removed line.
    std::optional<int> number;
    bool operator==(const Line &) const = default;
};

struct Hunk {
    int newStart = 0;
    int newCount = 0;
    QList<Line> lines;
    bool operator==(const Hunk &) const = default;
};

/// A stretch of unchanged new-file lines, first and last inclusive, 1-based.
struct Gap {
    int first = 0;
    int last = 0;
    bool operator==(const Gap &) const = default;
};

/// One row of a changed file's card: a diff line, or a folded stretch of unchanged lines.
using Row = std::variant<Line, Gap>;

struct FileChange {
    /// Relative to the root, "/" between components; a name that is not UTF-8 keeps its
    /// bytes (platform::pathFromNative()).
    QString path;
    std::optional<QString> oldPath;
    bool isNew = false;
    bool isDeleted = false;
    bool isBinary = false;
    QList<Hunk> hunks;
    /// The file's present lines; none when deleted, binary, not readable text or over 1 MiB.
    std::optional<QStringList> current;

    /// The hunks' lines with the unchanged stretches between them as gaps (gaps only with
    /// `current`). Pure.
    QList<Row> rows() const;
    int addedLines() const;
    int removedLines() const;
    bool operator==(const FileChange &) const = default;
};

/// The summary of the working tree holding `folder`; none for a URL that is not a local
/// file, without a git executable, or outside every working tree; a `refused` one when git
/// will not read it.
std::optional<Summary> summary(const QUrl &folder);
/// Every changed and untracked file of the summary's root, with its hunks and present lines,
/// sorted by path in the app's file-name order (ties by code point). Only `root` is read.
QList<FileChange> changes(const Summary &summary);

/// Runs git (the executable GitStatusService found) with these arguments, after the guards of
/// guardedArguments(), in `folder`, and gives its standard output when it exits with status 0; none when there is
/// no git, it cannot start, fails, or outlives the deadline (it is then killed). `environment`
/// holds "NAME=value" entries added to the app's own.
std::optional<QByteArray> runGit(const QStringList &arguments, const QString &folder,
                                 const QList<QByteArray> &environment = {});

/// Whether git refuses to read the repository holding `folder` because another user owns it
/// ("dubious ownership"). Nothing is ever added to a safe list.
bool refusesAsAnotherUsers(const QString &folder, const QList<QByteArray> &environment = {});
/// runGit() of several commands at once, in the same folder; the outputs in order.
QList<std::optional<QByteArray>> runGitTogether(const QList<QStringList> &commands, const QString &folder,
                                                const QList<QByteArray> &environment = {});

/// The arguments that start every git command of the app (runGit() adds them): paths printed
/// unquoted, and no hook, fsmonitor, pager, ssh or other transport of the repository's choosing.
QStringList guardedArguments(const QStringList &arguments);
/// The environment entries that switch off, by name, every filter that the repository's own
/// configuration (local or worktree scope, included files counted) defines for the working
/// tree at `folder`: a repository's clean or process filter is a program it names. Filters of
/// the person's global and system configuration stay on. Runs git config, which runs no
/// program.
QList<QByteArray> repositoryFilterGuards(const QString &folder);
/// The arguments of that git config query, and the guards from its output (none: no filter).
QStringList filterListArguments();
QList<QByteArray> filterGuardsFrom(const std::optional<QByteArray> &output);
/// The filter names a `git config --show-scope -z --name-only --get-regexp '^filter\.'`
/// output defines in the local or worktree scope, in first-seen order. Pure.
QStringList repositoryFilterNames(const QByteArray &output);

// ---- Steps and parsers, each its own routine -------------------------------------------------

std::optional<QString> topLevel(const QString &folder, const QList<QByteArray> &guards);
QString baseRevision(const QString &root, const QList<QByteArray> &guards);
QString branchName(const QString &root, const QList<QByteArray> &guards);
QStringList untrackedFiles(const QString &root, const QList<QByteArray> &guards);
/// The lines of a regular file of at most 1 MiB holding valid UTF-8 and no zero byte; none
/// for anything else. Follows no link and never blocks on a FIFO or device.
std::optional<QStringList> textLines(const QString &path);

/// One (added, removed) pair per record of `diff --numstat -z`; "-" counts as 0.
QList<std::pair<int, int>> parseNumstat(const QByteArray &output);
QList<FileChange> parseDiff(const QByteArray &diff);
/// (old count, new start, new count) of a "@@ -a,b +c,d @@" line.
std::optional<std::tuple<int, int, int>> parseHunkHeader(QByteArrayView line);
/// (start, count) of "-a,b" or "+c"; the count is 1 when missing.
std::optional<std::pair<int, int>> parseRange(QByteArrayView range);

/// How long git may run before it is killed; 60 s unless a test shortened it. Any thread.
std::chrono::milliseconds gitDeadline();
void setGitDeadlineForTesting(std::optional<std::chrono::milliseconds> deadline);

} // namespace GitWorkingTree
} // namespace wf
