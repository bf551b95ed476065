// The texts and symbols that show a folder rule to a person.

#include "rules/FolderRule.h"

#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/Paths.h"
#include "rules/FileProbe.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>

namespace wf {

namespace {

struct RuleText {
    Q_DECLARE_TR_FUNCTIONS(FolderRule)
};

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

// The name shown for a folder the action puts items in: the stored path's last component,
// whether or not the folder is there.
QString folderName(const Action &action)
{
    return platform::displayText(platform::lastPathComponent(action.path));
}

QString ageSummary(const Condition &condition)
{
    const QString basis = FolderRule::phrase(condition.basis);
    const QString amount = FolderRule::dateAmount(condition.days);
    if (condition.type == Condition::Type::olderThan) {
        //: Folder rule condition summary; first placeholder is 'added' or 'modified', second an amount like '3 weeks'
        return RuleText::tr("%1 more than %2 ago").arg(basis, amount);
    }
    //: Folder rule condition summary; first placeholder is 'added' or 'modified', second an amount like '3 weeks'
    return RuleText::tr("%1 less than %2 ago").arg(basis, amount);
}

} // namespace

QString Condition::summary() const
{
    switch (type) {
    case Type::kind: return wf::title(kind);
    //: Folder rule condition summary
    case Type::fileExtension: return RuleText::tr("extension %1").arg(FolderRule::normalizedExtension(text));
    //: Folder rule condition summary
    case Type::nameContains: return RuleText::tr("name contains “%1”").arg(text);
    case Type::olderThan:
    case Type::newerThan: return ageSummary(*this);
    //: Folder rule condition summary
    case Type::largerThan: return RuleText::tr("larger than %1 MB").arg(megabytes);
    //: Folder rule condition summary; the tag name
    case Type::hasTag: return RuleText::tr("has the tag %1").arg(FileProbe::tagDisplayName(text));
    //: Folder rule condition summary
    case Type::downloadedFrom: return RuleText::tr("downloaded from “%1”").arg(text);
    //: Folder rule condition summary
    case Type::contentContains: return RuleText::tr("contains the text “%1”").arg(text);
    //: Folder rule condition summary
    case Type::commentContains: return RuleText::tr("comment contains “%1”").arg(text);
    }
    return {};
}

QString Action::summary() const
{
    switch (type) {
    //: Folder rule action summary; the subfolder name
    case Type::moveToSubfolder: return RuleText::tr("move to %1").arg(text);
    //: Folder rule action summary; the subfolder name
    case Type::moveToFolder: return RuleText::tr("move to %1").arg(folderName(*this));
    //: Folder rule action summary; the folder name
    case Type::copyToFolder: return RuleText::tr("copy to %1").arg(folderName(*this));
    //: Folder rule action summary; the folder name
    case Type::makeAlias: return RuleText::tr("make an alias in %1").arg(folderName(*this));
    //: Folder rule action summary; an example of the new name
    case Type::rename: return RuleText::tr("rename to “%1”").arg(pattern.example(QDateTime::currentDateTime()));
    //: Folder rule action summary; the tag name
    case Type::addTag: return RuleText::tr("add the tag %1").arg(FileProbe::tagDisplayName(text));
    //: Folder rule action summary; the server name
    case Type::upload: return RuleText::tr("upload to %1").arg(serverDisplayName(serverID));
    //: Folder rule action summary; the app name
    case Type::openWith: return RuleText::tr("open with %1").arg(appName);
    //: Folder rule action summary
    case Type::hideExtension: return RuleText::tr("hide the extension");
    //: Folder rule action summary
    case Type::lock: return RuleText::tr("lock");
    //: Folder rule action summary
    case Type::compress: return RuleText::tr("compress to .zip");
    //: Folder rule action summary
    case Type::extract: return RuleText::tr("extract here");
    //: Folder rule action summary
    case Type::importToPhotos: return RuleText::tr("import to Photos");
    //: Folder rule action summary
    case Type::importToMusic: return RuleText::tr("import to Music");
    //: Folder rule action summary
    case Type::trash: return RuleText::tr("move to Trash");
    }
    return {};
}

QString FolderRule::headline() const
{
    //: Rule headline; the conditions joined by 'and', then the action
    return RuleText::tr("If %1, then %2").arg(conditionsSummary(), action.summary());
}

QString FolderRule::conditionsSummary() const
{
    QStringList parts;
    for (const Condition &condition : conditions)
        parts.append(condition.summary());
    //: Joins rule conditions in a sentence
    return parts.join(RuleText::tr(" and "));
}

QString FolderRule::destinationName() const
{
    switch (action.type) {
    case Action::Type::moveToSubfolder: return action.text;
    case Action::Type::moveToFolder:
    case Action::Type::copyToFolder:
    case Action::Type::makeAlias: return folderName(action);
    case Action::Type::rename: return action.pattern.example(QDateTime::currentDateTime());
    case Action::Type::addTag: return FileProbe::tagDisplayName(action.text);
    case Action::Type::upload: return serverDisplayName(action.serverID);
    case Action::Type::openWith: return action.appName;
    //: Destination name of the hide-extension action
    case Action::Type::hideExtension: return RuleText::tr("hidden extension");
    //: Destination name of the lock action
    case Action::Type::lock: return RuleText::tr("locked");
    //: Destination name of the compress action
    case Action::Type::compress: return RuleText::tr(".zip");
    //: Destination name of the extract action
    case Action::Type::extract: return RuleText::tr("extracted");
    //: Destination name of the Photos import action
    case Action::Type::importToPhotos: return RuleText::tr("Photos");
    //: Destination name of the Music import action
    case Action::Type::importToMusic: return RuleText::tr("Music");
    //: Destination name of the trash action
    case Action::Type::trash: return RuleText::tr("Trash");
    }
    return {};
}

QString FolderRule::symbol() const
{
    const auto any = [this](Condition::Type type) {
        return std::ranges::any_of(conditions, [type](const Condition &condition) { return condition.type == type; });
    };
    switch (action.type) {
    case Action::Type::moveToSubfolder:
    case Action::Type::moveToFolder:
        if (any(Condition::Type::olderThan))
            return QStringLiteral("clock.fill");
        if (any(Condition::Type::largerThan))
            return QStringLiteral("externaldrive.fill");
        return QStringLiteral("folder.fill");
    case Action::Type::copyToFolder: return QStringLiteral("doc.on.doc.fill");
    case Action::Type::makeAlias: return QStringLiteral("arrow.up.forward.app.fill");
    case Action::Type::rename: return QStringLiteral("pencil");
    case Action::Type::addTag: return QStringLiteral("tag.fill");
    case Action::Type::upload: return QStringLiteral("icloud.and.arrow.up.fill");
    case Action::Type::openWith: return QStringLiteral("app.fill");
    case Action::Type::hideExtension: return QStringLiteral("eye.slash.fill");
    case Action::Type::lock: return QStringLiteral("lock.fill");
    case Action::Type::compress:
    case Action::Type::extract: return QStringLiteral("archivebox.fill");
    case Action::Type::importToPhotos: return QStringLiteral("photo.fill");
    case Action::Type::importToMusic: return QStringLiteral("music.note");
    case Action::Type::trash: return QStringLiteral("trash.fill");
    }
    return {};
}

QString FolderRule::dateAmount(qint64 days)
{
    const int n = int(std::clamp<qint64>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (days >= 60 && days % 30 == 0) {
        //: Rule date amount; plural-aware
        return RuleText::tr("%n months", nullptr, int(days / 30));
    }
    if (days >= 14 && days <= 59 && days % 7 == 0) {
        //: Rule date amount; plural-aware
        return RuleText::tr("%n weeks", nullptr, int(days / 7));
    }
    if (days == 1) {
        //: Rule date amount
        return RuleText::tr("1 day");
    }
    if (days < 0 || n != days) {
        // Below zero or beyond what %n holds (only a damaged rules file has such an age): the
        // number as it is, since tr() fills %n only with a count of zero or more.
        //: Rule date amount for a number of days below zero or too large for the plural forms
        return RuleText::tr("%1 days").arg(days);
    }
    //: Rule date amount; plural-aware
    return RuleText::tr("%n days", nullptr, n);
}

QString FolderRule::title(DateBasis basis)
{
    switch (basis) {
    //: Which date a rule condition looks at
    case DateBasis::added: return RuleText::tr("Date added");
    //: Which date a rule condition looks at
    case DateBasis::modified: return RuleText::tr("Date modified");
    //: Which date a rule condition looks at
    case DateBasis::created: return RuleText::tr("Date created");
    //: Which date a rule condition looks at
    case DateBasis::opened: return RuleText::tr("Last opened");
    }
    return {};
}

QString FolderRule::phrase(DateBasis basis)
{
    switch (basis) {
    //: Folder rule condition: date the item was added to the folder
    case DateBasis::added: return RuleText::tr("added");
    //: Folder rule condition: date the item was last changed
    case DateBasis::modified: return RuleText::tr("modified");
    //: Folder rule condition: date the item was created
    case DateBasis::created: return RuleText::tr("created");
    //: Folder rule condition: date the item was last opened
    case DateBasis::opened: return RuleText::tr("last opened");
    }
    return {};
}

QString FolderRule::title(DateUnit unit)
{
    switch (unit) {
    //: Rule date unit
    case DateUnit::days: return RuleText::tr("days");
    //: Rule date unit
    case DateUnit::weeks: return RuleText::tr("weeks");
    //: Rule date unit
    case DateUnit::months: return RuleText::tr("months");
    }
    return {};
}

QString serverDisplayName(const QString &serverID)
{
    const QHash<QString, QString> names = ServerStore::shared().namesByID();
    if (const auto saved = names.constFind(serverID); saved != names.cend())
        return *saved;
    const QUrl url(serverID, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return bracketedHost(url);
    return serverID;
}

} // namespace wf
