#pragma once

// A real git repository in a temporary folder, made with the system's git under a home of its
// own (no global or system configuration takes part), for the git queries' tests.

#include "support/TestSupport.h"

#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {

class GitTestRepository
{
public:
    /// Makes (and, unless `init` is false, initialises) the repository in `repo` of a fresh
    /// tree, with its own HOME in `home`.
    explicit GitTestRepository(bool init = true)
    {
        QDir().mkpath(home());
        QDir().mkpath(root());
        m_environment.set("HOME", home());
        m_environment.set("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
        m_environment.set("GIT_CONFIG_NOSYSTEM", QStringLiteral("1"));
        m_environment.set("GIT_AUTHOR_NAME", QStringLiteral("Test"));
        m_environment.set("GIT_AUTHOR_EMAIL", QStringLiteral("test@example.invalid"));
        m_environment.set("GIT_COMMITTER_NAME", QStringLiteral("Test"));
        m_environment.set("GIT_COMMITTER_EMAIL", QStringLiteral("test@example.invalid"));
        m_environment.unset("GIT_DIR");
        m_environment.unset("GIT_WORK_TREE");
        if (init)
            git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    }

    // Qt's removal of the tree cannot name a file whose name is not UTF-8.
    ~GitTestRepository()
    {
        for (const QByteArray &name : m_rawNames)
            ::unlink((QFile::encodeName(root()) + '/' + name).constData());
    }
    GitTestRepository(const GitTestRepository &) = delete;
    GitTestRepository &operator=(const GitTestRepository &) = delete;

    QString home() const { return m_tree(QStringLiteral("home")); }
    QString root() const { return m_tree(QStringLiteral("repo")); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    const TempTree &tree() const { return m_tree; }

    /// Runs git in the repository (or in `folder`, relative to it); fails the test on error
    /// unless `mayFail`.
    ProcessResult git(const QStringList &arguments, const QString &folder = {}, bool mayFail = false) const
    {
        QStringList all{QStringLiteral("-C"), folder.isEmpty() ? root() : path(folder)};
        all.append(arguments);
        ProcessResult result = run(QStringLiteral("git"), all, 60000);
        if (!mayFail) {
            EXPECT_TRUE(result.finished && result.exitCode == 0)
                << "git " << arguments.join(QLatin1Char(' ')).toStdString() << ": " << result.err.toStdString();
        }
        return result;
    }

    /// Writes a file (making its folders).
    void write(const QString &relative, const QByteArray &contents) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        file.write(contents);
    }

    /// Writes a file whose name holds raw bytes (that may not be UTF-8), in the top folder.
    void writeRaw(const QByteArray &name, const QByteArray &contents)
    {
        const QByteArray full = QFile::encodeName(root()) + '/' + name;
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        m_rawNames.append(name);
        ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
        ::close(fd);
    }

    void commitAll(const QString &message = QStringLiteral("commit"))
    {
        git({QStringLiteral("add"), QStringLiteral("-A")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
    }

    QUrl url(const QString &relative = {}) const
    {
        return platform::fileUrl(relative.isEmpty() ? root() : path(relative));
    }

private:
    TempTree m_tree;
    ScopedEnvironment m_environment;
    QList<QByteArray> m_rawNames;
};

/// An executable shell script at `path`.
inline void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
}

/// Points every setting through which a repository's configuration names a program at a script
/// that leaves `marker` behind: a hooks folder holding every hook an index write or a query
/// could run, fsmonitor, an external diff, a clean, smudge and process filter and a textconv
/// driver for every file, a pager and an ssh command. The repository at `root` must hold a
/// commit already: the filter covers every path, so committing afterwards would run it.
inline void armRepository(const QString &root, const QString &scriptFolder, const QString &marker)
{
    const QString script = scriptFolder + QStringLiteral("/armed.sh");
    writeScript(script, "touch '" + QFile::encodeName(marker) + "'\ncat\n");
    const QString hooks = scriptFolder + QStringLiteral("/hooks");
    QDir().mkpath(hooks);
    for (const char *hook : {"post-index-change", "post-checkout", "pre-commit", "reference-transaction", "fsmonitor-watchman",
                             "pre-auto-gc", "post-rewrite"})
        writeScript(hooks + QLatin1Char('/') + QLatin1String(hook), "touch '" + QFile::encodeName(marker) + "'\n");
    const QByteArray command = QFile::encodeName(script);
    QFile config(root + QStringLiteral("/.git/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[core]\n\thooksPath = " + QFile::encodeName(hooks) + "\n\tfsmonitor = " + command + "\n\tpager = " + command
                 + "\n\tsshCommand = " + command + "\n[diff]\n\texternal = " + command + "\n[diff \"armed\"]\n\ttextconv = "
                 + command + "\n[filter \"armed\"]\n\tclean = " + command + "\n\tsmudge = " + command + "\n\tprocess = " + command
                 + "\n\trequired = true\n[pager]\n\tdiff = " + command + "\n\tstatus = " + command + "\n");
    config.close();
    QFile attributes(root + QStringLiteral("/.git/info/attributes"));
    QDir().mkpath(root + QStringLiteral("/.git/info"));
    ASSERT_TRUE(attributes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    attributes.write("* filter=armed diff=armed\n");
}

/// Watches a repository's .git folder from construction on: every file made, written, moved in,
/// removed or changed in its attributes there, and the index's bytes and time of change.
class RepositoryWatch
{
public:
    explicit RepositoryWatch(const QString &root) : m_index(root + QStringLiteral("/.git/index"))
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        const QByteArray gitFolder = QFile::encodeName(root + QStringLiteral("/.git"));
        EXPECT_GE(::inotify_add_watch(m_fd, gitFolder.constData(),
                                      IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_CLOSE_WRITE),
                  0);
        m_bytes = indexBytes();
        m_changed = indexChanged();
    }
    ~RepositoryWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RepositoryWatch(const RepositoryWatch &) = delete;
    RepositoryWatch &operator=(const RepositoryWatch &) = delete;

    /// The names in .git touched since construction (or the last call), in order.
    QStringList touched()
    {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                names.append(event->len > 0 ? QFile::decodeName(event->name) : QStringLiteral("."));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }
    bool indexKept() const { return indexBytes() == m_bytes && indexChanged() == m_changed; }

private:
    QByteArray indexBytes() const
    {
        QFile file(m_index);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::pair<qint64, qint64> indexChanged() const
    {
        struct stat st{};
        ::stat(QFile::encodeName(m_index).constData(), &st);
        return {qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
    }

    QString m_index;
    int m_fd = -1;
    QByteArray m_bytes;
    std::pair<qint64, qint64> m_changed;
};

} // namespace wf::test
