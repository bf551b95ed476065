#include "window/NavbarCommand.h"

#include "model/locations/VirtualLocations.h"
#include "model/StoredRecord.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "window/FileManagerReveal.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>

namespace wf {

namespace {

class NavbarCommandText
{
    Q_DECLARE_TR_FUNCTIONS(NavbarCommand)
};

const QStringList kCodeIds = {QStringLiteral("code.desktop"), QStringLiteral("com.visualstudio.code.desktop")};
const QStringList kCursorIds = {QStringLiteral("cursor.desktop")};

QString showTipsKey() { return QString::fromLatin1(NavbarCommand::kShowTipsKey); }
QString shownCountsKey() { return QString::fromLatin1(NavbarCommand::kShownCountsKey); }

void openInTerminal(const QUrl &folder, std::optional<QString> commandLine)
{
    // Runs on by itself; a refusal beeps there.
    QCoro::Task<std::optional<qint64>> opening = TerminalApp::openFolder(folder, std::move(commandLine));
    Q_UNUSED(opening);
}

bool anyInstalled(const QStringList &desktopIds) { return !DevApps::installedApps(desktopIds).isEmpty(); }

/// A count as stored: an integer, or a whole number the store kept as a double.
std::optional<qint64> storedCount(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    return std::nullopt;
}

QList<NavbarCommand> makeCommands()
{
    using T = NavbarCommandText;
    const auto always = [] { return true; };
    return {
        {QStringLiteral("claude"),
         //: Address-bar tip bubble for the claude command
         T::tr("Tip: type “claude” to open a terminal here running Claude"), always,
         [](const QUrl &folder) { openInTerminal(folder, QStringLiteral("claude")); }},
        {QStringLiteral("terminal"),
         //: Address-bar tip bubble for the terminal command
         T::tr("Tip: type “terminal” to open a terminal window in this folder"), always,
         [](const QUrl &folder) { openInTerminal(folder, std::nullopt); }},
        {QStringLiteral("git"),
         //: Address-bar tip bubble for the git command
         T::tr("Tip: type “git” to open a terminal here running git status"), always,
         [](const QUrl &folder) { openInTerminal(folder, QStringLiteral("git status")); }},
        // While Wrenfold holds the file manager's name itself, the call would only come back here.
        {QStringLiteral("files"),
         //: Address-bar tip bubble for the files command
         T::tr("Tip: type “files” to show this folder in the file manager"),
         [] { return FileManagerReveal::reachesAnotherFileManager(); },
         [](const QUrl &folder) {
             // The app's own pages exist nowhere another program could show them.
             if (!isOrdinaryFolder(folder)) {
                 platform::beep();
                 return;
             }
             FileManagerReveal::showItems({folder});
         }},
        {QStringLiteral("code"),
         //: Address-bar tip bubble for the VS Code command
         T::tr("Tip: type “code” to open this folder in Visual Studio Code"), [] { return anyInstalled(kCodeIds); },
         [](const QUrl &folder) { NavbarCommand::openFolder(folder, kCodeIds); }},
        {QStringLiteral("cursor"),
         //: Address-bar tip bubble for the Cursor command
         T::tr("Tip: type “cursor” to open this folder in Cursor"), [] { return anyInstalled(kCursorIds); },
         [](const QUrl &folder) { NavbarCommand::openFolder(folder, kCursorIds); }},
    };
}

} // namespace

const QList<NavbarCommand> &NavbarCommand::all()
{
    static const QList<NavbarCommand> commands = makeCommands();
    return commands;
}

std::optional<NavbarCommand> NavbarCommand::match(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return std::nullopt;
    for (const NavbarCommand &command : all()) {
        // The keyword first: availability may ask the bus or read desktop entries.
        if (command.keyword == word && command.isAvailable())
            return command;
    }
    return std::nullopt;
}

void NavbarCommand::openFolder(const QUrl &folder, const QStringList &desktopIds)
{
    const QList<DevApps::App> apps = DevApps::installedApps(desktopIds);
    // An editor removed since the chip showed, or a page that is no folder on disk.
    if (apps.isEmpty() || !isOrdinaryFolder(folder) || !DevApps::open(folder, apps.front()))
        platform::beep();
}

// ---- Tips ---------------------------------------------------------------------------------

bool NavbarCommand::tipsEnabled()
{
    return platform::DefaultsStore::shared().boolValue(showTipsKey()).value_or(true);
}

void NavbarCommand::setTipsEnabled(bool enabled)
{
    platform::DefaultsStore::shared().setBool(showTipsKey(), enabled);
}

QMap<QString, qint64> NavbarCommand::shownCounts()
{
    QMap<QString, qint64> counts;
    const std::optional<QVariantMap> stored = platform::DefaultsStore::shared().dictionaryValue(shownCountsKey());
    if (!stored)
        return counts;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (const std::optional<qint64> count = storedCount(it.value()))
            counts.insert(it.key(), *count);
    }
    return counts;
}

std::optional<NavbarCommand> NavbarCommand::nextTip()
{
    if (!tipsEnabled())
        return std::nullopt;
    const QMap<QString, qint64> counts = shownCounts();
    std::optional<NavbarCommand> best;
    qint64 fewest = 0;
    for (const NavbarCommand &command : all()) {
        if (!command.isAvailable())
            continue;
        const qint64 count = counts.value(command.keyword, 0);
        if (!best || count < fewest) {
            best = command;
            fewest = count;
        }
    }
    return best;
}

void NavbarCommand::markShown(const QString &keyword)
{
    QMap<QString, qint64> counts = shownCounts();
    qint64 &count = counts[keyword];
    if (count < std::numeric_limits<qint64>::max())
        ++count;
    QVariantMap stored;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        stored.insert(it.key(), QVariant::fromValue<qlonglong>(it.value()));
    storedRecord::writeValue(platform::DefaultsStore::shared(), shownCountsKey(), stored,
                             [](const QVariant &value) { return value.typeId() == QMetaType::QVariantMap; });
}

} // namespace wf
