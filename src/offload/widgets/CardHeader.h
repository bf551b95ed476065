#pragma once

#include "offload/CameraCard.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// The header of a camera card's root, in place of the pane header: the card's name as a title.
// TODO(stand-in): the card's offload controls and photo counts come with camera card offload.
class CardHeader : public QWidget
{
    Q_OBJECT
public:
    CardHeader(const CameraCard &card, BrowserState *state, QWidget *parent = nullptr);

    const CameraCard &card() const { return m_card; }

private:
    CameraCard m_card;
    QPointer<BrowserState> m_state;
};

} // namespace wf
