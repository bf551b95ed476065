// The assistant's tools that change files, run through the dispatcher against real folders of
// the test's own home, with the person's answer scripted: what lands on disk, what the Trash
// and the tag attributes hold afterwards, what a refusal leaves, and the undo steps.

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include "app/AppState.h"
#include "app/CoworkToolFamilies.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "operations/TrashFolders.h"
#include "platform/Beep.h"
#include "platform/ConnectorPaths.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "platform/UserFolders.h"
#include "sidebar/RecentsCache.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <sys/xattr.h>

using namespace wf;
using namespace wf::test;

namespace {

QString home() { return platform::homeFolderPath(); }

CoworkValue list(const QStringList &strings) { return CoworkValue(strings); }

/// What a folder tree holds, byte for byte: each entry's kind, size, contents and tags.
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> entries;
    if (!QFileInfo::exists(root))
        return entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString line = info.isSymLink() ? QStringLiteral("link ") + info.symLinkTarget()
                       : info.isDir()   ? QStringLiteral("dir")
                                        : QStringLiteral("file %1 ").arg(info.size());
        if (info.isFile() && !info.isSymLink()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                line += QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
        char tags[4096];
        const ssize_t size = ::lgetxattr(QFile::encodeName(path).constData(), "user.xdg.tags", tags, sizeof tags);
        if (size >= 0)
            line += QStringLiteral(" tags ") + QString::fromUtf8(tags, size);
        entries.insert(path.mid(root.size()), line);
    }
    return entries;
}

QString trashList()
{
    const ProcessResult listed = run(QStringLiteral("trash-list"), {});
    return QString::fromUtf8(listed.out);
}

QString tagsOf(const QString &path)
{
    const ProcessResult read = run(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                                QStringLiteral("user.xdg.tags"), path});
    return read.exitCode == 0 ? QString::fromUtf8(read.out) : QString();
}

bool userAttributesWork(const QString &folder)
{
    const QString probe = folder + QStringLiteral("/.xattr-probe");
    QFile(probe).open(QIODevice::WriteOnly);
    const bool works = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return works;
}

QString deviceAndInode(const QString &path)
{
    return QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%d %i"), path}).out).trimmed();
}

bool sameBytes(const QString &a, const QString &b) { return run(QStringLiteral("cmp"), {a, b}).exitCode == 0; }

class CoworkFileToolsTest : public ::testing::Test
{
protected:
    enum class Answer { yes, no, none };

    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    Answer answer = Answer::yes;
    QList<CoworkPrompt> asked;
    /// The answer of the last window, for a test that gives it later.
    std::function<void(CoworkPromptAnswer)> give;
    /// Runs while the window is up, before the answer is given (the person acting meanwhile).
    std::function<void()> whileAsking;
    TempTree tree; // under the sandbox home
    std::unique_ptr<AppState> state;
    QWidget window;
    WindowEntry *entry = nullptr;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        CoworkApproval::shared().setTimeSourceForTesting(time);
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answering) -> QObject * {
            asked.append(prompt);
            give = answering;
            if (whileAsking)
                whileAsking();
            if (answer != Answer::none)
                answering(CoworkPromptAnswer{answer == Answer::yes, false});
            return new QObject;
        });
        CoworkTools::uninstallAllForTesting();
        installCoworkTools();
        state = std::make_unique<AppState>(platform::fileUrl(tree.path()));
        window.show();
        entry = WindowRegistry::shared().registerWindow(window.windowHandle(), state.get());
    }
    void TearDown() override
    {
        TrashChooser::setFaultForTesting({});
        closeWindow();
        CoworkTools::uninstallAllForTesting();
        CoworkApproval::setPresenter({});
        CoworkApproval::shared().setTimeSourceForTesting(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    void closeWindow()
    {
        if (entry)
            WindowRegistry::shared().unregister(entry->id());
        entry = nullptr;
    }

    platform::UndoManager &undo() { return state->undoManager(); }

    CoworkResponse runTool(const QString &tool, CoworkArguments arguments = {})
    {
        const qsizetype before = asked.size();
        CoworkCall call;
        call.session = QStringLiteral("test session");
        QCoro::Task<CoworkResponse> running = CoworkTools::run(CoworkRequest{QStringLiteral("r"), tool, std::move(arguments)}, call);
        if (answer == Answer::none) {
            EXPECT_TRUE(waitUntil([&] { return running.isReady() || asked.size() > before; }, 20000));
            time->advanceBy(CoworkApproval::kWait);
        }
        EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 30000)) << qPrintable(tool);
        return QCoro::waitFor(running);
    }

    /// The result object of a run that must succeed.
    CoworkValue::Object ok(const QString &tool, CoworkArguments arguments = {})
    {
        const CoworkResponse reply = runTool(tool, std::move(arguments));
        EXPECT_TRUE(reply.ok) << qPrintable(tool) << ": " << qPrintable(reply.error.value_or(QString()));
        return reply.result ? reply.result->object() : CoworkValue::Object{};
    }

    void allowWithoutAsking(const QStringList &tools)
    {
        QVariantList stored;
        for (const QString &tool : tools)
            stored << tool;
        defaults.set(QString::fromLatin1(CoworkApproval::kAllowedToolsKey), stored);
    }

    static QString undoNameAfter(platform::UndoManager &manager)
    {
        manager.closeTurnGroup();
        return manager.undoActionName();
    }
};

TEST_F(CoworkFileToolsTest, MoveLandsTheSameFilesAndItsUndoPutsThemBack)
{
    const QString a = tree.file(QStringLiteral("in/a.txt"), "alpha");
    const QString b = tree.file(QStringLiteral("in/b.txt"), "beta");
    const QString out = tree.dir(QStringLiteral("out"));
    const QString identityA = deviceAndInode(a);

    const CoworkValue::Object result = ok(QStringLiteral("move"), {{QStringLiteral("paths"), list({a, b})}, {QStringLiteral("destination"), out}});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Move 2 items to “out”?"));
    EXPECT_EQ(result.value(QStringLiteral("moved")), CoworkValue(2));
    EXPECT_EQ(result.value(QStringLiteral("requested")), CoworkValue(2));
    EXPECT_EQ(result.value(QStringLiteral("destination")), CoworkValue(out));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(true));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out + QStringLiteral("/b.txt")); }, 20000));
    EXPECT_EQ(deviceAndInode(out + QStringLiteral("/a.txt")), identityA) << "renamed, not copied";
    EXPECT_FALSE(QFile::exists(a));

    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("Claude moved 2 items"));
    EXPECT_EQ(notice->subtitle, QStringLiteral("out"));
    EXPECT_EQ(notice->symbol, QStringLiteral("sparkles"));
    ASSERT_TRUE(notice->primary) << "the move can be undone";

    EXPECT_EQ(undoNameAfter(undo()), QStringLiteral("Move 2 Items"));
    EXPECT_EQ(ok(QStringLiteral("undo")).value(QStringLiteral("undone")), CoworkValue("Move 2 Items"));
    EXPECT_EQ(asked.last().title, QStringLiteral("Undo “Move 2 Items” in the front window?"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(a) && QFile::exists(b); }, 20000));
    EXPECT_EQ(deviceAndInode(a), identityA);
}

TEST_F(CoworkFileToolsTest, CopyLeavesTheSourcesAndMakesEqualFiles)
{
    const QString a = tree.file(QStringLiteral("in/a.bin"), QByteArray(70000, 'x'));
    const QString out = tree.dir(QStringLiteral("out"));
    const CoworkValue::Object result = ok(QStringLiteral("copy"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("destination"), out}});
    EXPECT_EQ(asked.first().title, QStringLiteral("Copy 1 item to “out”?"));
    EXPECT_EQ(result.value(QStringLiteral("copied")), CoworkValue(1));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(true));
    const QString copy = out + QStringLiteral("/a.bin");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(copy).size() == 70000 && sameBytes(a, copy); }, 30000));
    EXPECT_NE(deviceAndInode(copy), deviceAndInode(a));
    EXPECT_TRUE(QFile::exists(a));
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Claude copied 1 item"));
}

