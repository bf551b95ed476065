#pragma once

#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QWindow;

namespace wf {

/// Keeps window resizing smooth around a live preview that redraws its document at every size:
/// while the window it is in resizes, a still picture of the content, stretched on both axes,
/// stands in for it, and the live content (hidden, and not laid out meanwhile) comes back at
/// the final size in one pass when the resize ends. The begin and end of a resize come from
/// platform::LiveResizeTracker (its quiet period is the end). A container 1 px or less wide or
/// high is never frozen. Freezing and thawing are idempotent. GUI thread.
class FreezingPreviewContainer : public QWidget
{
    Q_OBJECT
public:
    explicit FreezingPreviewContainer(QWidget *parent = nullptr);
    ~FreezingPreviewContainer() override;

    /// The live content (owned); the previous one is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool isFrozen() const { return m_frozen; }
    /// The still picture while frozen; null otherwise.
    QPixmap snapshot() const { return m_snapshot; }

    void freeze();
    void unfreeze();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void resizeStarted(QObject *window);
    void resizeEnded(QObject *window);
    QWindow *currentWindow() const;

    QWidget *m_content = nullptr;
    QPixmap m_snapshot;
    bool m_frozen = false;
    QPointer<QWindow> m_frozenIn;
};

} // namespace wf
