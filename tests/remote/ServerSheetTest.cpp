/*
 * Checks the blank request behind a new server and how the sheet draws the state of its model. No
 * connection is made: the tests push phases, failures and passes into the model, then read titles,
 * texts and visibility from child widgets found by object name or type. The sheet tests share a
 * fixture that swaps the user's defaults for a store in memory. Along the way they save pictures
 * of the sheet, which are meant for the eye and compared with nothing.
 */
#include "app/ServerSheetModel.h"
#include "remote/RemoteError.h"
#include "operations/widgets/TransferGauges.h"
#include "remote/ServerConnectRequest.h"
#include "remote/widgets/ServerFailureCard.h"
#include "remote/widgets/ServerSheet.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/ControlColors.h"

#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;

TEST(ServerConnectRequest, ANewServerStartsBlankWithAFreshIdentity)
{
    // Two requests for the same scheme, so that the identity is what sets them apart.
    const ServerConnectRequest first = ServerConnectRequest::forNewServer(RemoteScheme::webdav);
    const ServerConnectRequest second = ServerConnectRequest::forNewServer(RemoteScheme::webdav);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);

    // Only the scheme and the path "/" differ from a default RemoteConnection; comparing with this
    // one covers the fields not named below as well.
    RemoteConnection blank;
    blank.scheme = RemoteScheme::webdav;
    blank.path = QStringLiteral("/");
    EXPECT_EQ(first.connection, blank);
    EXPECT_TRUE(first.connection.host.isEmpty());
    // These are unset, not filled with defaults. The sheet supplies the fallbacks when it draws:
    // the next test sees port 22 and "anonymous" for a request that has neither port nor user.
    EXPECT_FALSE(first.connection.port || first.connection.user || first.connection.privateKeyPath);
    EXPECT_TRUE(first.connection.name.isEmpty());
    EXPECT_FALSE(first.connection.mountOnLaunch);
    EXPECT_EQ(first.connection.authMethod, RemoteAuthMethod::password);
    EXPECT_TRUE(first.password.isEmpty());
    EXPECT_FALSE(first.failure);
    EXPECT_EQ(first.mode, ServerSheetMode::connect);
    EXPECT_FALSE(first.focusName);

    // A copy keeps the id and so is equal; changing one field inside its connection is enough to
    // end that.
    ServerConnectRequest copy = first;
    EXPECT_EQ(copy, first);
    copy.connection.authMethod = RemoteAuthMethod::agent;
    EXPECT_NE(copy, first) << "every field takes part in equality";
}

namespace {

// Holds the memory store for longer than the test body, and clears the shared pointer before the
// store is destroyed with the fixture.
class ServerSheetLook : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }
    platform::MemoryDefaultsStore defaults;
};

// Saves the sheet as a PNG under the build folder, replacing an earlier picture of that name. Only
// an empty grab is a failure, and that ASSERT leaves this helper, not the calling test.
void shootSheet(QWidget &sheet, const QString &name)
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/server-sheet");
    QDir().mkpath(folder);
    // A phase change shows and hides children, which posts layout requests. Delivering them now
    // lets adjustSize work with the new contents; otherwise the picture could have the size of the
    // phase before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    sheet.adjustSize();
    const QPixmap shot = sheet.grab();
    ASSERT_FALSE(shot.isNull());
    shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// One sheet goes from idle through connecting, failure and a passed test to closing, so each step
