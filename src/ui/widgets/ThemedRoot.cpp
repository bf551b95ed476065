#include "ui/widgets/ThemedRoot.h"

#include "ui/ThemeService.h"

#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace wf {

ThemedRoot::ThemedRoot(QWidget *content, bool rebuildsOnChange, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_rebuildsOnChange(rebuildsOnChange)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    applyTheme();
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, [this] {
        applyTheme();
        if (m_rebuildsOnChange) {
            for (QWidget *widget : findChildren<QWidget *>()) {
                widget->style()->unpolish(widget);
                widget->style()->polish(widget);
                widget->updateGeometry();
            }
        }
        for (QWidget *widget : findChildren<QWidget *>())
            widget->update();
        update();
    });
}

QPalette ThemedRoot::themedPalette()
{
    QPalette palette; // only the roles set here override what the root inherits
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    if (!colors)
        return palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colors->text);
        palette.setColor(group, QPalette::PlaceholderText, colors->textTertiary);
        palette.setColor(group, QPalette::Highlight, colors->accent);
        palette.setColor(group, QPalette::HighlightedText, colors->onAccent);
        palette.setColor(group, QPalette::Link, colors->accent);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, colors->textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::Link, colors->accent);
    return palette;
}

void ThemedRoot::applyTheme()
{
    // A palette with no roles set hands the root back to the application palette.
    setPalette(themedPalette());
}

} // namespace wf
