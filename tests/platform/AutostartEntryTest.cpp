#include "platform/AutostartEntry.h"

#include "platform/ExecLine.h"
#include "platform/KeyFile.h"

#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::platform;
using Status = AutostartEntry::Status;

namespace {

const QString kName = QStringLiteral("com.fenwickery.wrenfold.example.desktop");
const QString kMarker = QStringLiteral("X-Wrenfold-Example");

AutostartEntry::Fields fieldsFor(const QString &program)
{
    AutostartEntry::Fields fields;
    fields.name = QStringLiteral("Example");
    fields.comment = QStringLiteral("Starts the example when you sign in");
    fields.program = program;
    fields.icon = QStringLiteral("com.fenwickery.wrenfold");
    fields.marker = kMarker;
    return fields;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class AutostartEntryTest : public ::testing::Test
{
protected:
    test::DesktopSandbox desktop;
    test::TempTree tree;
    /// An executable file at `relative` in the tree.
    QString program(const QString &relative) const
    {
        const QString path = tree.file(relative, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    const QString app = program(QStringLiteral("bin/wrenfold"));
    QString systemEntry() const { return desktop.configDir() + QStringLiteral("/autostart/") + kName; }
};

} // namespace

TEST_F(AutostartEntryTest, EntriesLiveInTheConfigHomeOfTheSession)
{
    EXPECT_EQ(AutostartEntry::path(kName), desktop.configHome() + QStringLiteral("/autostart/") + kName);
}

TEST_F(AutostartEntryTest, TheStatusTellsOursFromTheDesktopsChoiceFromSomeoneElses)
{
    const QByteArray ours = AutostartEntry::text(fieldsFor(app)).value();
    const QByteArray gone = AutostartEntry::text(fieldsFor(tree(QStringLiteral("gone/wrenfold")))).value();
    struct Case {
        const char *name;
        std::optional<QByteArray> entry; // none: no file
        Status status;
    };
    const Case cases[] = {
        {"no file", std::nullopt, Status::absent},
        {"ours", ours, Status::enabled},
        {"ours, hidden in the startup programs", ours + "Hidden=true\n", Status::switchedOff},
        {"ours, switched off by GNOME's key",
         QByteArray(ours).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false"), Status::switchedOff},
        {"ours, the program gone", gone, Status::stale},
        {"someone else's", QByteArray("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true\n"), Status::foreign},
        {"another marker's", QByteArray(ours).replace("X-Wrenfold-Example", "X-Wrenfold-Other"), Status::foreign},
        {"the marker not 1", QByteArray(ours).replace("X-Wrenfold-Example=1", "X-Wrenfold-Example=0"), Status::foreign},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(AutostartEntry::path(kName));
        if (c.entry)
            writeFile(AutostartEntry::path(kName), *c.entry);
        EXPECT_EQ(AutostartEntry::status(kName, kMarker), c.status);
    }
    // A folder of that name is not an entry we wrote.
    QFile::remove(AutostartEntry::path(kName));
    QDir().mkpath(AutostartEntry::path(kName));
    EXPECT_EQ(AutostartEntry::status(kName, kMarker), Status::foreign);
    QString reason;
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason));
    EXPECT_TRUE(QFileInfo(AutostartEntry::path(kName)).isDir()) << "never touched";
}

TEST_F(AutostartEntryTest, AWrittenEntryIsValidAndRunsTheProgramOfAnyPath)
{
    const bool validator = test::hasProgram(QStringLiteral("desktop-file-validate"));
    const bool dex = test::hasProgram(QStringLiteral("dex"));
    if (!validator || !dex)
        GTEST_SKIP() << "needs desktop-file-validate and dex";
    const QString odd = program(QStringLiteral("My Apps/wren\"fold $HOME `x` 100% \\ café"));
    const QString spaced = program(QStringLiteral("My Apps/wren fold"));
    for (const QString &program : {app, spaced, odd}) {
        SCOPED_TRACE(program.toStdString());
        QString reason;
        ASSERT_TRUE(AutostartEntry::write(kName, fieldsFor(program), &reason)) << reason.toStdString();
        const QString path = AutostartEntry::path(kName);
        const test::ProcessResult validated = test::run(QStringLiteral("desktop-file-validate"), {path});
        EXPECT_EQ(validated.exitCode, 0) << validated.out.constData() << validated.err.constData();

        const KeyFile parsed = KeyFile::parse(readAll(path));
        const QString group = QStringLiteral("Desktop Entry");
        const std::optional<QStringList> words = splitExec(parsed.value(group, QStringLiteral("Exec")).value());
        ASSERT_TRUE(words);
        ASSERT_EQ(words->size(), 1) << "no argument";
        EXPECT_EQ(QString(words->at(0)).replace(QStringLiteral("%%"), QStringLiteral("%")), program);
        EXPECT_EQ(parsed.value(group, QStringLiteral("TryExec")), program);
        EXPECT_EQ(parsed.value(group, kMarker), QStringLiteral("1"));

        // dex takes the Exec line without the key file's own unescaping, so it reads a "\\$"
        // (which the validator asks for) as "\$": only paths free of escapes go through it.
        if (program != odd) {
            const test::ProcessResult dry = test::run(QStringLiteral("dex"), {QStringLiteral("--dry-run"), path});
            EXPECT_EQ(dry.exitCode, 0) << dry.err.constData();
            EXPECT_EQ(QString::fromUtf8(dry.out).trimmed(), QStringLiteral("Executing command: ") + program);
        }
    }
    EXPECT_FALSE(AutostartEntry::text(fieldsFor(QStringLiteral("relative/wrenfold"))));
    EXPECT_FALSE(AutostartEntry::text(fieldsFor(QStringLiteral("/opt/two\nlines"))));
}

TEST_F(AutostartEntryTest, RemovingTakesOnlyOursAndOverridesASystemEntry)
{
    QString reason;
    // Ours goes.
    ASSERT_TRUE(AutostartEntry::write(kName, fieldsFor(app), &reason));
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason));
    EXPECT_FALSE(QFileInfo::exists(AutostartEntry::path(kName)));
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason)) << "nothing to remove is no failure";

    // Someone else's stays as it is.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true\n";
    writeFile(AutostartEntry::path(kName), foreign);
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason));
    EXPECT_EQ(readAll(AutostartEntry::path(kName)), foreign);
    QFile::remove(AutostartEntry::path(kName));

    // A system entry of that name: ours becomes an override that keeps it off.
    writeFile(systemEntry(), "[Desktop Entry]\nType=Application\nName=System\nExec=/usr/bin/true\n");
    ASSERT_TRUE(AutostartEntry::write(kName, fieldsFor(app), &reason));
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason));
    const KeyFile override = KeyFile::parse(readAll(AutostartEntry::path(kName)));
    EXPECT_TRUE(override.boolean(QStringLiteral("Desktop Entry"), QStringLiteral("Hidden")));
    EXPECT_EQ(AutostartEntry::status(kName, kMarker), Status::switchedOff);
    EXPECT_TRUE(QFileInfo::exists(systemEntry())) << "the system's entry is never touched";
    // Without an entry of ours at all, the override is written all the same.
    QFile::remove(AutostartEntry::path(kName));
    EXPECT_TRUE(AutostartEntry::remove(kName, kMarker, &reason));
    EXPECT_EQ(AutostartEntry::status(kName, kMarker), Status::switchedOff);
    // Turning it on again writes a plain entry over the override.
    ASSERT_TRUE(AutostartEntry::write(kName, fieldsFor(app), &reason));
    EXPECT_EQ(AutostartEntry::status(kName, kMarker), Status::enabled);
}

TEST_F(AutostartEntryTest, AWriteThatCannotMakeTheFolderSaysWhy)
{
    // A plain file where the autostart folder belongs.
    QDir().mkpath(desktop.configHome());
    writeFile(AutostartEntry::folder(), "not a folder");
    QString reason;
    EXPECT_FALSE(AutostartEntry::write(kName, fieldsFor(app), &reason));
    EXPECT_FALSE(reason.isEmpty());
}
