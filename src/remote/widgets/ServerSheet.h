#pragma once

#include "remote/RemoteScheme.h"

#include <QtWidgets/QDialog>

namespace wf {

/// The sheet that connects to a server, adds one or edits one.
// TODO(stand-in): the sheet itself (form, options, connecting); only the remembered scheme
// is here.
class ServerSheet : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    /// The scheme a new server starts with: the scheme whose raw value is stored under
    /// "Wrenfold.settings.servers.lastScheme", smb when the key is missing or holds anything
    /// else. GUI thread.
    static RemoteScheme lastUsedScheme();
    /// Stores `scheme`'s raw value as the one a new server starts with. GUI thread.
    static void rememberScheme(RemoteScheme scheme);
};

} // namespace wf
