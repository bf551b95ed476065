#pragma once

#include "network/NetworkDirectory.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

class LineLimitedLabel;
class SmallSpinner;

/// One computer in the Network page's list: the symbol of its kind, its name (two lines at
/// most, elided, plain text) and its status ("%n connected", a spinner and "Connecting…", an
/// orange triangle and "Unavailable", or "Not connected" for one's own idle computer). At
/// least 44 px high, filled with the text colour at 0.12 when selected and 0.05 when hovered.
/// A click, Return or Space runs its action. Accessible as a button named after the computer,
/// whose value is "selected" when selected. GUI thread.
class NetworkComputerRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 44;

    NetworkComputerRow(NetworkComputer computer, bool selected, std::function<void()> action, QWidget *parent = nullptr);

    const NetworkComputer &computer() const { return m_computer; }
    bool isSelected() const { return m_selected; }
    /// The status under the name, as shown; empty for nobody's idle computer.
    static QString statusText(const NetworkComputer &computer);
    /// The symbol of a computer's kind: "desktopcomputer", "laptopcomputer" or "xserve".
    static QString symbolOf(NetworkComputer::Kind kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    NetworkComputer m_computer;
    bool m_selected;
    LineLimitedLabel *m_name = nullptr;
};

} // namespace wf
