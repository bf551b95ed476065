#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace wf {

/// The header of a page inside the rules sheet: the title in 14 semibold centred across the
/// width, and at the left a back capsule ("chevron.left" and the back title in 12 medium, on
/// the theme's text colour at 7 %). Clicking the capsule, or Escape anywhere in the page while
/// the header is shown, runs `onBack` once. GUI thread.
class RulesPageHeader : public QWidget
{
    Q_OBJECT
public:
    RulesPageHeader(const QString &title, const QString &backTitle, std::function<void()> onBack,
                    QWidget *parent = nullptr);

    QAbstractButton *backButton() const { return m_back; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QAbstractButton *m_back;
    QLabel *m_title;
};

} // namespace wf
