#include "ThemeService.h"

#include "model/icons/FolderCustomization.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace wf {

ThemeService &ThemeService::shared()
{
    // First use may come from a worker composing an icon: the service still lives on the
    // GUI thread, where it can watch the application palette.
    static ThemeService *service = [] {
        auto *created = new ThemeService;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            created->moveToThread(app->thread());
            QMetaObject::invokeMethod(created, [created] { created->followApplicationPalette(); });
        }
        return created;
    }();
    return *service;
}

ThemeService::ThemeService() = default;

std::optional<ThemeColors> ThemeService::colors() const
{
    return std::nullopt;
}

QColor ThemeService::tagColor(FileContextMenuModel::TagColor color) const
{
    if (const std::optional<ThemeColors> theme = colors()) {
        using TagColor = FileContextMenuModel::TagColor;
        switch (color) {
        case TagColor::red: return theme->tagRed;
        case TagColor::orange: return theme->tagOrange;
        case TagColor::yellow: return theme->tagYellow;
        case TagColor::green: return theme->tagGreen;
        case TagColor::blue: return theme->tagBlue;
        case TagColor::purple: return theme->tagPurple;
        case TagColor::gray: return theme->tagGray;
        }
    }
    return SystemColors::tag(color).in(colorScheme());
}

IconImage ThemeService::tintedFolderIcon() const
{
    // TODO(stand-in): custom themes; without one the folder icon is never tinted.
    static const IconImage plain = IconImage::fromTheme(QStringLiteral("folder"))
                                       .value_or(IconImage(FolderCustomization::genericFolderIcon()));
    return plain;
}

std::optional<IconImage> ThemeService::retintedFolderIcon(const IconImage &) const
{
    // TODO(stand-in): custom themes; under the system look nothing is retinted.
    return std::nullopt;
}

void ThemeService::followApplicationPalette()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    qApp->installEventFilter(this);
    updateColorScheme();
}

bool ThemeService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        updateColorScheme();
    return QObject::eventFilter(watched, event);
}

void ThemeService::updateColorScheme()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    const ColorScheme scheme = window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
    if (m_scheme.exchange(scheme) != scheme)
        Q_EMIT colorSchemeChanged();
}

} // namespace wf