TEST_F(CoworkFileToolsTest, TransfersBoundToFailAreRefusedBeforeAnythingIsAsked)
{
    const QString sorted = tree.dir(QStringLiteral("Sorted"));
    const QString inside = tree.dir(QStringLiteral("Sorted/sub"));
    const QString a = tree.file(QStringLiteral("in/a.txt"), "mine");
    const QString out = tree.dir(QStringLiteral("out"));
    tree.file(QStringLiteral("out/a.txt"), "theirs");
    tree.symlink(QStringLiteral("way in"), inside);
    struct Case {
        const char *label;
        const char *tool;
        QString source;
        QString destination;
        QString failure;
    };
    const Case cases[] = {
        {"a folder into its subfolder", "move", sorted, inside, QStringLiteral("“Sorted” can’t be moved into itself.")},
        {"a folder onto itself", "move", sorted, sorted, QStringLiteral("“Sorted” can’t be moved into itself.")},
        {"a folder into its subfolder through a link", "move", sorted, tree(QStringLiteral("way in")),
         QStringLiteral("“Sorted” can’t be moved into itself.")},
        {"a folder copied into its subfolder", "copy", sorted, inside, QStringLiteral("“Sorted” can’t be copied into itself.")},
        {"a copy onto a taken name", "copy", a, out, QStringLiteral("There is already an item called a.txt in “out”. Ask the person which to keep.")},
        {"a move onto a taken name", "move", a, out, QStringLiteral("There is already an item called a.txt in “out”. Ask the person which to keep.")},
        {"a move into the folder it is in", "move", a, tree(QStringLiteral("in")), QStringLiteral("“a.txt” is already in “in”.")},
        {"a destination that is a file", "copy", sorted, a, QStringLiteral("a.txt is not a folder.")},
    };
    const QMap<QString, QString> before = snapshot(tree.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const CoworkResponse reply = runTool(QString::fromLatin1(c.tool), {{QStringLiteral("paths"), c.source}, {QStringLiteral("destination"), c.destination}});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.failure);
    }
    // A new folder whose items hold the folder it is made in.
    EXPECT_EQ(runTool(QStringLiteral("create_folder"), {{QStringLiteral("parent"), inside}, {QStringLiteral("name"), "New"}, {QStringLiteral("items"), sorted}}).error,
              QStringLiteral("“Sorted” can’t be moved into itself."));
    EXPECT_TRUE(asked.isEmpty()) << "a call bound to fail never asks";
    EXPECT_EQ(snapshot(tree.path()), before);
}

TEST_F(CoworkFileToolsTest, AChangeThatCanNoLongerBeMadeAfterAYesIsAnError)
{
    const QString a = tree.file(QStringLiteral("in/a.txt"), "a");
    const QString out = tree.dir(QStringLiteral("out"));
    whileAsking = [a] { QFile::remove(a); };
    const CoworkResponse moved = runTool(QStringLiteral("move"), {{QStringLiteral("paths"), a}, {QStringLiteral("destination"), out}});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(moved.ok) << "never a success that moved nothing";
    EXPECT_EQ(moved.error, QStringLiteral("Not on disk: a.txt"));
    EXPECT_FALSE(moved.result);

    const QString b = tree.file(QStringLiteral("in/b.txt"), "b");
    whileAsking = [b] { QFile::remove(b); };
    const CoworkResponse copied = runTool(QStringLiteral("copy"), {{QStringLiteral("paths"), b}, {QStringLiteral("destination"), out}});
    EXPECT_FALSE(copied.ok);
    EXPECT_EQ(copied.error, QStringLiteral("Not on disk: b.txt"));

    const QString d = tree.file(QStringLiteral("in/d.txt"), "d");
    whileAsking = [d] { QFile::remove(d); };
    const CoworkResponse duplicated = runTool(QStringLiteral("duplicate"), {{QStringLiteral("paths"), d}});
    EXPECT_FALSE(duplicated.ok) << "no copy made is no success";
    EXPECT_FALSE(duplicated.error.value_or(QString()).isEmpty());
    EXPECT_EQ(QDir(tree(QStringLiteral("in"))).entryList(QDir::Files), QStringList());

    const QString c = tree.file(QStringLiteral("in/c.txt"), "c");
    whileAsking = [c] { QFile::remove(c); };
    const CoworkResponse trashed = runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), c}});
    EXPECT_FALSE(trashed.ok);
    EXPECT_EQ(trashed.error, QStringLiteral("Nothing was moved to the Trash: the items were gone or their Trash could not be used."));
    EXPECT_FALSE(QDir(out).exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(QDir(out).exists(QStringLiteral("b.txt")));
}

TEST_F(CoworkFileToolsTest, MoveWithoutAWindowMovesAndOffersNoUndo)
{
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString out = tree.dir(QStringLiteral("out"));
    closeWindow();
    const CoworkValue::Object result = ok(QStringLiteral("move"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("destination"), out}});
    EXPECT_EQ(result.value(QStringLiteral("moved")), CoworkValue(1));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(false));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out + QStringLiteral("/a.txt")); }, 20000));
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_FALSE(IslandNoticeService::shared().notice()->primary);

    const CoworkResponse undone = runTool(QStringLiteral("undo"));
    EXPECT_EQ(undone.error, QStringLiteral("Wrenfold has no window open."));
}

