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

private:
    using QObject::QObject;
};

} // namespace wf
