#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

namespace wf {

class BreadcrumbModel;
class EasedFade;

/// The address bar's copy pill: "doc.on.doc" and "Copy" in the secondary colour, or for a
/// moment after a click "checkmark" and "Copied" in the accent colour (the model's
/// justCopied, cross-faded over 0.18 s); 5 px apart, padded 9, 22 px high, on the regular
/// material's flat fill with a 0.5 px separator outline at 0.5. Its click is
/// BreadcrumbModel::copyFromPill(); the pointer entering or leaving it counts as over the
/// bar. It shows while the model's copyPillShown() holds, fading over 0.12 s, and lets every
/// click through otherwise. GUI thread.
class CopyPill : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 22;
    static constexpr int kPaddingX = 9;
    static constexpr int kSpacing = 5;
    static constexpr int kFadeMilliseconds = 120;
    static constexpr int kCopiedFadeMilliseconds = 180;

    explicit CopyPill(BreadcrumbModel *model, QWidget *parent = nullptr);

    /// Whether it is meant to show and takes clicks (it may still be fading).
    bool isOffered() const { return m_offered; }
    /// The label drawn now: "Copy" or "Copied".
    QString label() const;
    /// The pill's opacity now.
    qreal opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void follow();

    QPointer<BreadcrumbModel> m_model;
    bool m_offered = false;
    EasedFade *m_fade;
    EasedFade *m_copiedFade;
};

} // namespace wf