TEST_F(CoworkFileToolsTest, RenameChecksTheNameAndLetsALetterCaseChangeOfTheSameFileThrough)
{
    const QString notes = tree.file(QStringLiteral("notes.txt"), "n");
    tree.file(QStringLiteral("other.txt"), "o");
    const QMap<QString, QString> before = snapshot(tree.path());

    struct Case {
        CoworkValue name;
        QString failure;
    };
    const Case refused[] = {
        {CoworkValue(""), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue(" . "), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue(".."), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue("a/b"), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue("a:b"), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue(3), QStringLiteral("That is not a name a file can have.")},
        {CoworkValue("other.txt"), QStringLiteral("There is already an item called other.txt there.")},
        {CoworkValue(" other.txt\n"), QStringLiteral("There is already an item called other.txt there.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.failure.toStdString());
        const CoworkResponse reply = runTool(QStringLiteral("rename"), {{QStringLiteral("path"), notes}, {QStringLiteral("new_name"), c.name}});
        EXPECT_EQ(reply.error, c.failure);
    }
    if (!QFile::exists(tree(QStringLiteral("OTHER.TXT")))) {
        // A file system that tells letter cases apart: another file may hold the other case.
        tree.file(QStringLiteral("Notes.txt"), "someone else's");
        EXPECT_EQ(runTool(QStringLiteral("rename"), {{QStringLiteral("path"), notes}, {QStringLiteral("new_name"), "Notes.txt"}}).error,
                  QStringLiteral("There is already an item called Notes.txt there."));
        QFile::remove(tree(QStringLiteral("Notes.txt")));
    }
    EXPECT_TRUE(asked.isEmpty()) << "a call that would fail never asks";
    EXPECT_EQ(snapshot(tree.path()), before);

    const CoworkValue::Object result = ok(QStringLiteral("rename"), {{QStringLiteral("path"), notes}, {QStringLiteral("new_name"), "  NOTES.txt "}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Rename “notes.txt” to “NOTES.txt”?"));
    EXPECT_EQ(result.value(QStringLiteral("path")), CoworkValue(tree(QStringLiteral("NOTES.txt"))));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(true));
    EXPECT_TRUE(QDir(tree.path()).entryList(QDir::Files).contains(QStringLiteral("NOTES.txt")));
    EXPECT_EQ(undoNameAfter(undo()), QStringLiteral("Rename"));
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Claude renamed an item"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("NOTES.txt"));
}

TEST_F(CoworkFileToolsTest, NamesNoFileCanHaveAreRefusedBeforeAnythingIsAsked)
{
    const QString of = QStringLiteral("That is not a name a file can have.");
    const QString ofFolder = QStringLiteral("That is not a name a folder can have.");
    const QString ofItem = QStringLiteral("That is not a name an item can have.");
    struct Case {
        const char *label;
        QString name;
        bool accepted;
    };
    const QString e = QString(QChar(0xE9));
    const Case cases[] = {
        {"NUL", QStringLiteral("x") + QChar(0) + QStringLiteral(".txt"), false},
        {"tab", QStringLiteral("a\tb.txt"), false},
        {"line feed", QStringLiteral("a\nb.txt"), false},
        {"carriage return", QStringLiteral("a\rb.txt"), false},
        {"escape", QStringLiteral("a\x1b[31m.txt"), false},
        {"delete", QStringLiteral("a\x7f.txt"), false},
        {"256 bytes", QString(256, u'n'), false},
        {"256 bytes in two-byte letters", e.repeated(128), false},
        {"255 bytes", e.repeated(127) + u'n', true},
        {"a backslash after dots", QStringLiteral("..\\x"), true},
        {"an accented letter", e, true},
        {"an emoji", QString::fromUtf8("\xF0\x9F\x93\x81 plans"), true},
        {"a C1 control", QStringLiteral("a\u009B31m.txt"), false},
        {"a right-to-left override", QStringLiteral("invoice\u202Efdp.exe"), false},
        {"a left-to-right embedding", QStringLiteral("a\u202Ab.txt"), false},
        {"a first-strong isolate", QStringLiteral("a\u2068b.txt"), false},
        {"a pop directional isolate", QStringLiteral("a\u2069b.txt"), false},
        {"a left-to-right mark", QStringLiteral("a\u200E.txt"), false},
        {"a right-to-left mark", QStringLiteral("a\u200F.txt"), false},
        {"an Arabic letter mark", QStringLiteral("a\u061C.txt"), false},
        {"a zero-width space", QStringLiteral("a\u200B.txt"), false},
        {"a word joiner", QStringLiteral("a\u2060.txt"), false},
        {"a byte-order mark", QStringLiteral("\uFEFFa.txt"), false},
        {"a soft hyphen", QStringLiteral("a\u00AD.txt"), false},
        {"French", QStringLiteral("\u00E9cole"), true},
        {"Japanese", QStringLiteral("\u65E5\u672C"), true},
        {"a family emoji joined by zero-width joiners", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), true},
        {"Persian with a zero-width non-joiner", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"), true},
    };
    const QString folder = tree.dir(QStringLiteral("work"));
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString renamed = tree.file(QStringLiteral("work/item %1.txt").arg(made), "r");
        struct Call {
            const char *tool;
            CoworkArguments arguments;
            QString refusal;
        };
        const Call calls[] = {
            {"rename", {{QStringLiteral("path"), renamed}, {QStringLiteral("new_name"), c.name}}, of},
            {"create_file", {{QStringLiteral("folder"), folder}, {QStringLiteral("name"), c.name}, {QStringLiteral("text"), "t"}}, ofItem},
            {"create_folder", {{QStringLiteral("parent"), folder}, {QStringLiteral("name"), c.name}}, ofFolder},
        };
        for (const Call &call : calls) {
            SCOPED_TRACE(call.tool);
            // Each accepted call makes its own item: the folder is emptied in between.
            for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (entry.absoluteFilePath() == renamed)
                    continue;
                if (entry.isDir())
                    QDir(entry.absoluteFilePath()).removeRecursively();
                else
                    QFile::remove(entry.absoluteFilePath());
            }
            const QMap<QString, QString> before = snapshot(tree.path());
            const qsizetype askedBefore = asked.size();
            const CoworkResponse reply = runTool(QString::fromLatin1(call.tool), call.arguments);
            if (!c.accepted) {
                EXPECT_EQ(reply.error, call.refusal);
                EXPECT_EQ(asked.size(), askedBefore) << "refused before any window";
                EXPECT_EQ(snapshot(tree.path()), before);
                continue;
            }
            EXPECT_TRUE(reply.ok) << qPrintable(reply.error.value_or(QString()));
            ASSERT_EQ(asked.size(), askedBefore + 1);
            EXPECT_TRUE(asked.last().title.contains(c.name)) << qPrintable(asked.last().title);
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + u'/' + c.name); }, 20000)) << "made under the very name";
        }
        ++made;
    }

    // An archive named after its item would take more than 255 bytes.
    const QString longest = tree.dir(QStringLiteral("work/") + QString(255, u'n'));
    const qsizetype askedBefore = asked.size();
    EXPECT_EQ(runTool(QStringLiteral("compress"), {{QStringLiteral("paths"), longest}}).error,
              QStringLiteral("The archive’s name would not be a name a file can have; rename the items first."));
    EXPECT_EQ(asked.size(), askedBefore);
}

