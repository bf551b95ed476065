#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class ActivePaneLocation;
class AppState;
class BrowserState;
class ResultPathBar;

/// The strip along the bottom of a browser window that describes its active pane: how many
/// items it shows and how many are selected (or the page's own count, or how a search goes),
/// the folder of the one selected search result, and the free space of the pane's volume. It
/// follows the active pane at once when the focus moves. The free space is read off the GUI
/// thread when the pane's location changes; a reading for a location left meanwhile is
/// dropped. GUI thread.
class StatusBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 24;

    explicit StatusBar(AppState *app, QWidget *parent = nullptr);
    ~StatusBar() override;

    /// The pane described; none without one.
    BrowserState *state() const { return m_state.data(); }
    /// The left text.
    QString statusText() const;
    /// The free space shown ("12 GB"); empty hides the right label.
    QString availableSpace() const { return m_availableSpace; }
    /// The right label's text as shown, or empty while it hides.
    QString availableSpaceLabel() const;
    /// The path bar of the one selected search result, or null.
    ResultPathBar *resultPathBar() const { return m_resultBar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void follow();
    void refresh();
    /// The labels' colour, taken anew when the theme changes.
    void applyColors();
    void readAvailableSpace();

    ActivePaneLocation *m_location;
    QPointer<BrowserState> m_state;
    QList<QMetaObject::Connection> m_watches;
    QLabel *m_left;
    QLabel *m_right;
    QWidget *m_spacer;
    ResultPathBar *m_resultBar = nullptr;
    QString m_availableSpace;
    /// The location whose free space shows or is being read.
    std::optional<QUrl> m_spaceLocation;
    platform::CancelToken m_spaceRead;
};

} // namespace wf
