// The server sheet's status cards, offscreen: the icon of each kind, the tint of the box on
// both sides, what assistive tools read, and the failure card with its technical detail
// opened and closed from the model, by click and by Space. Each card is grabbed for a look.

#include "app/ServerSheetModel.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteError.h"
#include "remote/widgets/ServerFailureCard.h"
#include "remote/widgets/ServerSheetDisclosure.h"
#include "remote/widgets/ServerSheetHeader.h"
#include "remote/widgets/ServerStatusCard.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

void shoot(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/server-sheet");
    QDir().mkpath(folder);
    if (const int height = widget.hasHeightForWidth() ? widget.heightForWidth(440) : widget.sizeHint().height(); height > 0)
        widget.resize(440, height);
    widget.show();
    // Laid out as on screen: the wrapped texts' heights arrive through layout requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class ServerStatusCardTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        ThemeService::shared().apply(std::nullopt);
        platform::DefaultsStore::setShared(nullptr);
    }
    platform::MemoryDefaultsStore defaults;
};

TEST_F(ServerStatusCardTest, EachKindItsIconAndTheBoxTintedOnEitherSide)
{
    struct Case {
        ServerStatusCard::Kind kind;
        QString symbol;
        const char *name;
    };
    const Case cases[] = {
        {ServerStatusCard::Kind::progress, QString(), "progress"},
        {ServerStatusCard::Kind::warning, QStringLiteral("exclamationmark.triangle.fill"), "warning"},
        {ServerStatusCard::Kind::error, QStringLiteral("exclamationmark.triangle.fill"), "error"},
        {ServerStatusCard::Kind::success, QStringLiteral("checkmark.circle.fill"), "success"},
    };
    for (const char *theme : {"", "nightshade"}) {
        ThemeService::shared().apply(*theme ? AppTheme::named(QString::fromLatin1(theme)) : std::nullopt);
        const bool dark = ControlColors::scheme() == ColorScheme::dark;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ServerStatusCard card(c.kind, [] { return ControlColors::systemOrange(); });
            card.setTitle(QStringLiteral("FTP without encryption."));
            card.setMessage(QStringLiteral("Username, password and file names travel in readable text over the network."));
            EXPECT_EQ(card.symbol(), c.symbol);
            EXPECT_NEAR(card.fillColor().alphaF(), dark ? 0.16 : 0.10, 0.01);
            EXPECT_NEAR(card.borderColor().alphaF(), 0.32, 0.01);
            EXPECT_EQ(card.fillColor().rgb(), ControlColors::systemOrange().rgb());
            EXPECT_FALSE(card.detailLabel()->isVisibleTo(&card));
            shoot(card, QStringLiteral("%1-%2").arg(QLatin1String(c.name), QLatin1String(*theme ? theme : "system")));
        }
    }
}

