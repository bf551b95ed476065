#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

/// The Free Up Space page: what uses the disk, and suggestions to review.
// TODO(stand-in): the page shows only its title until the Free Up Space page is built.
class FreeUpSpaceView : public StandInPage
{
    Q_OBJECT
public:
    explicit FreeUpSpaceView(BrowserState *state, QWidget *parent = nullptr)
        : StandInPage(state, QStringLiteral("freeUpSpace"), parent)
    {
    }
};

} // namespace wf
