#include "GuideColors.h"

#include "ui/AppTheme.h"

namespace wf {

namespace {

double luminance(double r, double g, double b)
{
    return AppTheme::relativeLuminance(r, g, b);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

double GuideColors::normalAlpha(const QColor &base, const QList<QColor> &backgrounds)
{
    QList<QColor> opaque;
    for (const QColor &background : backgrounds) {
        if (background.isValid() && background.alpha() == 255)
            opaque << background.toRgb();
    }
    if (opaque.isEmpty())
        return 0.30;
    const QColor top = base.toRgb();
    for (const double alpha : {0.30, 0.35, 0.40, 0.45, 0.50, 0.55}) {
        bool passes = true;
        for (const QColor &background : opaque) {
            const auto over = [&](double fore, double back) { return fore * alpha + back * (1 - alpha); };
            const double composite = luminance(over(top.redF(), background.redF()), over(top.greenF(), background.greenF()),
                                               over(top.blueF(), background.blueF()));
            const double behind = luminance(background.redF(), background.greenF(), background.blueF());
            if (AppTheme::contrastRatio(composite, behind) < kMinimumContrast) {
                passes = false;
                break;
            }
        }
        if (passes)
            return alpha;
    }
    return 0.60;
}

GuideColors GuideColors::compute(const std::optional<ThemeColors> &theme, const QColor &alternateRow, ColorScheme scheme)
{
    const QColor base = theme ? theme->text : SystemColors::text.in(scheme);
    QList<QColor> backgrounds;
    if (theme)
        backgrounds = {theme->content, alternateRow};
    const QColor onAccent = theme ? theme->onAccent : QColor(Qt::white);
    GuideColors colors;
    colors.normal = withAlpha(base, normalAlpha(base, backgrounds));
    colors.lit = theme ? theme->accent : SystemColors::accent.in(scheme);
    colors.selected = withAlpha(onAccent, 0.45);
    colors.selectedLit = withAlpha(onAccent, 1.0);
    return colors;
}

} // namespace wf
