#include "inspect/PropertiesSharingModel.h"

#include "inspect/EnclosedPermissions.h"

#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "PermissionFixtures.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace wf;
using test::facl;
using test::keepsAccessLists;
using test::octalMode;
using test::run;
using A = SharingAccess;

namespace {

void setMode(const QString &path, const char *mode)
{
    ASSERT_EQ(run(QStringLiteral("chmod"), {QString::fromUtf8(mode), path}).exitCode, 0);
}

FileItem serverItem(const char *url, std::optional<qint64> mode, std::optional<QString> owner = {}, std::optional<QString> group = {})
{
    FileItem item;
    item.url = QUrl(QString::fromUtf8(url));
    item.name = item.url.fileName();
    if (mode)
        item.posixMode = *mode;
    if (owner)
        item.owner = *owner;
    if (group)
        item.group = *group;
    return item;
}

bool settle(const PropertiesSharingModel &model)
{
    return test::waitUntil([&] { return !model.isWorking(); }, 10000);
}

/// A model of the item at `path` given `mode` first, once its read has arrived.
std::unique_ptr<PropertiesSharingModel> loadedModel(const QString &path, const char *mode)
{
    if (mode)
        setMode(path, mode);
    auto model = std::make_unique<PropertiesSharingModel>(test::localFileItem(path));
    model->load();
    EXPECT_TRUE(settle(*model));
    return model;
}

struct ReadHookReset {
    ~ReadHookReset() { PropertiesSharingModel::setReadHookForTesting(nullptr); }
};

} // namespace

