#pragma once

#include "ui/widgets/StandInPage.h"

class QLabel;

namespace wf {

/// The Free Up Space page: what uses the disk, and suggestions to review. Shown, it lists the
/// volumes again, reads the cache and checks the selected volume (or only drops vanished
/// suggestions when its last check is fresh).
// TODO(stand-in): the page itself; for now its figures as plain text, for trying the service.
class FreeUpSpaceView : public StandInPage
{
    Q_OBJECT
public:
    explicit FreeUpSpaceView(BrowserState *state, QWidget *parent = nullptr);

    /// The figures as shown.
    QString figuresText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showFigures();

    class CapacityBar *m_bar;
    class CapacityLegend *m_legend;
    QLabel *m_figures;
    /// A "Move to Trash" button for each card whose items go to the Trash.
    QWidget *m_trashButtons;
    class DiskMapView *m_map;
};

} // namespace wf
