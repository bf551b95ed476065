#pragma once

#include "ui/widgets/FloatingSurface.h"

class QLabel;

namespace wf {

class AppState;

/// The floating Shelf collapsed into a pill in the window's bottom island row, while it
/// holds items. 54 px high, on the solid surface. GUI thread only.
// TODO(stand-in): the item thumbnails, the move button, the open button and file drops; it
// shows "Shelf" and the item count.
class ShelfCapsule : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kHeight = 54;

    explicit ShelfCapsule(AppState *app, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    void refresh();

    AppState *m_app;
    QLabel *m_summary;
};

/// The floating Shelf opened in the window's bottom island row: a card 520 to 900 px wide
/// on the solid surface, corner radius 22. GUI thread only.
// TODO(stand-in): the header's buttons, the tiles, the footer and file drops; it shows the
// header and, while empty, the invitation to drag files here.
class ShelfCard : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 520;
    static constexpr int kIdealWidth = 900;

    explicit ShelfCard(AppState *app, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    void refresh();

    AppState *m_app;
    QLabel *m_summary;
    QLabel *m_emptySymbol;
    QLabel *m_empty;
};

} // namespace wf
