/*
 * Lays out a fixed-size row of three parts: a painted badge, the keyword and a remove button. The
 * chip keeps its own copy of the command but only a guarded pointer to the model, and the button's
 * click is the one path back to it. Badge text and keyword are set once in the constructor, so
 * another command takes another chip.
 */
#include "window/widgets/CommandChip.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/BreadcrumbModel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace wf {

namespace {

constexpr qreal kBadgeFont = 9.5;
constexpr qreal kBadgePaddingX = 7;
constexpr qreal kBadgePaddingY = 2.5;
constexpr qreal kKeywordFont = 11.5;
constexpr int kRemoveGlyph = 11;
constexpr int kRemoveFrame = 16;
constexpr int kSpacing = 6;

/// "Command" in white on an accent capsule.
class CommandBadge : public QWidget
{
public:
    // CommandBadge has no Q_OBJECT, so a plain tr() would look the text up under QWidget's
    // context; CommandChip::tr() keeps it with the chip's other strings.
    explicit CommandBadge(QWidget *parent)
        : QWidget(parent)
        //: Leading label inside the address-bar command chip
        , m_text(CommandChip::tr("Command"))
    {
        setObjectName(QStringLiteral("breadcrumb.commandChip.badge"));
        setFont(controlFont(kBadgeFont, QFont::Bold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so that a fraction never cuts the text: an advance of 50.3 plus 2 * 7 is 64.3
        // and gives 65 px.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * kBadgePaddingX)),
                     int(std::ceil(metrics.height() + 2 * kBadgePaddingY)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        // Half the height as the radius turns both ends into half circles: 17 px high gives 8.5.
        const qreal radius = bounds.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, radius, radius);
        painter.fillPath(capsule, ControlColors::accent());
        painter.setPen(Qt::white);
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

} // namespace

CommandChip::CommandChip(BreadcrumbModel *model, const NavbarCommand &command, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_command(command)
{
    setObjectName(QStringLiteral("breadcrumb.commandChip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    row->addWidget(new CommandBadge(this), 0, Qt::AlignVCenter);

    // The colour goes in as a function, not a value, so it isn't settled at construction.
    auto *keyword = new LineLimitedLabel(command.keyword, 1, [] { return ControlColors::primary(); }, this);
    keyword->setObjectName(QStringLiteral("breadcrumb.commandChip.keyword"));
    keyword->setFont(controlFont(kKeywordFont, QFont::DemiBold));
    keyword->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(keyword, 0, Qt::AlignVCenter);

    auto *remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), kRemoveGlyph, kRemoveFrame, this);
    remove->setObjectName(QStringLiteral("breadcrumb.commandChip.remove"));
    remove->setToolTip(tr("Remove"));
    remove->setAccessibleName(tr("Remove"));
    // The model may be destroyed before the chip; the QPointer is then null and a click does
    // nothing.
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->removeChip();
    });
    row->addWidget(remove, 0, Qt::AlignVCenter);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

} // namespace wf
