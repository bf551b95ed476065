// The Get Info toggle rows' box (Locked, Hide extension) in a shown window on either side of
// the system look: it stands out of the window it lies on.

#include "inspect/widgets/PropertiesToggleRow.h"

#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

using namespace wf;

namespace {

class PropertiesToggleRowLook : public test::ThemeServiceTest
{
};

TEST_F(PropertiesToggleRowLook, TheBoxStandsOutOfADarkWindow)
{
    use(std::nullopt, ColorScheme::dark);
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(320, 60);
    auto *row = new PropertiesToggleRow(QStringLiteral("Locked"), QString(), &window);
    row->setGeometry(10, 10, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *box = row->findChild<QCheckBox *>();
    ASSERT_TRUE(box);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage drawn = window.grab().toImage();
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/inspect");
    QDir().mkpath(folder);
    drawn.save(folder + QStringLiteral("/toggle-row-dark.png"));
    const QPoint inside = box->mapTo(&window, indicator.center());
    const int fill = qGray(drawn.pixel(inside));
    const int ground = qGray(drawn.pixel(2, 2));
    EXPECT_GE(std::abs(fill - ground), 30) << "the box's fill " << fill << " on the window's " << ground;
}

} // namespace