TEST_F(CoworkFileToolsTest, NamesFromTheDiskCannotTurnTheQuestionAround)
{
    struct Case {
        const char *label;
        QString onDisk;
        QString title;
        bool isolated;
    };
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt");
    const Case cases[] = {
        {"an override shows as a replacement character", QStringLiteral("invoice\u202Efdp.exe"),
         QStringLiteral("Rename \u201Cinvoice\uFFFDfdp.exe\u201D to \u201Cplain.txt\u201D?"), false},
        {"a right-to-left name is isolated", hebrew,
         QStringLiteral("Rename \u201C\u2068") + hebrew + QStringLiteral("\u2069\u201D to \u201Cplain.txt\u201D?"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = tree.file(QStringLiteral("odd/") + c.onDisk, "x");
        answer = Answer::no;
        const CoworkResponse reply = runTool(QStringLiteral("rename"), {{QStringLiteral("path"), path}, {QStringLiteral("new_name"), "plain.txt"}});
        EXPECT_FALSE(reply.ok);
        ASSERT_FALSE(asked.isEmpty());
        const CoworkPrompt &prompt = asked.last();
        EXPECT_EQ(prompt.title, c.title);
        QString item = path;
        item.replace(QChar(0x202E), QChar::ReplacementCharacter);
        EXPECT_EQ(prompt.items, QStringList{c.isolated ? QChar(0x2068) + item + QChar(0x2069) : item});
        for (const QString &text : QStringList{prompt.title, prompt.subtitle, prompt.detail, prompt.items.value(0)})
            EXPECT_FALSE(text.contains(QChar(0x202E))) << qPrintable(text);
        EXPECT_TRUE(QFileInfo::exists(path)) << "declined: nothing renamed";
    }
}

TEST_F(CoworkFileToolsTest, TheNoticesUndoTakesBackOnlyTheAssistantsOwnStep)
{
    const QString notes = tree.file(QStringLiteral("notes.txt"), "n");
    ok(QStringLiteral("rename"), {{QStringLiteral("path"), notes}, {QStringLiteral("new_name"), "renamed.txt"}});
    ASSERT_TRUE(QFile::exists(tree(QStringLiteral("renamed.txt"))));
    const std::optional<IslandNoticeService::Notice> notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice && notice->primary);

    // The person makes a folder in the same window afterwards: their step is on top now.
    undo().closeTurnGroup();
    const QString made = tree.dir(QStringLiteral("person's folder"));
    undo().registerStep(state.get(), [made] { QDir().rmdir(made); }, QStringLiteral("New Folder"));
    platform::resetBeepCount();
    notice->primary->handler();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(QFileInfo(made).isDir()) << "the person's change stays";
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("renamed.txt")))) << "and so does the assistant's";

    // Once the person's step is undone, the assistant's is the newest again.
    undo().undo();
    ASSERT_FALSE(QFileInfo(made).isDir());
    notice->primary->handler();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(notes); }, 20000));
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST_F(CoworkFileToolsTest, CreateFolderTakesAFreeNameAndMovesItsItems)
{
    tree.dir(QStringLiteral("Reports"));
    const QString a = tree.file(QStringLiteral("a.pdf"), "a");
    const QString b = tree.file(QStringLiteral("b.pdf"), "b");

    struct Refusal {
        CoworkArguments arguments;
        QString failure;
    };
    const QList<Refusal> refused = {
        {{{QStringLiteral("name"), "."}}, QStringLiteral("That is not a name a folder can have.")},
        {{{QStringLiteral("name"), ".."}}, QStringLiteral("That is not a name a folder can have.")},
        {{{QStringLiteral("name"), "a:b"}}, QStringLiteral("That is not a name a folder can have.")},
        {{{QStringLiteral("name"), " "}}, QStringLiteral("That is not a name a folder can have.")},
        {{{QStringLiteral("name"), "New"}, {QStringLiteral("items"), CoworkValue(CoworkValue::Array{})}}, QStringLiteral("Say which files, in items.")},
        {{{QStringLiteral("name"), "New"}, {QStringLiteral("parent"), CoworkValue()}}, QStringLiteral("Say which folder, in parent.")},
    };
    const QMap<QString, QString> before = snapshot(tree.path());
    for (const Refusal &r : refused) {
        SCOPED_TRACE(r.failure.toStdString());
        EXPECT_EQ(runTool(QStringLiteral("create_folder"), r.arguments).error, r.failure);
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(snapshot(tree.path()), before);

    // No parent: the front pane's folder.
    const CoworkValue::Object plain = ok(QStringLiteral("create_folder"), {{QStringLiteral("name"), "Reports"}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Make the folder “Reports” in “%1”?").arg(QFileInfo(tree.path()).fileName()));
    EXPECT_EQ(plain.value(QStringLiteral("path")), CoworkValue(tree(QStringLiteral("Reports 2"))));
    EXPECT_EQ(plain.value(QStringLiteral("moved")), CoworkValue(0));
    EXPECT_EQ(plain.value(QStringLiteral("undoable")), CoworkValue(false));
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("Reports 2"))).isDir());

    const CoworkValue::Object filled = ok(QStringLiteral("create_folder"),
                                          {{QStringLiteral("parent"), tree.path()}, {QStringLiteral("name"), "Papers"}, {QStringLiteral("items"), list({a, b})}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Make the folder “Papers” in “%1” and move 2 items into it?").arg(QFileInfo(tree.path()).fileName()));
    EXPECT_EQ(filled.value(QStringLiteral("moved")), CoworkValue(2));
    EXPECT_EQ(filled.value(QStringLiteral("undoable")), CoworkValue(true));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(tree(QStringLiteral("Papers/a.pdf"))) && QFile::exists(tree(QStringLiteral("Papers/b.pdf"))); }, 20000));
}

TEST_F(CoworkFileToolsTest, DuplicateMakesCopiesBesideTheItems)
{
    const QString a = tree.file(QStringLiteral("report.pdf"), "r");
    const CoworkValue::Object result = ok(QStringLiteral("duplicate"), {{QStringLiteral("paths"), CoworkValue(a)}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Duplicate 1 item?"));
    EXPECT_EQ(result.value(QStringLiteral("created")), list({tree(QStringLiteral("report copy.pdf"))}));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(true));
    EXPECT_TRUE(sameBytes(a, tree(QStringLiteral("report copy.pdf"))));
}

TEST_F(CoworkFileToolsTest, TrashMovesToTheTrashCountingRequestsAndUndoPutsBack)
{
    const QString a = tree.file(QStringLiteral("old/a.log"), "a");
    const QString b = tree.file(QStringLiteral("old/b.log"), "b");
    QList<QUrl> forgotten;
    RecentsCache::setRemoveForTesting([&forgotten](const QList<QUrl> &urls) { forgotten += urls; });
    const CoworkValue::Object result = ok(QStringLiteral("trash"), {{QStringLiteral("paths"), list({a, b, a})}});
    RecentsCache::setRemoveForTesting({});
    EXPECT_TRUE(forgotten.contains(platform::fileUrl(a)) && forgotten.contains(platform::fileUrl(b))) << "every requested item leaves Recents";
    EXPECT_EQ(asked.last().title, QStringLiteral("Move 3 items to the Trash?"));
    EXPECT_EQ(result.value(QStringLiteral("trashed")), CoworkValue(2));
    EXPECT_EQ(result.value(QStringLiteral("requested")), CoworkValue(3));
    EXPECT_EQ(result.value(QStringLiteral("undoable")), CoworkValue(true));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(trashList().contains(a)) << qPrintable(trashList());
    EXPECT_TRUE(trashList().contains(b));
    const QString info = home() + QStringLiteral("/.local/share/Trash/info");
    EXPECT_TRUE(QDir(info).entryList({QStringLiteral("a*.trashinfo")}, QDir::Files).size() >= 1);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Claude moved 2 items to the Trash"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("They can be put back from the Trash."));

    EXPECT_EQ(ok(QStringLiteral("undo")).value(QStringLiteral("undone")), CoworkValue("Move to Trash"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(a) && QFile::exists(b); }, 20000));
    EXPECT_FALSE(trashList().contains(a));
}

TEST_F(CoworkFileToolsTest, TrashRefusesAnItemWhoseVolumeHasNoTrashAndNeverDeletes)
{
    const QString kept = tree.file(QStringLiteral("kept.txt"), "k");
    const QString stuck = tree.file(QStringLiteral("stuck.txt"), "s");
    TrashChooser::setFaultForTesting([stuck](const QString &path) -> std::optional<platform::PosixError> {
        if (path == stuck)
            return platform::PosixError::fromErrno(ENOTSUP);
        return std::nullopt;
    });
    const CoworkResponse refused = runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), list({kept, stuck})}});
    EXPECT_EQ(refused.error, QStringLiteral("stuck.txt is on a volume with no Trash, so it would be deleted for good. Ask the person to do that by hand."));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(stuck));

    // A Trash that goes away while the person reads the question: the item stays, uncounted.
    TrashChooser::setFaultForTesting({});
    whileAsking = [stuck] {
        TrashChooser::setFaultForTesting([stuck](const QString &path) -> std::optional<platform::PosixError> {
            if (path == stuck)
                return platform::PosixError::fromErrno(ENOTSUP);
            return std::nullopt;
        });
    };
    const CoworkValue::Object result = ok(QStringLiteral("trash"), {{QStringLiteral("paths"), list({kept, stuck})}});
    EXPECT_EQ(result.value(QStringLiteral("trashed")), CoworkValue(1));
    EXPECT_EQ(result.value(QStringLiteral("requested")), CoworkValue(2));
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(stuck)) << "never deleted for good";
}