TEST(PropertiesSharingModel, RowChoicesWriteTheClassesTriple)
{
    test::TempTree tree;
    struct Step {
        int shift;
        SharingAccess level;
        const char *expected;
    };
    struct Case {
        const char *name;
        bool folder;
        const char *mode;
        QList<Step> steps;
    };
    const Case cases[] = {
        {"owner read and write on a 755 file", false, "755", {{6, A::readWrite, "655"}}},
        {"everyone read only on a 755 file", false, "755", {{0, A::readOnly, "754"}}},
        {"a folder's group, then its owner", true, "700", {{3, A::readOnly, "750"}, {6, A::noAccess, "50"}}},
        {"the current level is written too", false, "751", {{0, A::noAccess, "750"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.folder ? tree.dir(name) : tree.file(name, "x");
        const auto model = loadedModel(path, c.mode);
        for (const Step &step : c.steps) {
            model->setAccess(step.level, step.shift);
            ASSERT_TRUE(settle(*model));
            EXPECT_EQ(octalMode(path), QString::fromUtf8(step.expected));
            EXPECT_EQ(model->access(step.shift), step.level);
            EXPECT_EQ(model->writeError(), std::nullopt);
        }
    }

    // Write alone is Read & Write; execute alone is No Access.
    const QString odd = tree.file(QStringLiteral("odd"), "x");
    for (const auto &[mode, level] : {std::pair{"200", A::readWrite}, std::pair{"100", A::noAccess}})
        EXPECT_EQ(loadedModel(odd, mode)->access(6), level) << mode;
}

TEST(PropertiesSharingModel, SpecialBitsSurviveARowChange)
{
    test::TempTree tree;
    struct Case {
        const char *name;
        bool folder;
        const char *mode;
        int shift;
        SharingAccess level;
        const char *expected;
    };
    const Case cases[] = {
        {"set-user-ID tool", false, "4755", 0, A::readOnly, "4754"},
        {"group-inheriting folder", true, "2775", 0, A::noAccess, "2770"},
        {"shared drop folder", true, "1777", 3, A::readOnly, "1757"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.folder ? tree.dir(name) : tree.file(name, "x");
        const auto model = loadedModel(path, c.mode);
        model->setAccess(c.level, c.shift);
        ASSERT_TRUE(settle(*model));
        EXPECT_EQ(octalMode(path), QString::fromUtf8(c.expected));
    }
    // A sticky folder open to all is not flagged.
    EXPECT_TRUE(loadedModel(tree.dir(QStringLiteral("drop")), "1777")->flags().isEmpty());
}

TEST(PropertiesSharingModel, NothingIsWrittenBeforeTheReadArrives)
{
    test::TempTree tree;
    const ReadHookReset reset;
    const QString path = tree.file(QStringLiteral("slow.txt"), "x");
    setMode(path, "640");
    QSemaphore entered, release;
    PropertiesSharingModel::setReadHookForTesting([&] {
        entered.release();
        release.acquire();
    });
    PropertiesSharingModel model(test::localFileItem(path));
    model.load();
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    EXPECT_EQ(model.mode(), std::nullopt);
    EXPECT_EQ(model.access(6), std::nullopt);
    EXPECT_EQ(model.ownerTitle(), QStringLiteral("—"));
    EXPECT_EQ(model.groupTitle(), QStringLiteral("—"));
    model.setAccess(A::readWrite, 0);
    release.release();
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(octalMode(path), QStringLiteral("640"));
    EXPECT_EQ(model.access(6), A::readWrite);
    EXPECT_EQ(model.access(3), A::readOnly);
    EXPECT_EQ(model.access(0), A::noAccess);

    // A read that fails keeps the rows empty and says why.
    PropertiesSharingModel::setReadHookForTesting(nullptr);
    PropertiesSharingModel gone(test::localFileItem(tree(QStringLiteral("gone.txt"))));
    gone.load();
    ASSERT_TRUE(settle(gone));
    EXPECT_EQ(gone.mode(), std::nullopt);
    EXPECT_EQ(gone.info(), std::nullopt);
    EXPECT_EQ(gone.writeError(), QStringLiteral("No such file or directory"));
}

TEST(PropertiesSharingModelHelper, DISABLED_ChangeAndPrint)
{
    PropertiesSharingModel model(test::localFileItem(qEnvironmentVariable("WF_SHARING_PATH")));
    model.load();
    settle(model);
    model.setAccess(A::readWrite, 0);
    settle(model);
    std::printf("WFRESULT %s|%s\n", model.writeError().value_or(QString()).toUtf8().constData(),
                rawValue(model.access(0).value_or(A::readWrite)).toUtf8().constData());
}

TEST(PropertiesSharingModel, SomeoneElsesFileIsRefusedAndShownAsItIs)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString path = nobody.folder() + QStringLiteral("/roots.txt");
    ASSERT_TRUE(test::touch(path));
    setMode(path, "644");
    const test::ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=PropertiesSharingModelHelper.DISABLED_ChangeAndPrint")},
        {{QStringLiteral("WF_SHARING_PATH"), path}});
    EXPECT_TRUE(helper.out.contains("WFRESULT Operation not permitted|Read only")) << helper.out.constData() << helper.err.constData();
    EXPECT_EQ(octalMode(path), QStringLiteral("644"));
}

TEST(PropertiesSharingModel, KindsOfItemAndTheirTitles)
{
    test::TempTree tree;
    using C = PropertiesSharingModel::Content;
    const QString file = tree.file(QStringLiteral("mine.txt"), "x");
    const QString link = tree.symlink(QStringLiteral("link"), file);
    FileItem archived;
    archived.url = QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip/inside.txt"));
    struct Case {
        const char *name;
        FileItem item;
        C content;
    };
    const Case cases[] = {
        {"sftp without a mode", serverItem("sftp://nas.local/home/a.txt", std::nullopt), C::serverNote},
        {"a phone item", serverItem("wrenfold-device://phone-1/DCIM/a.jpg", 0644), C::serverNote},
        {"an archive entry", archived, C::archiveNote},
        {"a link", test::localFileItem(link), C::linkNote},
        {"sftp with a mode", serverItem("sftp://nas.local/home/tool", 04755, QStringLiteral("root"), QStringLiteral("wheel")), C::server},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesSharingModel model(c.item);
        model.load();
        EXPECT_FALSE(model.isWorking()) << "no load runs";
        EXPECT_EQ(model.content(), c.content);
        if (c.content != C::server) {
            EXPECT_EQ(model.mode(), std::nullopt);
        }
    }

    PropertiesSharingModel server(serverItem("sftp://nas.local/home/tool", 04755, QStringLiteral("root")));
    EXPECT_EQ(server.mode(), 0755u);
    EXPECT_EQ(server.info()->specialBits, 04000u);
    EXPECT_EQ(server.ownerTitle(), QStringLiteral("root"));
    EXPECT_EQ(server.groupTitle(), QStringLiteral("—"));
    EXPECT_EQ(server.flags(), QList<PermissionFlag>{PermissionFlag::setuid});

    PropertiesSharingModel local(test::localFileItem(file));
    local.load();
    ASSERT_TRUE(settle(local));
    const QString me = QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-un")}).out.trimmed());
    EXPECT_EQ(local.ownerTitle(), me + QStringLiteral(" (Me)"));
    EXPECT_EQ(local.groupTitle(), QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-gn")}).out.trimmed()));
}

TEST(PropertiesSharingModel, ServerWritesGoThroughTheSession)
{
    auto &registry = RemoteSessionRegistry::shared();
    QList<std::pair<QUrl, int>> sent;
    std::optional<RemoteError> refuse;
    registry.setPermissionsScriptForTesting([&](const QUrl &url, int mode) {
        sent.append({url, mode});
        return QtFuture::makeReadyFuture(refuse ? std::expected<void, RemoteError>(std::unexpected(*refuse))
                                                : std::expected<void, RemoteError>());
    });
    QList<QVariant> posted;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.fileAttributesChanged"), &context,
                                                       [&](const platform::Notification &n) { posted.append(n.object); });

    PropertiesSharingModel model(serverItem("sftp://nas.local/home/tool", 04755, QStringLiteral("root"), QStringLiteral("wheel")));
    model.setAccess(A::readOnly, 0);
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].second, 04754);
    EXPECT_EQ(model.appliedMode(), 0754u);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].toUrl(), QUrl(QStringLiteral("sftp://nas.local/home")));

    refuse = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    model.setAccess(A::noAccess, 6);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(model.mode(), 0754u) << "the rows snap back";
    EXPECT_EQ(model.access(6), A::readWrite);
    EXPECT_EQ(model.writeError(), QStringLiteral("The server doesn't let this account do that here. (WF-SFTP-3)"));
    EXPECT_EQ(posted.size(), 1);
    registry.setPermissionsScriptForTesting(nullptr);
}

