#pragma once

// A real git repository in a temporary folder, made with the system's git under a home of its
// own (no global or system configuration takes part), for the git queries' tests.

#include "support/TestSupport.h"

#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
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

} // namespace wf::test
