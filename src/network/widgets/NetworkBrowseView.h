#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

/// The Network page: the computers and shares found on the network.
// TODO(stand-in): the page shows only its title until the network browser is built; it will keep its own model and width.
class NetworkBrowseView : public StandInPage
{
    Q_OBJECT
public:
    explicit NetworkBrowseView(BrowserState *state, QWidget *parent = nullptr)
        : StandInPage(state, QStringLiteral("networkBrowse"), parent)
    {
    }
};

} // namespace wf