TEST(PropertiesSharingModel, EntriesAreAddedChangedAndRemoved)
{
    test::TempTree tree;
    if (!keepsAccessLists(tree))
        GTEST_SKIP() << "the test folder's file system refuses access lists";
    const QString path = tree.file(QStringLiteral("shared.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:4242:r--"), path}).exitCode, 0);
    PropertiesSharingModel model(test::localFileItem(path));
    model.load();
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.aclEntries().size(), 1);
    EXPECT_TRUE(model.excludedNames().contains(QStringLiteral("4242")));

    // The Group row is the owning group's own entry, not the mask that named entries widen.
    ASSERT_EQ(run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("g::---,u:4343:rw-"), path}).exitCode, 0);
    model.load();
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.access(3), A::noAccess);
    model.setAccess(A::readOnly, 3);
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(facl(path).contains(QStringLiteral("group::r--")));
    EXPECT_TRUE(facl(path).contains(QStringLiteral("user:4343:rw-")));
    ASSERT_EQ(run(QStringLiteral("setfacl"), {QStringLiteral("-x"), QStringLiteral("u:4343"), path}).exitCode, 0);
    model.load();
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.excludedNames().contains(QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-un")}).out.trimmed())));

    model.addPerson(QStringLiteral("nobody"));
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(facl(path).contains(QStringLiteral("user:65534:r--")));
    ASSERT_EQ(model.aclEntries().size(), 2);
    const ACLEntry nobody = model.aclEntries()[1];
    EXPECT_EQ(nobody.name, QStringLiteral("nobody"));

    // Two changes chosen at once both land: they run one after the other.
    model.changeEntry(nobody, A::readWrite);
    model.changeEntry(model.aclEntries()[0], A::readWrite);
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(facl(path).contains(QStringLiteral("user:65534:rw-")));
    EXPECT_TRUE(facl(path).contains(QStringLiteral("user:4242:rw-")));
    EXPECT_EQ(model.writeError(), std::nullopt);

    model.removeEntry(nobody);
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(facl(path).join(u' ').contains(QStringLiteral("65534")));
    ASSERT_EQ(model.aclEntries().size(), 1);

    model.addPerson(QStringLiteral("no-such-person"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.writeError(), QStringLiteral("No user named “no-such-person”."));
}

TEST(PropertiesSharingModel, AVolumeWithoutListsOffersNoOne)
{
    const test::FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(volume.skipReason());
    const QString path = volume.path(QStringLiteral("A.TXT"));
    ASSERT_TRUE(test::touch(path));
    PropertiesSharingModel model(test::localFileItem(path));
    model.load();
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.listsUnsupported());
    EXPECT_EQ(model.writeError(), std::nullopt);
}