TEST_F(CoworkFileToolsTest, StandardFoldersAreProtectedWithOrWithoutUserDirs)
{
    const QString documents = home() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    const auto removeDocuments = qScopeGuard([documents] { QDir(documents).removeRecursively(); });
    QFile kept(documents + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("k") == 1);
    kept.close();
    struct Case {
        const char *label;
        QByteArray userDirs; ///< null: no file
        bool refused;
    };
    const Case cases[] = {
        {"no user-dirs.dirs: the default", QByteArray(), true},
        {"a file that names Documents there", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", true},
        {"a file that leaves Documents out", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", true},
        {"a file that puts Documents elsewhere", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", false},
        {"a file that says none", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", false},
    };
    answer = Answer::no;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A configuration folder of its own for each case: the file is read once per folder.
        TempTree config;
        if (!c.userDirs.isNull())
            config.file(QStringLiteral("user-dirs.dirs"), c.userDirs);
        ScopedEnvironment env;
        env.set("XDG_CONFIG_HOME", config.path());
        const QMap<QString, QString> before = snapshot(documents);
        const qsizetype askedBefore = asked.size();
        const CoworkResponse reply = runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), QStringLiteral("~/Documents")}});
        if (c.refused) {
            EXPECT_EQ(reply.error, QStringLiteral("Documents is part of the system and cannot be changed."));
            EXPECT_EQ(asked.size(), askedBefore) << "refused before any window";
        } else {
            EXPECT_EQ(reply.error, CoworkApproval::changeDeclinedText());
            EXPECT_EQ(asked.size(), askedBefore + 1) << "an ordinary folder is asked about";
        }
        EXPECT_TRUE(QFileInfo(documents).isDir());
        EXPECT_EQ(snapshot(documents), before);
    }
}

TEST_F(CoworkFileToolsTest, ADeclinedTrashLeavesNoTrashFolderBehind)
{
    // A home whose Trash was never made: the one of this sandbox is set aside meanwhile.
    const QString trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
    const QString aside = trash + QStringLiteral(".aside");
    QDir(aside).removeRecursively();
    ASSERT_TRUE(!QFileInfo::exists(trash) || QDir().rename(trash, aside));
    const auto restore = qScopeGuard([&] {
        QDir(trash).removeRecursively();
        if (QFileInfo::exists(aside))
            QDir().rename(aside, trash);
    });
    const QString a = tree.file(QStringLiteral("a.log"), "a");

    answer = Answer::no;
    EXPECT_EQ(runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), a}}).error, CoworkApproval::changeDeclinedText());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(trash)) << "asking made the Trash";
    EXPECT_TRUE(QFile::exists(a));

    answer = Answer::yes;
    EXPECT_EQ(ok(QStringLiteral("trash"), {{QStringLiteral("paths"), a}}).value(QStringLiteral("trashed")), CoworkValue(1));
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/a.log")).isFile()) << "made when moving";
}

TEST_F(CoworkFileToolsTest, TrashRefusesEverythingWhenOneItemIsOnANetworkMount)
{
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString b = tree.file(QStringLiteral("b.txt"), "b");
    const QString share = tree.dir(QStringLiteral("share"));
    const QString remote = tree.file(QStringLiteral("share/remote.txt"), "r");
    const QByteArray mountInfo = "28 1 254:0 / / rw - ext4 /dev/vda rw\n41 28 0:41 / " + share.toUtf8() + " rw - nfs4 nas:/export rw\n";
    MountTable table(tree.file(QStringLiteral("mountinfo"), mountInfo));
    MountTable::setShared(&table);
    const CoworkResponse reply = runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), list({a, remote, b})}});
    MountTable::setShared(nullptr);
    EXPECT_EQ(reply.error, QStringLiteral("remote.txt is on a volume with no Trash, so it would be deleted for good. Ask the person to do that by hand."));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b) && QFile::exists(remote));
}

TEST_F(CoworkFileToolsTest, CreateFileWritesNewFilesOnly)
{
    const QString folder = tree.dir(QStringLiteral("notes"));
    const QString existing = tree.file(QStringLiteral("notes/old.txt"), "keep me");
    const QString elsewhere = tree.file(QStringLiteral("elsewhere.txt"), "not through a link");
    tree.symlink(QStringLiteral("notes/link.txt"), elsewhere);

    struct Refusal {
        CoworkArguments arguments;
        QString failure;
    };
    const QList<Refusal> refused = {
        {{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "old.txt"}, {QStringLiteral("text"), "x"}},
         QStringLiteral("There is already an item called old.txt there. Pick another name.")},
        {{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "link.txt"}, {QStringLiteral("text"), "x"}},
         QStringLiteral("There is already an item called link.txt there. Pick another name.")},
        {{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), ""}, {QStringLiteral("text"), "x"}},
         QStringLiteral("That is not a name an item can have.")},
        {{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "a:b"}, {QStringLiteral("text"), "x"}},
         QStringLiteral("Say the file's name and its text.")},
        {{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "new.txt"}, {QStringLiteral("text"), 4}},
         QStringLiteral("Say the file's name and its text.")},
    };
    allowWithoutAsking({QStringLiteral("create_file")});
    for (const Refusal &r : refused) {
        SCOPED_TRACE(r.failure.toStdString());
        EXPECT_EQ(runTool(QStringLiteral("create_file"), r.arguments).error, r.failure);
    }
    EXPECT_TRUE(asked.isEmpty()) << "an allowed tool asks nothing";
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    QFile through(elsewhere);
    ASSERT_TRUE(through.open(QIODevice::ReadOnly));
    EXPECT_EQ(through.readAll(), QByteArray("not through a link"));

    const CoworkValue::Object empty = ok(QStringLiteral("create_file"), {{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "empty.txt"}, {QStringLiteral("text"), ""}});
    EXPECT_EQ(empty.value(QStringLiteral("bytes")), CoworkValue(0));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/empty.txt")).size(), 0);
    const CoworkValue::Object written = ok(QStringLiteral("create_file"), {{QStringLiteral("name"), "née.txt"}, {QStringLiteral("text"), "café"}});
    EXPECT_EQ(written.value(QStringLiteral("path")), CoworkValue(tree(QStringLiteral("née.txt"))));
    EXPECT_EQ(written.value(QStringLiteral("bytes")), CoworkValue(5));
    EXPECT_EQ(written.value(QStringLiteral("undoable")), CoworkValue(false));
    QFile made(tree(QStringLiteral("née.txt")));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("café"));
}

TEST_F(CoworkFileToolsTest, AQuestionWaitingBehindAnotherIsCheckedAgainBeforeItIsShown)
{
    const QString folder = tree.dir(QStringLiteral("queued"));
    answer = Answer::none;
    const CoworkArguments arguments{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), "q.txt"}, {QStringLiteral("text"), "x"}};
    CoworkCall call;
    call.session = QStringLiteral("test session");
    std::vector<QCoro::Task<CoworkResponse>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(CoworkTools::run(CoworkRequest{QStringLiteral("r%1").arg(i), QStringLiteral("create_file"), arguments}, call));
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }, 30000));
    for (QCoro::Task<CoworkResponse> &run : runs)
        EXPECT_FALSE(run.isReady()) << "the others wait for their turn";
    give(CoworkPromptAnswer{true, false});
    ASSERT_TRUE(waitUntil([&] { return std::ranges::all_of(runs, [](QCoro::Task<CoworkResponse> &run) { return run.isReady(); }); }, 30000));
    EXPECT_EQ(asked.size(), 1) << "one window";
    std::vector<CoworkResponse> replies;
    for (QCoro::Task<CoworkResponse> &run : runs)
        replies.push_back(QCoro::waitFor(run));
    // Whichever was asked first made the file; the others are told the name is taken.
    EXPECT_EQ(std::ranges::count_if(replies, [](const CoworkResponse &reply) { return reply.ok; }), 1);
    for (const CoworkResponse &reply : replies) {
        if (!reply.ok) {
            EXPECT_EQ(reply.error, QStringLiteral("There is already an item called q.txt there. Pick another name."));
        }
    }
    QFile made(folder + QStringLiteral("/q.txt"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("x"));

    // A question still bound to work is shown in its turn, after the one before is answered.
    std::vector<QCoro::Task<CoworkResponse>> two;
    for (const char *name : {"one.txt", "two.txt"}) {
        const CoworkArguments named{{QStringLiteral("folder"), folder}, {QStringLiteral("name"), name}, {QStringLiteral("text"), "y"}};
        two.push_back(CoworkTools::run(CoworkRequest{QStringLiteral("n"), QStringLiteral("create_file"), named}, call));
    }
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 30000));
    const bool oneFirst = asked.last().title.contains(QStringLiteral("one.txt"));
    EXPECT_FALSE(two[0].isReady() || two[1].isReady());
    give(CoworkPromptAnswer{false, false});
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 3; }, 30000));
    EXPECT_TRUE(asked.last().title.contains(oneFirst ? QStringLiteral("two.txt") : QStringLiteral("one.txt"))) << qPrintable(asked.last().title);
    give(CoworkPromptAnswer{true, false});
    ASSERT_TRUE(waitUntil([&] { return two[0].isReady() && two[1].isReady(); }, 30000));
    const CoworkResponse declined = QCoro::waitFor(two[oneFirst ? 0 : 1]);
    const CoworkResponse allowed = QCoro::waitFor(two[oneFirst ? 1 : 0]);
    EXPECT_EQ(declined.error, CoworkApproval::changeDeclinedText());
    EXPECT_TRUE(allowed.ok);
}

