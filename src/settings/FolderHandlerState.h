#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QFuture>
#include <QtCore/QObject>

namespace wf {

/// What the "Your File Manager" section shows: whether folders come here (the switch) and
/// whether the desktop keeps part of that for itself (the blocked subtitle). Not a stored
/// setting: it is read back from the platform each time the section is shown and after each
/// flip. GUI thread; the platform reads run on the utility pool.
class FolderHandlerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool opensFoldersByDefault READ opensFoldersByDefault NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool installed READ installed NOTIFY changed)
    Q_PROPERTY(bool soleOpener READ soleOpener NOTIFY changed)
public:
    explicit FolderHandlerState(QObject *parent = nullptr);

    bool opensFoldersByDefault() const { return m_opensFolders; }
    bool blocked() const { return m_blocked; }
    /// Whether our desktop entry is installed (FolderHandler::isInstalled()); without it the
    /// switch is off and cannot be flipped. True until the first reading says otherwise.
    bool installed() const { return m_installed; }
    /// Folders come here and no other installed application opens them: the switch cannot
    /// hand them to anyone, so it stays on and cannot be flipped.
    bool soleOpener() const { return m_soleOpener; }

    /// The switch's flip: it moves at once, then follows what FolderHandler::setDefault() made
    /// of it. Of two quick flips, the last to finish wins.
    void setOpensFoldersByDefault(bool wants);

    /// Reads the state anew (each time the page is shown): the switch from opensFolders() or
    /// isFileViewer(), blocked when only the second holds; both off without the entry.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> flip(bool wants);
    struct Reading {
        bool opensFolders = false;
        bool fileViewer = false;
        bool installed = false;
        bool otherOpener = false;
    };
    static QFuture<Reading> readPlatform();
    void apply(bool opensFolders, bool blocked, const Reading &reading);

    bool m_opensFolders = false;
    bool m_blocked = false;
    bool m_installed = true;
    bool m_soleOpener = false;
};

} // namespace wf
