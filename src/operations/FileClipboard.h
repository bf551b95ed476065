#pragma once

#include <QtCore/QObject>

namespace wf {

/// The app's one file clipboard, shared by every window.
// TODO(stand-in): cut, copy, the pasted URLs and the system clipboard
class FileClipboard : public QObject
{
    Q_OBJECT
public:
    static FileClipboard &shared();

    /// Forgets a pending cut, leaving the items where they are; true when there was one.
    bool cancelCut();
    // TODO(stand-in): a cut is pending only when a test says so, until Cut exists.
    void setPendingCutForTesting(bool pending) { m_pendingCut = pending; }

private:
    using QObject::QObject;

    bool m_pendingCut = false;
};

} // namespace wf
