#pragma once

// Desktop entries whose programs only record how they were started, in a sandboxed home with
// a PATH of its own: what a test of opening terminals and editors starts instead of them.

#include "platform/Beep.h"
#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace wf::test {

/// A synced-documents container at a folder of the test's, so that places under it are cloud
/// locations.
class FakeCloudDrive : public platform::CloudProbe
{
public:
    explicit FakeCloudDrive(QString container) : m_container(std::move(container)) { }
    QString mobileDocumentsPath() const override { return m_container; }

private:
    QString m_container;
};

/// A home of desktop entries whose programs write their working directory and arguments to
/// a file named after them, and a PATH of its own (empty until a test fills `bin`).
class RecordingApps : public ::testing::Test
{
protected:
    ScopedEnvironment env;
    TempTree tree;
    platform::MemoryDefaultsStore defaults;
    QString records = tree.dir(QStringLiteral("records"));
    QString bin = tree.dir(QStringLiteral("bin"));
    QString emptyPath = tree.dir(QStringLiteral("empty-path"));

    void SetUp() override
    {
        env.set("XDG_DATA_HOME", tree.dir(QStringLiteral("data")));
        env.set("XDG_DATA_DIRS", tree.dir(QStringLiteral("no-system-data")));
        env.set("PATH", emptyPath);
        platform::DefaultsStore::setShared(&defaults);
        platform::MimeApplications::shared().reload();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        platform::DefaultsStore::setShared(nullptr);
        platform::CloudProbe::setShared(nullptr);
        platform::MimeApplications::shared().reload();
    }

    /// A program that records its run under `name`.
    QString recorder(const QString &name)
    {
        const QString path = tree.file(QStringLiteral("bin/") + name,
                                       QStringLiteral("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > '%1/%2'\n")
                                           .arg(records, name)
                                           .toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    /// An application entry `desktopId` whose Exec= runs a recorder, with one word of its own
    /// before the items.
    void install(const QString &desktopId)
    {
        const QString program = recorder(desktopId);
        tree.file(QStringLiteral("data/applications/") + desktopId,
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" --ignored-word %U\n").arg(desktopId, program).toUtf8());
        platform::MimeApplications::shared().reload();
    }
    void uninstall(const QString &desktopId)
    {
        QFile::remove(tree.path() + QStringLiteral("/data/applications/") + desktopId);
        platform::MimeApplications::shared().reload();
    }
    /// Every entry, record and fallback program gone.
    void reset()
    {
        QDir(tree.path() + QStringLiteral("/data/applications")).removeRecursively();
        QDir(records).removeRecursively();
        QDir().mkpath(records);
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        platform::MimeApplications::shared().reload();
    }
    /// What the program `name` recorded: its working directory, then its arguments.
    QStringList recorded(const QString &name)
    {
        const QString path = records + u'/' + name;
        // Only shell built-ins: the test's PATH may hold nothing. The last line marks the end.
        QByteArray written;
        waitUntil([&] {
            QFile file(path);
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return written.endsWith("end\n");
        }, 10000);
        QStringList lines = QString::fromUtf8(written).split(u'\n');
        if (lines.size() < 2)
            return {};
        lines.resize(lines.size() - 2); // "end" and the empty rest
        return lines;
    }
    QStringList everythingRecorded() { return QDir(records).entryList(QDir::Files); }

    /// A PATH holding only the system's xterm, so that the default terminal's last route is
    /// the one taken (whatever x-terminal-emulator names on this machine is not ours to test).
    QString xtermOnlyPath()
    {
        const QString folder = tree.dir(QStringLiteral("xterm-only"));
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("xterm"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")}),
                    folder + QStringLiteral("/xterm"));
        return folder;
    }
};

} // namespace wf::test
