#pragma once

#include "connector/CoworkTools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

namespace wf {

namespace platform {
class UndoManager;
}

/// The undo step one changing tool made: the first step that came on top of its undo manager
/// after the tool began. A copy that goes through the transfer queue registers its step only
/// when the copy ends, so the step may be found after the tool answered. GUI thread.
class CoworkFileStep : public std::enable_shared_from_this<CoworkFileStep>
{
public:
    /// Notes the step on top of `undoManager` now, before the tool's operation runs.
    static std::shared_ptr<CoworkFileStep> before(platform::UndoManager *undoManager);

    /// Called once the operation returned: takes the step on top when it is a new one, else
    /// watches for the first new one.
    void settle();
    /// Whether the tool's step is known and still the newest of its undo manager.
    bool isNewest() const;
    platform::UndoManager *undoManager() const { return m_undo.data(); }

private:
    QPointer<platform::UndoManager> m_undo;
    quint64 m_before = 0;
    quint64 m_step = 0;
};

/// The file family's texts, one translation context for every file of the family.
struct CoworkFileTexts {
    Q_DECLARE_TR_FUNCTIONS(CoworkFileTools)
};

/// Shared steps of the file family's tools.
class CoworkFileSteps
{
public:
    /// Reloads the front window's active pane, when there is a front window.
    static void reloadFrontPane();
    /// Posts the change notice: the assistant's sparkles, `title` and `subtitle`, gone after
    /// 8 s, with an Undo button when `step` is given. The button undoes only while the step is
    /// still the newest of its undo manager; otherwise it beeps and undoes nothing, since a
    /// newer step is the person's own work.
    static void showChangeNotice(const QString &title, const QString &subtitle, std::shared_ptr<CoworkFileStep> step);
    /// `perform`, run only while the folders the change writes into still hold no link, as
    /// when the person was asked (the writes themselves, when `writesAreFolders`).
    static CoworkTools::Perform checked(CoworkTools::Perform perform, bool writesAreFolders = false);
};

/// Installs set_tags, compress and extract (CoworkFileTagTools.cpp).
void installCoworkFileTagTools();

} // namespace wf