TEST_F(CoworkFileToolsTest, UndoOnAnEmptyStackSaysSo)
{
    EXPECT_EQ(runTool(QStringLiteral("undo")).error, QStringLiteral("There is nothing to undo in the front window."));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CoworkFileToolsTest, UndoRefusesAStepOtherThanTheOneThePersonAllowed)
{
    bool first = false;
    bool second = false;
    undo().registerStep(state.get(), [&first] { first = true; }, QStringLiteral("First"));
    whileAsking = [&] { undo().registerStep(state.get(), [&second] { second = true; }, QStringLiteral("Second")); };
    const CoworkResponse reply = runTool(QStringLiteral("undo"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(asked.last().title, QStringLiteral("Undo “First” in the front window?"));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

TEST_F(CoworkFileToolsTest, SetTagsAddsRemovesAndSetsWithOneUndoStep)
{
    if (!userAttributesWork(tree.path()))
        GTEST_SKIP() << "no user attributes here";
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString b = tree.file(QStringLiteral("b.txt"), "b");
    const QString c = tree.file(QStringLiteral("c.txt"), "c");
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"), QStringLiteral("Work,red"), a}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"), QStringLiteral("Home"), b}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"), QStringLiteral("Done"), c}).exitCode, 0);

    EXPECT_EQ(runTool(QStringLiteral("set_tags"), {{QStringLiteral("paths"), CoworkValue(a)}}).error, QStringLiteral("Say which tags to add, remove or set."));
    EXPECT_EQ(runTool(QStringLiteral("set_tags"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("add"), "a,b"}}).error,
              QStringLiteral("A tag cannot hold a comma: a,b."));
    EXPECT_TRUE(asked.isEmpty());

    // "done" is on c already in another case; "RED" takes a's "red" off.
    const CoworkValue::Object edited = ok(QStringLiteral("set_tags"), {{QStringLiteral("paths"), list({a, b, c})},
                                                                       {QStringLiteral("add"), list({"done"})},
                                                                       {QStringLiteral("remove"), "RED"}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Change the tags of 3 items?"));
    EXPECT_EQ(edited.value(QStringLiteral("changed")), CoworkValue(2));
    EXPECT_EQ(edited.value(QStringLiteral("undoable")), CoworkValue(true));
    EXPECT_EQ(tagsOf(a), QStringLiteral("Work,done"));
    EXPECT_EQ(tagsOf(b), QStringLiteral("Home,done"));
    EXPECT_EQ(tagsOf(c), QStringLiteral("Done"));
    EXPECT_EQ(undoNameAfter(undo()), QStringLiteral("Change Tags"));

    const CoworkValue::Object cleared = ok(QStringLiteral("set_tags"), {{QStringLiteral("paths"), CoworkValue(c)}, {QStringLiteral("set"), CoworkValue()}});
    EXPECT_EQ(cleared.value(QStringLiteral("changed")), CoworkValue(1));
    EXPECT_EQ(tagsOf(c), QString());

    undo().undo();
    EXPECT_EQ(tagsOf(c), QStringLiteral("Done"));
    undo().undo();
    EXPECT_EQ(tagsOf(a), QStringLiteral("Work,red")) << "each item gets its own list back";
    EXPECT_EQ(tagsOf(b), QStringLiteral("Home"));
}

TEST_F(CoworkFileToolsTest, TagsThatCannotBeWrittenAreNamedAndNotCounted)
{
    if (!userAttributesWork(tree.path()))
        GTEST_SKIP() << "no user attributes here";
    const QString good = tree.file(QStringLiteral("good.txt"), "g");
    const QString target = tree.file(QStringLiteral("target.txt"), "t");
    // A link carries no user attributes of its own: the write is refused.
    const QString link = tree.symlink(QStringLiteral("link.txt"), target);
    const CoworkValue::Object some = ok(QStringLiteral("set_tags"), {{QStringLiteral("paths"), list({good, link})}, {QStringLiteral("add"), "Blue"}});
    EXPECT_EQ(some.value(QStringLiteral("changed")), CoworkValue(1));
    EXPECT_EQ(some.value(QStringLiteral("failed")), list({QStringLiteral("link.txt")}));
    EXPECT_EQ(tagsOf(good), QStringLiteral("Blue"));

    const CoworkResponse none = runTool(QStringLiteral("set_tags"), {{QStringLiteral("paths"), CoworkValue(link)}, {QStringLiteral("add"), "Blue"}});
    ASSERT_FALSE(none.ok);
    EXPECT_TRUE(none.error->startsWith(QStringLiteral("Wrenfold could not write tags on link.txt: "))) << qPrintable(*none.error);
    EXPECT_EQ(tagsOf(target), QString());
}

TEST_F(CoworkFileToolsTest, CompressMakesTheArchiveInOneOfFourFormats)
{
    const QString a = tree.file(QStringLiteral("docs/a.txt"), "alpha");
    const QString b = tree.file(QStringLiteral("docs/b.txt"), "beta");
    EXPECT_EQ(runTool(QStringLiteral("compress"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("format"), "ZIP"}}).error,
              QStringLiteral("Wrenfold cannot make a ZIP archive."));
    EXPECT_EQ(runTool(QStringLiteral("compress"), {{QStringLiteral("paths"), list({a, tree.file(QStringLiteral("c.txt"))})}}).error,
              QStringLiteral("Select items from a single folder to compress them together."));
    EXPECT_EQ(runTool(QStringLiteral("compress"), {{QStringLiteral("paths"), "/etc/hostname"}}).error,
              QStringLiteral("hostname.zip is outside the person’s home folder and drives, so Wrenfold will not change it."));
    EXPECT_TRUE(asked.isEmpty());

    const CoworkValue::Object zip = ok(QStringLiteral("compress"), {{QStringLiteral("paths"), list({a, b})}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Compress 2 items into a zip archive?"));
    const QString zipPath = zip.value(QStringLiteral("path")).string();
    EXPECT_EQ(zipPath, tree(QStringLiteral("docs/a.zip")));
    const QString zipListing = QString::fromUtf8(run(QStringLiteral("unzip"), {QStringLiteral("-l"), zipPath}).out);
    EXPECT_TRUE(zipListing.contains(QStringLiteral("a.txt")) && zipListing.contains(QStringLiteral("b.txt"))) << qPrintable(zipListing);

    const CoworkValue::Object xz = ok(QStringLiteral("compress"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("format"), "tar.xz"}});
    EXPECT_EQ(xz.value(QStringLiteral("path")), CoworkValue(tree(QStringLiteral("docs/a.txt.tar.xz"))));
    EXPECT_EQ(QString::fromUtf8(run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), xz.value(QStringLiteral("path")).string()}).out).trimmed(), QStringLiteral("a.txt"));
    const CoworkValue::Object seven = ok(QStringLiteral("compress"), {{QStringLiteral("paths"), CoworkValue(b)}, {QStringLiteral("format"), "7z"}});
    EXPECT_EQ(QString::fromUtf8(run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), seven.value(QStringLiteral("path")).string()}).out).trimmed(), QStringLiteral("b.txt"));
    EXPECT_EQ(seven.value(QStringLiteral("undoable")), CoworkValue(true));
}