TEST_F(ServerStatusCardTest, AssistiveToolsReadTheTitleAndTheMessage)
{
    ServerStatusCard card(ServerStatusCard::Kind::success, [] { return ControlColors::systemGreen(); });
    card.setTitle(QStringLiteral("The connection works."));
    card.setMessage(QStringLiteral("Signed in as ann."));
    card.setDetail(QStringLiteral("SHA256:abcd"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("The connection works."));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Signed in as ann."));
    EXPECT_TRUE(card.detailLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.detailLabel()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(card.detailLabel()->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ServerStatusCardTest, TheFailureCardOpensItsTechnicalDetail)
{
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    request.connection.host = QStringLiteral("files.example");
    ServerSheetModel model(request, nullptr, nullptr);
    QWidget window;
    ServerFailureCard failure(model, &window);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(&failure);
    column->addStretch();
    // Shown first, as in the sheet: the card then grows with its texts.
    window.resize(460, 300);
    window.show();
    EXPECT_FALSE(failure.isVisibleTo(&window)) << "no failure, no card";

    model.showFailure(RemoteError::authenticationRejected(), request.connection);
    const RemoteFailure &shown = *model.failure();
    EXPECT_TRUE(failure.isVisibleTo(&window));
    EXPECT_EQ(failure.card()->title(), shown.title);
    EXPECT_EQ(failure.card()->message(), shown.advice);
    EXPECT_FALSE(failure.card()->detailLabel()->isVisibleTo(&window));
    EXPECT_EQ(failure.disclosure()->text(), QStringLiteral("Show technical detail"));

    failure.disclosure()->click();
    EXPECT_TRUE(model.showTechnical());
    EXPECT_TRUE(failure.card()->detailLabel()->isVisibleTo(&window));
    EXPECT_EQ(failure.card()->detailLabel()->text(), shown.technical + QStringLiteral(" · ") + shown.code);
    EXPECT_EQ(failure.disclosure()->text(), QStringLiteral("Hide technical detail"));
    EXPECT_TRUE(failure.disclosure()->isChecked());
    shoot(window, QStringLiteral("failure-open"));

    // Space closes it again, from the keyboard.
    QTest::keyClick(failure.disclosure(), Qt::Key_Space);
    EXPECT_FALSE(model.showTechnical());
    EXPECT_FALSE(failure.card()->detailLabel()->isVisibleTo(&window));
    EXPECT_FALSE(failure.disclosure()->isChecked());

    model.setScheme(RemoteScheme::ftp);
    EXPECT_FALSE(failure.isVisibleTo(&window)) << "a scheme change clears the failure";
}

TEST_F(ServerStatusCardTest, TheHeaderFollowsTheModel)
{
    ServerSheetModel model(ServerConnectRequest::forNewServer(RemoteScheme::sftp), nullptr, nullptr);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new ServerSheetHeader(model, &window);
    column->addWidget(header);
    window.resize(480, 80);
    window.show();
    EXPECT_EQ(header->title(), QStringLiteral("Connect to Server"));
    EXPECT_EQ(header->subtitle(), QStringLiteral("SFTP over SSH · port 22"));
    EXPECT_EQ(header->hint(), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(header->symbol(), QStringLiteral("lock"));
    EXPECT_EQ(header->symbolColor(), ControlColors::withOpacity(ControlColors::primary(), 0.85));
    shoot(window, QStringLiteral("header-connect"));

    model.setHost(QStringLiteral("sftp://ann:s3cret@a-rather-long-host-name-that-will-not-fit.example.com:2222/srv"));
    model.showFailure(RemoteError::authenticationRejected(), model.request().connection);
    EXPECT_EQ(header->title(), QStringLiteral("Couldn't connect"));
    EXPECT_TRUE(header->hint().isEmpty());
    EXPECT_EQ(header->subtitle(), QStringLiteral("SFTP · a-rather-long-host-name-that-will-not-fit.example.com:2222"));
    auto *subtitle = header->findChild<QLabel *>(QStringLiteral("server.header.subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_LE(subtitle->fontMetrics().horizontalAdvance(subtitle->text()), subtitle->width()) << "cut in the middle to fit";
    shoot(window, QStringLiteral("header-failure"));

    for (const bool changed : {false, true}) {
        model.setPhase(ServerSheetModel::Phase::trust({ServerSheetModel::TrustKind::hostKey, QStringLiteral("h"), QStringLiteral("SHA256:x"), changed, std::nullopt}));
        const QColor expected = changed ? ControlColors::systemRed() : ControlColors::systemOrange();
        EXPECT_EQ(header->symbolColor(), expected);
        EXPECT_EQ(header->chipColor().rgb(), expected.rgb());
        EXPECT_NEAR(header->chipColor().alphaF(), 0.18, 0.01);
        EXPECT_EQ(header->symbol(), QStringLiteral("checkmark.shield"));
        shoot(window, changed ? QStringLiteral("header-trust-changed") : QStringLiteral("header-trust"));
    }
}

constexpr char kAlertChild[] = "WF_SERVER_FAILURE_ALERT_CHILD";

std::vector<QString> &alerts()
{
    static std::vector<QString> heard;
    return heard;
}

void hearAlert(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Alert && event->accessibleInterface())
        alerts().push_back(event->accessibleInterface()->text(QAccessible::Name));
}

TEST_F(ServerStatusCardTest, AFailureThatAppearsIsAnnounced)
{
    // Only a platform with an accessibility bridge dispatches events: the test runs again under
    // Xvfb with the bridge on.
    if (!qEnvironmentVariableIsSet(kAlertChild)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is missing";
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            GTEST_SKIP() << "at-spi2-core's bus launcher is missing";
        if (!expectPassesWithScreenReader(kAlertChild, QStringLiteral("ServerStatusCardTest.AFailureThatAppearsIsAnnounced")))
            GTEST_SKIP() << "no private session bus";
        return;
    }
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 30000));
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    request.connection.host = QStringLiteral("files.example");
    ServerSheetModel model(request, nullptr, nullptr);
    QWidget window;
    ServerFailureCard failure(model, &window);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(&failure);
    window.show();
    alerts().clear();
    QAccessible::installUpdateHandler(hearAlert);
    model.showFailure(RemoteError::authenticationRejected(), request.connection);
    QAccessible::installUpdateHandler(nullptr);
    EXPECT_EQ(alerts(), std::vector<QString>{model.failure()->title});
}

} // namespace
} // namespace wf::test
