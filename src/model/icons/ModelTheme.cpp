#include "model/icons/ModelTheme.h"

#include "model/icons/FolderCustomization.h"

#include <atomic>

namespace wf {

namespace {

ModelTheme withDefaults(ModelTheme theme)
{
    if (!theme.colorScheme)
        theme.colorScheme = [] { return ColorScheme::light; };
    if (!theme.colors)
        theme.colors = [] { return std::optional<ModelTheme::Colors>(); };
    if (!theme.tintedFolderIcon)
        theme.tintedFolderIcon = [] { return ModelTheme::plainFolderIcon(); };
    if (!theme.tintedFolderLikeIcon)
        theme.tintedFolderLikeIcon = [](const IconImage &) { return std::optional<IconImage>(); };
    if (!theme.tagColor)
        theme.tagColor = [](TagColor color) { return SystemColors::tag(color).in(ColorScheme::light); };
    return theme;
}

// Sets are installed rarely (at start, and in tests' set-up) and read on any thread while a
// new one may be installed: each stays alive for the life of the process.
std::atomic<const ModelTheme *> &installed()
{
    static std::atomic<const ModelTheme *> theme{new ModelTheme(withDefaults({}))};
    return theme;
}

} // namespace

const ModelTheme &ModelTheme::shared()
{
    return *installed().load(std::memory_order_acquire);
}

void ModelTheme::install(ModelTheme theme)
{
    installed().store(new ModelTheme(withDefaults(std::move(theme))), std::memory_order_release);
}

const IconImage &ModelTheme::plainFolderIcon()
{
    static const IconImage plain = IconImage::fromTheme(QStringLiteral("folder"))
                                       .value_or(IconImage(FolderCustomization::genericFolderIcon()));
    return plain;
}

} // namespace wf