TEST(PropertiesSharingModel, ApplyToEnclosedReportsWhatItCouldNotChange)
{
    test::TempTree tree;
    if (!keepsAccessLists(tree))
        GTEST_SKIP() << "the test folder's file system refuses access lists";
    const QString top = tree.dir(QStringLiteral("top"));
    tree.file(QStringLiteral("top/a.txt"), "x");
    tree.file(QStringLiteral("top/sub/b.txt"), "x");
    setMode(top, "750");
    ASSERT_EQ(run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:nobody:rwx"), top}).exitCode, 0);
    const auto model = loadedModel(top, nullptr);
    ASSERT_TRUE(model->canApplyToEnclosed());
    ASSERT_EQ(model->aclEntries().size(), 1);

    struct WriteHookReset {
        ~WriteHookReset() { AccessList::setBeforeWriteHook(nullptr); }
    } hookReset;
    AccessList::setBeforeWriteHook([] { return EROFS; });
    // The walk held at its one subfolder: a second click meanwhile does nothing.
    QSemaphore entered, release;
    std::atomic<int> walks{0};
    EnclosedPermissions::setBeforeEnterHookForTesting([&](const QByteArray &) {
        ++walks;
        entered.release();
        release.acquire();
    });
    model->applyToEnclosed();
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    EXPECT_TRUE(model->isApplyingToEnclosed());
    model->applyToEnclosed();
    release.release();
    ASSERT_TRUE(settle(*model));
    EnclosedPermissions::setBeforeEnterHookForTesting(nullptr);
    EXPECT_EQ(walks.load(), 1);
    EXPECT_FALSE(model->isApplyingToEnclosed());
    EXPECT_EQ(model->writeError(), QStringLiteral("Couldn’t change 3 of 3 items."));
    EXPECT_EQ(model->writeErrorDetail().split(u'\n').size(), 3);
    EXPECT_TRUE(model->writeErrorDetail().contains(top + QStringLiteral("/a.txt: Read-only file system")));

    AccessList::setBeforeWriteHook(nullptr);
    model->applyToEnclosed();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->writeError(), std::nullopt);
    EXPECT_TRUE(facl(tree(QStringLiteral("top/sub/b.txt"))).contains(QStringLiteral("user:65534:rw-")));
    EXPECT_EQ(octalMode(tree(QStringLiteral("top/a.txt"))).right(1), QStringLiteral("0"));

    const auto file = loadedModel(tree(QStringLiteral("top/a.txt")), nullptr);
    EXPECT_FALSE(file->canApplyToEnclosed()) << "only for folders";
}