TEST_F(CoworkFileToolsTest, ExtractUnpacksBesideTheArchive)
{
    const QString source = tree.file(QStringLiteral("pack/inner.txt"), "inside");
    tree.dir(QStringLiteral("box"));
    ASSERT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), tree(QStringLiteral("box/inner.ZIP")),
                                             QStringLiteral("-C"), tree(QStringLiteral("pack")), QStringLiteral("inner.txt")}).exitCode, 0);
    const QString image = tree.file(QStringLiteral("box/disk.dmg"), "not an archive Wrenfold opens");
    EXPECT_EQ(runTool(QStringLiteral("extract"), {{QStringLiteral("path"), image}}).error, QStringLiteral("disk.dmg is not an archive Wrenfold can open."));
    EXPECT_TRUE(asked.isEmpty());

    const CoworkValue::Object result = ok(QStringLiteral("extract"), {{QStringLiteral("path"), tree(QStringLiteral("box/inner.ZIP"))}});
    EXPECT_EQ(asked.last().title, QStringLiteral("Extract “inner.ZIP” beside it?"));
    EXPECT_TRUE(asked.last().dangers.isEmpty());
    EXPECT_EQ(result.value(QStringLiteral("path")), CoworkValue(tree(QStringLiteral("box/inner.txt"))));
    EXPECT_TRUE(sameBytes(source, tree(QStringLiteral("box/inner.txt"))));
}

/// One refusable call of each of the 11 tools against the same fixture.
struct ToolCall {
    const char *tool;
    std::function<CoworkArguments(const TempTree &)> arguments;
};

QList<ToolCall> everyTool()
{
    return {
        {"move", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}, {QStringLiteral("destination"), t(QStringLiteral("sub"))}}; }},
        {"copy", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}, {QStringLiteral("destination"), t(QStringLiteral("sub"))}}; }},
        {"rename", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("path"), t(QStringLiteral("a.txt"))}, {QStringLiteral("new_name"), "z.txt"}}; }},
        {"create_folder", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("parent"), t.path()}, {QStringLiteral("name"), "New"}, {QStringLiteral("items"), t(QStringLiteral("a.txt"))}}; }},
        {"duplicate", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}}; }},
        {"set_tags", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}, {QStringLiteral("add"), "Red"}}; }},
        {"compress", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}}; }},
        {"extract", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("path"), t(QStringLiteral("b.zip"))}}; }},
        {"undo", [](const TempTree &) { return CoworkArguments{}; }},
        {"trash", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("paths"), t(QStringLiteral("a.txt"))}}; }},
        {"create_file", [](const TempTree &t) { return CoworkArguments{{QStringLiteral("folder"), t.path()}, {QStringLiteral("name"), "n.txt"}, {QStringLiteral("text"), "n"}}; }},
    };
}

TEST_F(CoworkFileToolsTest, NoAndNoAnswerLeaveEverythingAsItWas)
{
    tree.file(QStringLiteral("a.txt"), "a");
    tree.dir(QStringLiteral("sub"));
    const QString zipped = tree.file(QStringLiteral("zipped.txt"), "z");
    ASSERT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), tree(QStringLiteral("b.zip")),
                                             QStringLiteral("-C"), tree.path(), QStringLiteral("zipped.txt")}).exitCode, 0);
    QFile::remove(zipped);
    bool undone = false;
    undo().registerStep(state.get(), [&undone] { undone = true; }, QStringLiteral("Earlier"));
    const QMap<QString, QString> before = snapshot(tree.path());
    const QString trashBefore = trashList();

    const std::pair<Answer, QString> answers[] = {
        {Answer::no, QStringLiteral("The person at the computer did not allow that, so nothing was changed.")},
        {Answer::none, QStringLiteral("The person at the computer did not answer within 2 minutes, so nothing was changed.")},
    };
    for (const auto &[given, text] : answers) {
        answer = given;
        for (const ToolCall &call : everyTool()) {
            SCOPED_TRACE(call.tool);
            const qsizetype askedBefore = asked.size();
            const CoworkResponse reply = runTool(QLatin1StringView(call.tool), call.arguments(tree));
            EXPECT_EQ(reply.error, text);
            EXPECT_EQ(asked.size(), askedBefore + 1);
        }
    }
    EXPECT_EQ(snapshot(tree.path()), before);
    EXPECT_EQ(trashList(), trashBefore);
    EXPECT_FALSE(undone);
}

TEST_F(CoworkFileToolsTest, SensitivePlacesAreAskedAboutEvenWhenTheToolIsAllowed)
{
    QStringList tools;
    for (const ToolCall &call : everyTool())
        tools << QLatin1StringView(call.tool);
    allowWithoutAsking(tools);
    answer = Answer::no;
    const QString bashrc = tree.file(QStringLiteral(".bashrc"), "echo hi");
    const QString notes = home() + QStringLiteral("/notes.txt");
    QFile(notes).open(QIODevice::WriteOnly);
    const QString knownHosts = home() + QStringLiteral("/.ssh/known_hosts");
    QDir().mkpath(home() + QStringLiteral("/.ssh"));
    QFile(knownHosts).open(QIODevice::WriteOnly);
    const QString autostart = home() + QStringLiteral("/.config/autostart");
    QDir().mkpath(autostart);
    const QString bin = home() + QStringLiteral("/.local/bin");
    QDir().mkpath(bin);
    const QString tool = tree.file(QStringLiteral("tool.sh"), "#!/bin/sh");
    const QString archive = home() + QStringLiteral("/cowork-test.zip");
    tree.file(QStringLiteral("packed.txt"), "p");
    ASSERT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), archive,
                                             QStringLiteral("-C"), tree.path(), QStringLiteral("packed.txt")}).exitCode, 0);

    struct Case {
        const char *tool;
        CoworkArguments arguments;
        QString place;
    };
    const QList<Case> cases = {
        {"move", {{QStringLiteral("paths"), bashrc}, {QStringLiteral("destination"), home()}}, home() + QStringLiteral("/.bashrc")},
        {"create_file", {{QStringLiteral("folder"), autostart}, {QStringLiteral("name"), "x.desktop"}, {QStringLiteral("text"), "[Desktop Entry]"}},
         autostart + QStringLiteral("/x.desktop")},
        {"rename", {{QStringLiteral("path"), notes}, {QStringLiteral("new_name"), ".profile"}}, home() + QStringLiteral("/.profile")},
        {"trash", {{QStringLiteral("paths"), knownHosts}}, knownHosts},
        {"copy", {{QStringLiteral("paths"), tool}, {QStringLiteral("destination"), bin}}, bin + QStringLiteral("/tool.sh")},
        {"extract", {{QStringLiteral("path"), archive}}, home()},
    };
    const QStringList homeBefore = QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        const qsizetype askedBefore = asked.size();
        EXPECT_EQ(runTool(QLatin1StringView(c.tool), c.arguments).error, CoworkApproval::changeDeclinedText());
        ASSERT_EQ(asked.size(), askedBefore + 1);
        EXPECT_FALSE(asked.last().dangers.isEmpty());
        EXPECT_FALSE(asked.last().dontAskAgain);
    }
    EXPECT_EQ(QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    EXPECT_TRUE(QDir(autostart).isEmpty());
    EXPECT_TRUE(QDir(bin).isEmpty());
    EXPECT_TRUE(QFile::exists(knownHosts));
    QFile::remove(notes);
    QFile::remove(archive);
}

