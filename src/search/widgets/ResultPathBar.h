#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// Where one search result lives: its folder's display path, left-aligned and clipped to the
/// bar. GUI thread.
// TODO(stand-in): the result's own breadcrumb, whose folders open in the pane
class ResultPathBar : public QWidget
{
    Q_OBJECT
public:
    ResultPathBar(const QUrl &url, BrowserState *state, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    /// The folder's display path shown.
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    QPointer<BrowserState> m_state;
    QString m_text;
};

} // namespace wf
