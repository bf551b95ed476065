#include "rules/RulesImport.h"

#include "platform/AlertService.h"
#include "platform/FileChooser.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ReasonSentence.h"
#include "rules/FolderRulesListTexts.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleStore.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace wf {

WF_DEFINE_LOG(lcRulesImport, "rules")

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesList)
};

void tell(const rulesList::ImportOutcome &outcome, QObject *window)
{
    if (!outcome.shows)
        return;
    platform::Alert alert;
    alert.style = outcome.isError ? platform::Alert::Style::Warning : platform::Alert::Style::Informational;
    alert.title = outcome.title;
    alert.message = outcome.message;
    alert.window = window;
    platform::AlertService::shared().show(alert, QCoreApplication::instance(), [](int) {});
}

} // namespace

HeldRulesQuestion heldRulesQuestion(const QList<FolderRule> &held, const QUrl &folder, const QString &home)
{
    HeldRulesQuestion question;
    //: Rules import question: some rules of the file send files outside the home folder
    question.title = Text::tr("Add rules that send files outside your home folder?");
    QStringList lines;
    for (const FolderRule &rule : held) {
        const QString destination = FolderRulesService::destinationOutsideHome(rule, folder, home).value_or(rule.destinationName());
        //: Rules import question: one rule held back; its headline, then where it sends files
        lines.append(Text::tr("%1\n→ %2").arg(rule.headline(), destination));
    }
    //: Rules import question: below the rules held back
    lines.append(Text::tr("They are left out unless you add them."));
    question.message = lines.join(QStringLiteral("\n\n"));
    //: Rules import question buttons
    question.buttons = {Text::tr("Not Now"), Text::tr("Add Them")};
    return question;
}

QCoro::Task<qsizetype> askToAddHeldRules(QList<FolderRule> held, QUrl folder, QPointer<QObject> window)
{
    if (held.isEmpty())
        co_return 0;
    const HeldRulesQuestion question = heldRulesQuestion(held, folder, QDir::homePath());
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = question.title;
    alert.message = question.message;
    alert.buttons = question.buttons;
    alert.cancelButton = 0;
    alert.window = window;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    const int answer = co_await asked;
    if (answer != 1)
        co_return 0;
    co_return FolderRulesService::shared().addImported(held);
}

QString rulesFileNameFilter()
{
    //: The file type offered when rules files are opened or saved
    return Text::tr("Wrenfold rules (*.%1)").arg(FolderRulesService::rulesFileSuffix());
}

std::expected<QByteArray, QString> readRulesFile(const QUrl &file)
{
    const std::optional<QString> path = platform::localPath(file);
    if (!path)
        //: Rules import: the rules file is not on this computer
        return std::unexpected(Text::tr("The rules file is not on this computer."));
    QFile reading(*path);
    if (!reading.open(QIODevice::ReadOnly))
        return std::unexpected(platform::reasonSentence(reading.errorString()));
    // One byte past the limit is enough to tell a file that is too large; a huge file is never
    // read whole.
    QByteArray data = reading.read(FolderRulesService::kMostRulesFileBytes + 1);
    if (reading.error() != QFileDevice::NoError)
        return std::unexpected(platform::reasonSentence(reading.errorString()));
    return data;
}

std::expected<void, QString> writeRulesFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(platform::reasonSentence(file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(platform::reasonSentence(reason));
    }
    if (!file.commit())
        return std::unexpected(platform::reasonSentence(file.errorString()));
    return {};
}

QCoro::Task<> importOpenedRulesFile(QUrl url)
{
    const QString fileName = platform::displayText(platform::urlFileName(url));
    platform::FileChooserOptions options;
    //: Open panel message when a rules file is opened; the file name
    options.message = Text::tr("Which folder should get the rules from “%1”?").arg(fileName);
    options.title = options.message;
    //: Open panel button when importing rules
    options.acceptLabel = Text::tr("Add rules");
    options.canCreateFolders = false;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseFolder(options);
    const std::optional<QUrl> folder = co_await choosing;
    if (!folder || !FolderRulesService::isLocalRulesFolder(*folder))
        co_return;
    const QString folderName = rulesList::folderName(ruleStore::folderPath(*folder));
    const std::expected<QByteArray, QString> data = readRulesFile(url);
    if (!data) {
        qCInfo(lcRulesImport).noquote() << "could not read the rules file" << platform::displayText(platform::localPathOrEmpty(url));
        tell(rulesList::openedImportOutcome(data.error(), 0, 0, folderName), nullptr);
        co_return;
    }
    const auto imported = FolderRulesService::shared().importRules(*data, *folder);
    if (!imported) {
        tell(rulesList::openedImportOutcome(imported.error(), 0, 0, folderName), nullptr);
        co_return;
    }
    QCoro::Task<qsizetype> asking = askToAddHeldRules(imported->held, *folder);
    const qsizetype added = imported->added.size() + co_await std::move(asking);
    // Nothing added because the person said Not Now: that was their answer, not a failure.
    if (added == 0 && !imported->held.isEmpty())
        co_return;
    tell(rulesList::openedImportOutcome(std::nullopt, added, imported->unreadable, folderName), nullptr);
}

void importRulesFile(const QUrl &url)
{
    // Opened files come from other programs and other instances: the log says which arrived.
    qCInfo(lcRulesImport).noquote() << "importing rules file" << platform::displayText(platform::localPathOrEmpty(url));
    importOpenedRulesFile(url);
}

QCoro::Task<> exportRules(QList<FolderRule> rules, QString folderName, QPointer<QObject> window)
{
    FolderRulesService::Document document;
    document.folderName = folderName;
    document.rules = rules;
    const QByteArray data = document.fileData();
    platform::FileChooserOptions options;
    //: Save dialog title when exporting rules
    options.title = Text::tr("Export rules");
    options.suggestedName = rulesList::exportFileName(folderName, rules.size());
    options.nameFilter = rulesFileNameFilter();
    options.canCreateFolders = true;
    options.window = window;
    QFuture<std::optional<QUrl>> choosing = platform::FileChooser::shared().chooseSaveLocation(options);
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen)
        co_return;
    std::optional<QString> path = platform::localPath(*chosen);
    std::expected<void, QString> written = path ? writeRulesFile(*path, data)
                                                //: Rules export: the place chosen is not on this computer
                                                : std::unexpected(Text::tr("Rules files can only be saved on this computer."));
    if (written)
        co_return;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    //: Rules export error title
    alert.title = Text::tr("Couldn’t export the rules");
    alert.message = written.error();
    alert.window = window;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_await asked;
}

} // namespace wf
