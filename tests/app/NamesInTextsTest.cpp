// A name from the disk set into the texts the app shows around it: the window title, the
// trail, the header, the one-line titles, the notices and the alerts. Whatever bidirectional controls the
// name holds, the app's own words keep their order.

#include "app/widgets/WrenfoldWindow.h"
#include "model/locations/LocationNames.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "ui/IslandNoticeService.h"
#include "window/BreadcrumbModel.h"
#include "window/BrowserHeaderTexts.h"

#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const QString kOverride = QStringLiteral("rlo\u202Etxt.exe");
const QString kOverrideShown = QStringLiteral("rlo\uFFFDtxt.exe");
const QString kHebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");

QString isolated(const QString &name) { return QChar(0x2068) + name + QChar(0x2069); }

QString noticeTitle(const QString &title)
{
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.title = title;
    IslandNoticeService::shared().show(notice);
    const QString shown = IslandNoticeService::shared().notice()->title;
    IslandNoticeService::shared().dismissNotice(notice.id);
    return shown;
}

QString alertMessage(const QString &message)
{
    platform::AlertService &alerts = platform::AlertService::shared();
    alerts.clearShown();
    platform::Alert alert;
    alert.title = QStringLiteral("Wrenfold");
    alert.message = message;
    alerts.show(alert, nullptr, {});
    return alerts.shownAlerts().isEmpty() ? QString() : alerts.shownAlerts().last().message;
}

TEST(NamesInTexts, ANameCannotTurnTheWordsAroundIt)
{
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    const auto restore = qScopeGuard([] { platform::AlertService::shared().setTestAnswerer({}); });
    TempTree tree;
    const QUrl overridden = platform::fileUrl(tree.dir(kOverride));
    const QUrl hebrew = platform::fileUrl(tree.dir(kHebrew));

    struct Case {
        const char *label;
        QString shown;
        QString wanted;
    };
    const Case cases[] = {
        {"the window title", WrenfoldWindow::titleFor(overridden), kOverrideShown},
        {"the window title of a right-to-left name, before the application's name", WrenfoldWindow::titleFor(hebrew),
         isolated(kHebrew)},
        {"a crumb of the trail", BreadcrumbModel::segmentLabel(overridden, 1), kOverrideShown},
        {"the header inside an archive", BrowserHeaderTexts::archiveSummaryText(kOverride, QStringLiteral("3 items")),
         QStringLiteral("Inside %1 \u00B7 Read only \u00B7 3 items").arg(kOverrideShown)},
        {"the header inside an archive of a right-to-left name", BrowserHeaderTexts::archiveSummaryText(kHebrew, QStringLiteral("3 items")),
         QStringLiteral("Inside %1 \u00B7 Read only \u00B7 3 items").arg(isolated(kHebrew))},
        {"a one-line title (tabs, the terminal)", onOneLine(kOverride), kOverrideShown},
        {"a notice", noticeTitle(QStringLiteral("Moved \u201C%1\u201D to the Trash").arg(kOverride)),
         QStringLiteral("Moved \u201C%1\u201D to the Trash").arg(kOverrideShown)},
        {"a notice keeps the isolate it sets a name in", noticeTitle(QStringLiteral("Moved \u201C%1\u201D").arg(isolated(kHebrew))),
         QStringLiteral("Moved \u201C%1\u201D").arg(isolated(kHebrew))},
        {"an alert", alertMessage(QStringLiteral("Delete \u201C%1\u201D for good?\nThis cannot be undone.").arg(kOverride)),
         QStringLiteral("Delete \u201C%1\u201D for good?\nThis cannot be undone.").arg(kOverrideShown)},
        {"an alert with an isolate a name left open", alertMessage(QStringLiteral("Delete \u201Ca\u2067b\u201D now?")),
         QStringLiteral("Delete \u201Ca\uFFFDb\u201D now?")},
        {"an alert with a name that closes the message's isolate early",
         alertMessage(QStringLiteral("Delete \u201C%1\u201D now?").arg(isolated(QStringLiteral("a\u2069b")))),
         QStringLiteral("Delete \u201C\u2068a\u2069b\uFFFD\u201D now?")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.shown, c.wanted);
    }
}

} // namespace
} // namespace wf::test
