#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

namespace wf {

class AppState;

/// The toolbar's "link" capsule: shown only while terminal linking is on in the settings and a
/// terminal follows a window (any window: every toolbar shows it then), else hidden and taking
/// no room. A click unlinks, or links this window when nothing is linked. GUI thread.
class TerminalLinkIndicator : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TerminalLinkIndicator(AppState *app, QWidget *parent = nullptr);

    /// Whether it shows now, from the setting and the service.
    static bool wanted();
    /// Whether its row has a place for it (the compact search's row has none); it shows only
    /// with one. True until told otherwise.
    void setPlaced(bool placed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<AppState> m_app;
    bool m_placed = true;
};

} // namespace wf
