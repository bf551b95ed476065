#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace wf {

/// What the terminal panel's header shows of the followed folder's working tree.
struct TerminalGitSummary {
    QString branch;
    int files = 0;
    int added = 0;
    int removed = 0;
    /// Git will not read the repository: another user owns it.
    bool refused = false;

    bool operator==(const TerminalGitSummary &) const = default;
};

/// The git side of a terminal panel: the summary of the folder it follows, and the changes
/// pane beside the terminal. The panel makes one per showing through the maker installed
/// with `install()` (the terminal git model's, installTerminalPanelGit()); without one, its
/// header has no git chips. GUI thread only.
class TerminalPanelGit : public QObject
{
    Q_OBJECT
public:
    using Maker = std::function<TerminalPanelGit *(QObject *parent)>;

    /// Installs what makes the panels' git sides (an empty function removes it); returns the
    /// one installed before.
    static Maker install(Maker maker);
    /// A new git side owned by `parent`, or nullptr when none is installed.
    static TerminalPanelGit *make(QObject *parent);

    /// Follows `folder` (any URL; outside a working tree the summary is none).
    virtual void setFolder(const QUrl &folder) = 0;
    /// Reads the working tree again.
    virtual void refresh() = 0;
    virtual std::optional<TerminalGitSummary> summary() const = 0;
    /// Whether the changes pane is open, and whether it then fills the whole card.
    virtual bool showsChanges() const = 0;
    virtual bool fillsPanel() const = 0;
    virtual void toggleChanges() = 0;
    /// The changes pane's widget, owned by `parent`.
    virtual QWidget *makeChangesPane(QWidget *parent) = 0;

Q_SIGNALS:
    /// The summary, `showsChanges` or `fillsPanel` changed.
    void changed();

protected:
    explicit TerminalPanelGit(QObject *parent) : QObject(parent) {}
};

} // namespace wf
