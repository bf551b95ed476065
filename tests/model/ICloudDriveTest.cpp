/*
 * Checks two decisions that ICloudStatusService takes from process-wide objects: whether the drive
 * is shown, read from the shared defaults store, and which paths are the drive's root or an
 * application's Documents folder, worked out from the shared probe. Each test installs a local
 * object with setShared() and sets nullptr again before that object goes out of scope, or later
 * tests would use a dangling pointer. The paths need not exist on disk.
 */
#include "model/cloud/ICloudStatusService.h"

#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

class FakeCloudProbe : public platform::CloudProbe
{
public:
    QString mobileDocumentsPath() const override { return QStringLiteral("/h/Library/Mobile Documents"); }
};

QUrl file(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

} // namespace

TEST(ICloudDrive, ShowsTheDriveUnlessTheSettingIsFalse)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const QString key = QStringLiteral("Wrenfold.settings.showICloudDrive");
    struct Case {
        const char *name;
        QVariant stored;
        bool shows;
    };
    // Only a stored boolean false hides the drive. The text "false" and the number 0 would both
    // turn into false through QVariant::toBool(), so the type of the stored value has to be looked
    // at as well.
    const Case cases[] = {
        {"absent", QVariant(), true},
        {"true", true, true},
        {"false", false, false},
        {"the text false", QStringLiteral("false"), true},
        {"the number 0", QVariant::fromValue<qlonglong>(0), true},
    };
    for (const Case &c : cases) {
        // Clearing the key first keeps one case's value out of the next. An invalid QVariant
        // stands for a key that is absent, so nothing is stored for it.
        defaults.remove(key);
        if (c.stored.isValid())
            defaults.set(key, c.stored);
        EXPECT_EQ(ICloudStatusService::showsICloudDrive(), c.shows) << c.name;
    }
    // The checks above are EXPECT and not ASSERT, so a failing one cannot leave the test before
    // this reset.
    platform::DefaultsStore::setShared(nullptr);
}

TEST(ICloudDrive, RootAndApplicationDocuments)
{
    // These two run before the probe is installed. The second path has the same form as those
    // accepted further down, yet is refused here because there is no container to compare it with.
    EXPECT_EQ(ICloudStatusService::iCloudDriveRootPath(), QString()) << "no container on Linux";
    EXPECT_FALSE(ICloudStatusService::isAppContainerDocuments(file("/h/Library/Mobile Documents/iCloud~a~b/Documents")));

    FakeCloudProbe probe;
    platform::CloudProbe::setShared(&probe);
    EXPECT_EQ(ICloudStatusService::iCloudDriveRootPath(), QStringLiteral("/h/Library/Mobile Documents/com~apple~CloudDocs"));
    struct Case {
        const char *name;
        QUrl url;
        bool expected;
    };
    // A match is exactly the container, one folder that is not the drive's own, then Documents.
    // The path is standardized before it is compared, so iCloud~x/y/../Documents becomes
    // iCloud~x/Documents and matches. The sftp address has a matching path but is not a local
    // file, so the path alone must not decide.
    const Case cases[] = {
        {"an application's Documents", file("/h/Library/Mobile Documents/iCloud~com~example~Notes/Documents"), true},
        {"with a trailing slash", file("/h/Library/Mobile Documents/iCloud~x/Documents/"), true},
        {"standardized first", file("/h/Library/Mobile Documents/iCloud~x/y/../Documents"), true},
        {"Documents in the drive itself", file("/h/Library/Mobile Documents/com~apple~CloudDocs/Documents"), false},
        {"a folder inside the Documents", file("/h/Library/Mobile Documents/iCloud~x/Documents/Sub"), false},
        {"another name", file("/h/Library/Mobile Documents/iCloud~x/Docs"), false},
        {"the case of the name counts", file("/h/Library/Mobile Documents/iCloud~x/documents"), false},
        {"one level too deep", file("/h/Library/Mobile Documents/a/iCloud~x/Documents"), false},
        {"a server path that reads the same", QUrl(QStringLiteral("sftp://h/h/Library/Mobile Documents/iCloud~x/Documents")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ICloudStatusService::isAppContainerDocuments(c.url), c.expected) << c.name;
    platform::CloudProbe::setShared(nullptr);
}