// starts from what the one before left and the order matters.
TEST_F(ServerSheetLook, TheSheetDrawsItsModelInEveryPhase)
{
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    request.connection.host = QStringLiteral("files.example");
    ServerSheet sheet(request, nullptr);
    sheet.show();
    EXPECT_EQ(sheet.width(), ServerSheet::kWidth);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Connect to Server"));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("server.hint"))->text(), QStringLiteral("Opens a session in the tab. Nothing gets mounted."));
    // The card exists from the start and is merely hidden, so this pointer serves for the later
    // phase too.
    auto *connecting = sheet.findChild<ServerStatusCard *>(QStringLiteral("server.connecting"));
    ASSERT_NE(connecting, nullptr);
    EXPECT_FALSE(connecting->isVisible());
    shootSheet(sheet, QStringLiteral("sheet-idle"));

    ServerSheetModel &model = sheet.model();
    model.setPhase(ServerSheetModel::Phase::connecting());
    EXPECT_TRUE(connecting->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget *>(QStringLiteral("server.idle"))->isVisible());
    // The request names no port, so 22 comes from the SFTP scheme; likewise "anonymous" stands in
    // for the missing user.
    EXPECT_EQ(connecting->title(), QStringLiteral("Opening a session with files.example:22"));
    EXPECT_EQ(connecting->message(), QStringLiteral("Authenticating as anonymous"));
    shootSheet(sheet, QStringLiteral("sheet-connecting"));

    // Called while the model is still connecting, so the failure itself has to bring the sheet out
    // of that phase.
    model.showFailure(RemoteError::authenticationRejected(), request.connection);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Couldn't connect"));
    EXPECT_TRUE(sheet.findChild<ServerFailureCard *>()->isVisible());
    shootSheet(sheet, QStringLiteral("sheet-failure"));

    // The failure is cleared first, so the pass is drawn without one beside it.
    model.setFailure(std::nullopt);
    model.setTestPassed(QStringLiteral("Signed in as ann."));
    auto *passed = sheet.findChild<ServerStatusCard *>(QStringLiteral("server.passed"));
    EXPECT_TRUE(passed->isVisible());
    EXPECT_EQ(passed->title(), QStringLiteral("The connection works."));
    model.setUser(QStringLiteral("ann"));
    EXPECT_FALSE(passed->isVisible()) << "an edit of the connection takes the pass away";

    // The spy is attached just before the key press, so its count of 1 means that Escape finished
    // the dialog, and did so once.
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

// Here the failure comes with the request, so the sheet has to show it from the beginning, without
// any change to the model.
TEST_F(ServerSheetLook, AReconnectShowsItsFailureAboveTheRows)
{
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::smb);
    request.mode = ServerSheetMode::reconnect;
    request.connection.host = QStringLiteral("nas");
    request.failure = RemoteFailure::make(RemoteError::authenticationRejected(), request.connection);
    ServerSheet sheet(request, nullptr);
    sheet.show();
    // In reconnect mode the hint isn't created at all, whereas the connecting card above is only
    // hidden.
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("server.hint")), nullptr);
    auto *failure = sheet.findChild<ServerFailureCard *>();
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    auto *idle = sheet.findChild<QWidget *>(QStringLiteral("server.idle"));
    // indexOf gives -1 for a widget the layout doesn't hold, so 0 proves both that the card sits
    // in the idle page and that it comes first. The cast relies on that page using a box layout.
    EXPECT_EQ(static_cast<QBoxLayout *>(idle->layout())->indexOf(failure), 0);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Couldn't connect"));
    shootSheet(sheet, QStringLiteral("sheet-reconnect"));
}

// The busy button is filled with the accent: its spinner turns in the button's text colour,
// light on the fill, as its label is, not in the grey it takes elsewhere.
TEST_F(ServerSheetLook, TheConnectingSpinnerIsDrawnInTheButtonsTextColour)
{
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    request.connection.host = QStringLiteral("files.example");
    ServerSheet sheet(request, nullptr);
    sheet.show();
    sheet.model().setPhase(ServerSheetModel::Phase::connecting());
    auto *button = sheet.findChild<QWidget *>(QStringLiteral("server.connectingButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Being exposed isn't enough: the button appears with the phase, and its spinner can only be
    // grabbed usefully once the layout has given it a width.
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible() && button->width() > 0; }));
    auto *spinner = button->findChild<SmallSpinner *>();
    ASSERT_NE(spinner, nullptr);

    // The arc's most opaque pixel, drawn alone: the label's colour on the fill, not grey.
    const QImage image = spinner->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, and only a higher alpha replaces it. If nothing is drawn it stays
    // at 0 and the next check fails.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > strongest.alpha())
                strongest = image.pixelColor(x, y);
    // Out of 255. A fainter pixel would say little about the colour, since rounding distorts
    // colours that are nearly transparent.
    ASSERT_GT(strongest.alpha(), 60) << "the arc is drawn (faded a little): " << qPrintable(strongest.name(QColor::HexArgb));
    const QColor label = ControlColors::onAccent();
    // Lightness runs from 0 to 255, and a gap of 12 is allowed for smoothing and rounding. With a
    // white label at 255, an arc at 243 passes and a middle grey at 128 is off by 127.
    EXPECT_LE(std::abs(strongest.lightness() - label.lightness()), 12)
        << "drawn " << qPrintable(strongest.name()) << ", the label " << qPrintable(label.name());
}
