#pragma once

#include "app/AppIconService.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

/// One app-icon choice on the Appearance page: the icon drawn 36 px square over its name at
/// 10 px, padded 6, on a radius-8 accent wash with an accent outline while selected. The
/// choice it is compared with comes from `current`, read again whenever the icon service's
/// choice or seasonal switch changes; a click selects the choice through the service. A
/// checkable button named by the choice's name, checked while selected. GUI thread.
class AppearanceIconTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kIconSide = 36;
    static constexpr int kPadding = 6;

    using Current = std::function<AppIconService::Choice(const AppIconService &service)>;

    AppearanceIconTile(AppIconService &service, AppIconService::Choice choice, Current current,
                       QWidget *parent = nullptr);

    AppIconService::Choice choice() const { return m_choice; }
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { } // the service decides, not the click
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow();

    AppIconService &m_service;
    AppIconService::Choice m_choice;
    Current m_current;
};

} // namespace wf
