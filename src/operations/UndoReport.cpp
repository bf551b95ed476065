#include "operations/UndoReport.h"

#include "browser/IslandNotices.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include <cerrno>

namespace wf {

namespace {

/// More lines than this make the alert taller than a screen.
constexpr qsizetype kListedFailures = 10;
/// A notice is read in passing: the first few names, then how many more.
constexpr qsizetype kListedRelocations = 8;

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("UndoReport", text, comment, n);
}

QString shownName(const QUrl &url)
{
    return platform::displayText(platform::lastPathComponent(platform::urlPath(url)));
}

/// Why, in the words of the step; the system's own text for what the step has no words for.
QString reason(UndoReport::Verb verb, const platform::PosixError &error, const QString &blocking)
{
    using Verb = UndoReport::Verb;
    if ((error.code == EEXIST || error.code == ENOTEMPTY) && !blocking.isEmpty())
        return tr("an item named “%1” already exists").arg(blocking);
    if (error.code == ENOENT) {
        switch (verb) {
        case Verb::putBack:
            return tr("it is no longer in the Trash");
        case Verb::makeFolder:
            return tr("the folder it was in is no longer there");
        case Verb::renameBack:
        case Verb::moveBack:
        case Verb::trashCopy:
        case Verb::removeFolder:
            return tr("it is no longer where it was put");
        }
    }
    return error.description;
}

} // namespace

QString UndoReport::failureText(Verb verb, const QString &name, const platform::PosixError &error, const QString &blocking)
{
    const QString why = reason(verb, error, blocking);
    switch (verb) {
    case Verb::renameBack:
        return tr("“%1” can’t be renamed back: %2.").arg(name, why);
    case Verb::moveBack:
        return tr("“%1” can’t be moved back: %2.").arg(name, why);
    case Verb::putBack:
        return tr("“%1” can’t be put back: %2.").arg(name, why);
    case Verb::trashCopy:
        return tr("“%1” can’t be moved to the Trash: %2.").arg(name, why);
    case Verb::removeFolder:
        return tr("“%1” can’t be removed: %2.").arg(name, why);
    case Verb::makeFolder:
        return tr("“%1” can’t be made again: %2.").arg(name, why);
    }
    return {};
}

QString UndoReport::relocationText(const QString &name, const QString &landedName)
{
    return tr("“%1” was put back as “%2”.").arg(name, landedName);
}

void UndoReport::addFailure(Verb verb, const QUrl &item, const platform::PosixError &error, const QUrl &blocking)
{
    m_failures.append(failureText(verb, shownName(item), error, blocking.isEmpty() ? QString() : shownName(blocking)));
}

void UndoReport::addRelocation(const QUrl &wanted, const QUrl &landed)
{
    m_relocations.append(relocationText(shownName(wanted), shownName(landed)));
}

void UndoReport::show() const
{
    if (!m_relocations.isEmpty()) {
        if (IslandNotices *notices = IslandNotices::shared()) {
            IslandNotices::Notice notice;
            notice.id = QUuid::createUuid();
            notice.tone = IslandNotices::Tone::accent;
            notice.symbol = QStringLiteral("arrow.uturn.backward");
            notice.title = m_relocations.size() == 1
                ? m_relocations.first()
                : tr("%n items were put back under other names", nullptr, int(m_relocations.size()));
            if (m_relocations.size() > 1) {
                QStringList lines = m_relocations.mid(0, kListedRelocations);
                if (m_relocations.size() > kListedRelocations)
                    lines.append(tr("And %n more.", nullptr, int(m_relocations.size() - kListedRelocations)));
                notice.subtitle = lines.join(u' ');
            }
            notice.autoDismiss = 8.0;
            notices->show(notice);
        }
    }
    if (m_failures.isEmpty())
        return;
    platform::beep();
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    if (m_failures.size() == 1) {
        alert.title = m_failures.first();
    } else {
        alert.title = tr("%n items can’t be put back.", nullptr, int(m_failures.size()));
        QStringList lines = m_failures.mid(0, kListedFailures);
        if (m_failures.size() > kListedFailures)
            lines.append(tr("and %n more", nullptr, int(m_failures.size() - kListedFailures)));
        alert.message = lines.join(u'\n');
    }
    platform::AlertService::shared().show(alert, nullptr, {});
}

} // namespace wf