TEST_F(CoworkFileToolsTest, AFolderSwappedForALinkWhileThePersonReadsTakesNothingElsewhere)
{
    QTemporaryDir outside(QStringLiteral("/tmp/wf-cowork-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    const QString a = tree.file(QStringLiteral("a.txt"), "a");
    const QString out = tree.dir(QStringLiteral("out"));
    whileAsking = [&] {
        ASSERT_TRUE(QDir().rename(out, tree(QStringLiteral("out-before"))));
        ASSERT_TRUE(QFile::link(outside.path(), out));
    };
    const CoworkResponse moved = runTool(QStringLiteral("move"), {{QStringLiteral("paths"), a}, {QStringLiteral("destination"), out}});
    EXPECT_EQ(moved.error, QStringLiteral("out changed while the person was asked, so nothing was changed."));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(CoworkFileToolsTest, NothingOutsideTheHomeFolderAndDrivesIsTouchedOrAskedAbout)
{
    QTemporaryDir outside(QStringLiteral("/tmp/wf-cowork-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    tree.symlink(QStringLiteral("etc-link"), QStringLiteral("/etc"));
    const QString out = tree.dir(QStringLiteral("out"));
    EXPECT_EQ(runTool(QStringLiteral("move"), {{QStringLiteral("paths"), tree(QStringLiteral("etc-link/hosts"))}, {QStringLiteral("destination"), out}}).error,
              QStringLiteral("hosts is outside the person’s home folder and drives, so Wrenfold will not change it."));
    EXPECT_EQ(runTool(QStringLiteral("create_file"), {{QStringLiteral("folder"), outside.path()}, {QStringLiteral("name"), "x.txt"}, {QStringLiteral("text"), "x"}}).error,
              QFileInfo(outside.path()).fileName() + QStringLiteral(" is outside the person’s home folder and drives, so Wrenfold will not change it."));
    EXPECT_EQ(runTool(QStringLiteral("copy"), {{QStringLiteral("paths"), tree.file(QStringLiteral("f.txt"))}, {QStringLiteral("destination"), tree(QStringLiteral("etc-link"))}}).error,
              QStringLiteral("etc-link is outside the person’s home folder and drives, so Wrenfold will not change it."));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(CoworkFileToolsTest, AMoveAndItsUndoThroughTheConnectorSocket)
{
    // The test's stand-in for wrenfold-mcp, put where the app expects it.
    QDir().mkpath(tree(QStringLiteral("run")));
    ::chmod(QFile::encodeName(tree(QStringLiteral("run"))).constData(), 0700);
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", tree(QStringLiteral("run")));
    const QString shipped = tree(QStringLiteral("libexec/wrenfold/wrenfold-mcp"));
    QDir().mkpath(platform::deletingLastPathComponent(shipped));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_BINARY_DIR "/bin/wf_cowork_peer"), shipped));
    ::chmod(QFile::encodeName(shipped).constData(), 0755);
    platform::setConnectorExecutableForTesting(shipped);
    CoworkConnector connector;
    connector.start();
    ASSERT_TRUE(connector.isListening());

    const QString a = tree.file(QStringLiteral("in/a.txt"), "a");
    const QString out = tree.dir(QStringLiteral("out"));
    QProcess peer;
    peer.start(shipped, {connector.socketPath()});
    ASSERT_TRUE(peer.waitForStarted(10000));
    peer.write(QStringLiteral("{\"id\":\"1\",\"tool\":\"move\",\"arguments\":{\"paths\":[\"%1\"],\"destination\":\"%2\"}}\n").arg(a, out).toUtf8());
    QByteArray replies;
    ASSERT_TRUE(waitUntil([&] { replies += peer.readAllStandardOutput(); return replies.contains("\"id\":\"1\""); }, 30000));
    peer.write("{\"id\":\"2\",\"tool\":\"undo\",\"arguments\":{}}\n");
    peer.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { replies += peer.readAllStandardOutput(); return replies.contains("\"id\":\"2\""); }, 30000));
    EXPECT_TRUE(replies.contains("{\"id\":\"1\",\"ok\":true,\"result\":{\"destination\":\"" + out.toUtf8() + "\",\"moved\":1,\"requested\":1,\"undoable\":true}}"))
        << replies.constData();
    EXPECT_TRUE(replies.contains("{\"id\":\"2\",\"ok\":true,\"result\":{\"undone\":\"Move\"}}")) << replies.constData();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(a); }, 20000)) << "moved back";
    EXPECT_TRUE(waitUntil([&] { return peer.state() == QProcess::NotRunning; }, 30000)) << "it ends once it has its replies";
    connector.stop();
    CoworkApproval::shared().forgetAnswers();
    platform::setConnectorExecutableForTesting({});
}

// Runs under runWithPrivateMounts(): the tmpfs mounts are this child's alone.
TEST_F(CoworkFileToolsTest, DISABLED_OnOtherVolumes)
{
    // Named like a disk, so that the app counts it as a volume of its own.
    const QString disk = tree.dir(QStringLiteral("disk"));
    ASSERT_EQ(run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=4m"),
                                            QStringLiteral("/dev/wf-cowork-disk"), disk}).exitCode, 0);
    const QString a = tree.file(QStringLiteral("a.txt"), "to another volume");
    const QString original = tree.file(QStringLiteral("original.txt"), "to another volume");
    const CoworkValue::Object moved = ok(QStringLiteral("move"), {{QStringLiteral("paths"), CoworkValue(a)}, {QStringLiteral("destination"), disk}});
    EXPECT_EQ(moved.value(QStringLiteral("moved")), CoworkValue(1));
    EXPECT_EQ(moved.value(QStringLiteral("undoable")), CoworkValue(false)) << "a move across volumes is a copy and a deletion";
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_FALSE(IslandNoticeService::shared().notice()->primary);
    const QString landed = disk + QStringLiteral("/a.txt");
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(a) && QFile::exists(landed) && sameBytes(original, landed); }, 60000));
    EXPECT_NE(deviceAndInode(landed).section(u' ', 0, 0), deviceAndInode(original).section(u' ', 0, 0));

    // A read-only volume has no Trash: its item is refused, never deleted.
    const QString readOnly = tree.dir(QStringLiteral("ro"));
    ASSERT_EQ(run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                                            QStringLiteral("/dev/wf-cowork-ro"), readOnly}).exitCode, 0);
    const QString stuck = tree.file(QStringLiteral("ro/stuck.txt"), "s");
    ASSERT_EQ(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), readOnly}).exitCode, 0);
    EXPECT_EQ(runTool(QStringLiteral("trash"), {{QStringLiteral("paths"), CoworkValue(stuck)}}).error,
              QStringLiteral("stuck.txt is on a volume with no Trash, so it would be deleted for good. Ask the person to do that by hand."));
    EXPECT_TRUE(QFile::exists(stuck));

    // Tags on a volume that keeps no user attributes.
    if (!userAttributesWork(disk)) {
        const CoworkResponse tags = runTool(QStringLiteral("set_tags"), {{QStringLiteral("paths"), CoworkValue(landed)}, {QStringLiteral("add"), "Red"}});
        ASSERT_FALSE(tags.ok);
        EXPECT_TRUE(tags.error->startsWith(QStringLiteral("Wrenfold could not write tags on a.txt: "))) << qPrintable(*tags.error);
    }
    run(QStringLiteral("umount"), {readOnly});
    run(QStringLiteral("umount"), {disk});
}

TEST(CoworkFileToolsVolumes, MovesAcrossVolumesAndVolumesWithoutATrash)
{
    const QString refused = runWithPrivateMounts(QStringLiteral("CoworkFileToolsTest.DISABLED_OnOtherVolumes"));
    if (!refused.isEmpty())
        GTEST_SKIP() << refused.toStdString();
}

} // namespace
