#include "browser/widgets/PaneStateStyle.h"

#include "model/SystemColors.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace wf::paneState {

namespace {

constexpr int kDetailMaxWidth = 360;

} // namespace

QVBoxLayout *centredStack(QWidget *owner, int spacing)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    stack->setAlignment(Qt::AlignHCenter);
    outer->addLayout(stack);
    outer->addStretch(1);
    return stack;
}

QFont font(const QWidget *widget, int pixels, QFont::Weight weight)
{
    QFont result = widget->font();
    result.setPixelSize(pixels);
    result.setWeight(weight);
    return result;
}

QLabel *symbol(const QString &name, int points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(symbolPixmap(name, points, color, parent->devicePixelRatioF()));
    label->setAccessibleName(name);
    return label;
}

QLabel *title(const QString &text, int pixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(parent, pixels, QFont::DemiBold));
    return label;
}

QLabel *secondary(const QString &text, int pixels, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(parent, pixels));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    label->setPalette(palette);
    return label;
}

QLabel *detail(const QString &text, int pixels, const QString &objectName, QWidget *parent)
{
    QLabel *label = secondary(text, pixels, objectName, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setDetailText(label, text);
    return label;
}

void setDetailText(QLabel *label, const QString &text)
{
    label->setText(text);
    // A centred wrapping label is given its size hint, which Qt makes narrow: fix the width at
    // the text's (at most the detail width) and the height at what that width needs.
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line) + 2);
    width = std::clamp(width, 1, kDetailMaxWidth);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

QColor secondaryText()
{
    return themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
}

QColor tertiaryText()
{
    return themedColor(&ThemeColors::textTertiary, SystemColors::textTertiary);
}

QColor accent()
{
    return themedColor(&ThemeColors::accent, SystemColors::accent);
}

QColor orange()
{
    return SystemColors::orange.in(ThemeService::shared().colorScheme());
}

QColor veiled(const QWidget *widget, const QColor &normal)
{
    if (!EnvironmentValues::onBackdrop(widget))
        return normal;
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    if (colors && colors->backdrop && colors->veilOnBackdrop)
        return *colors->veilOnBackdrop;
    return normal;
}

} // namespace wf::paneState
