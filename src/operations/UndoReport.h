#pragma once

#include "platform/PosixError.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace wf {

/// What an undo or redo could not do, and where items came back under another name, told to
/// the person once the step has run: one alert naming each item that could not be put back
/// and why, and one notice naming where items went instead. Undo never replaces an item, so
/// a name taken since sends the item beside it ("a copy.txt"), never over the newcomer.
/// GUI thread.
class UndoReport
{
public:
    /// What the step tried to do with an item, which words its failure.
    enum class Verb { renameBack, moveBack, putBack, trashCopy, removeFolder, makeFolder };

    /// "“a.txt” can’t be renamed back: an item named “a.txt” already exists.": `name` is the
    /// item as the person knew it, `blocking` the name another item holds (EEXIST), `error` why.
    static QString failureText(Verb verb, const QString &name, const platform::PosixError &error,
                               const QString &blocking = {});
    /// "“a.txt” was put back as “a copy.txt”."
    static QString relocationText(const QString &name, const QString &landedName);

    /// An item of the step that could not be done, `item` naming it by its last path component.
    void addFailure(Verb verb, const QUrl &item, const platform::PosixError &error, const QUrl &blocking = {});
    void addFailureText(const QString &text) { m_failures.append(text); }
    /// An item that came back beside its old place, at `landed`, since `wanted` was taken.
    void addRelocation(const QUrl &wanted, const QUrl &landed);

    const QStringList &failures() const { return m_failures; }
    const QStringList &relocations() const { return m_relocations; }
    bool isEmpty() const { return m_failures.isEmpty() && m_relocations.isEmpty(); }

    /// Shows the alert (with a beep) when anything failed and the notice when anything came
    /// back under another name; nothing else.
    void show() const;

private:
    QStringList m_failures;
    QStringList m_relocations;
};

} // namespace wf
