#pragma once

#include "platform/DefaultsStore.h"
#include "platform/DesktopColorScheme.h"
#include "support/TestSupport.h"
#include "ui/ThemeService.h"
#include "window/FileContextMenuModel.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <gtest/gtest.h>

namespace wf::test {

/// A desktop whose preference the test sets.
class FixedColorScheme final : public platform::DesktopColorScheme
{
public:
    bool prefersDark() override { return dark; }
    void set(bool value)
    {
        dark = value;
        Q_EMIT changed();
    }
    bool dark = false;
};

/// Each test runs on an in-memory defaults store and a scripted desktop, and leaves the
/// service under the system look with the palette it found.
class ThemeServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        platform::DesktopColorScheme::setShared(&desktop);
        ThemeService::installFileModelHooks();
        m_palette = QGuiApplication::palette();
    }
    void TearDown() override
    {
        ThemeService::shared().apply(std::nullopt);
        platform::DesktopColorScheme::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        QGuiApplication::setPalette(m_palette);
    }
    static AppTheme theme(const char *id) { return *AppTheme::named(QLatin1String(id)); }
    /// A built-in theme by id, or the system look, on the given side.
    void use(std::optional<const char *> themeID, ColorScheme side = ColorScheme::light)
    {
        ThemeService::shared().apply(themeID ? AppTheme::named(QLatin1String(*themeID)) : std::nullopt);
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), side == ColorScheme::dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
    }

    platform::MemoryDefaultsStore defaults;
    FixedColorScheme desktop;

private:
    QPalette m_palette;
};

} // namespace wf::test
