#pragma once

#include <QtWidgets/QLabel>

namespace wf {

/// One line of text cut in the middle when it does not fit; it asks for its whole width and
/// gives all of it up when room is short. The whole text stays its accessible name. GUI thread.
class MiddleElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString m_full;
};

} // namespace wf
