/*
 * Works out which terminal colours are in force and turns them into the colours the view draws
 * with. TerminalThemeSpec::current() picks a spec from the app's theme, the stored id or the
 * built-in list, and TerminalTheme expands it into QColor values and a palette of 256. Changes
 * merges the two sources of change, the theme service and the settings store, into one signal, on
 * which current() is to be read again.
 */
#include "terminal/TerminalTheme.h"

#include "platform/DefaultsStore.h"
#include "ui/ThemeService.h"

#include <QtCore/QHashFunctions>

namespace wf {

namespace {

// Splits 0xRRGGBB into its bytes: 0x61afef gives 97, 175, 239. The result is opaque.
QColor colorOf(quint32 rgb)
{
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

TerminalThemeSpec fromAppTheme(const AppTheme &theme)
{
    TerminalThemeSpec spec;
    spec.id = theme.id;
    spec.name = theme.name;
    spec.isDark = theme.isDark;
    spec.bg = theme.surfaces.content;
    spec.fg = theme.text.primary;
    // The cursor takes the text colour.
    spec.cursor = theme.text.primary;
    spec.selection = theme.selection.inactive;
    spec.selectionAlpha = 0.9;
    spec.ansi16 = theme.ansi16;
    return spec;
}

} // namespace

// The reference stays valid for the life of the process. The entries are filled in by position, so
// a change to the order of the spec's fields must be made here too.
const QList<TerminalThemeSpec> &TerminalThemeSpec::all()
{
    static const QList<TerminalThemeSpec> themes = {
        {QStringLiteral("one-dark"), QStringLiteral("Slate"), true, 0x1e2127, 0xdcdfe4, 0xd0d4dc,
         0x3e4451, 0.9,
         {0x282c34, 0xe06c75, 0x98c379, 0xe5c07b, 0x61afef, 0xc678dd, 0x56b6c2, 0xabb2bf,
          0x5c6370, 0xe06c75, 0x98c379, 0xe5c07b, 0x61afef, 0xc678dd, 0x56b6c2, 0xffffff}},
        {QStringLiteral("tokyo-night"), QStringLiteral("Midnight"), true, 0x1a1b26, 0xc0caf5,
         0xc0caf5, 0x33467c, 0.9,
         {0x15161e, 0xf7768e, 0x9ece6a, 0xe0af68, 0x7aa2f7, 0xbb9af7, 0x7dcfff, 0xa9b1d6,
          0x414868, 0xf7768e, 0x9ece6a, 0xe0af68, 0x7aa2f7, 0xbb9af7, 0x7dcfff, 0xc0caf5}},
        {QStringLiteral("one-light"), QStringLiteral("Paper"), false, 0xfafafa, 0x383a42, 0x3a3f4b,
         0xbfc7d5, 0.7,
         {0x383a42, 0xe45649, 0x50a14f, 0xc18401, 0x4078f2, 0xa626a4, 0x0184bc, 0xa0a1a7,
          0x696c77, 0xe45649, 0x50a14f, 0xc18401, 0x4078f2, 0xa626a4, 0x0184bc, 0x090a0b}},
        {QStringLiteral("solarized-light"), QStringLiteral("Parchment"), false, 0xfdf6e3, 0x657b83,
         0x586e75, 0xeee8d5, 0.95,
         {0x073642, 0xdc322f, 0x859900, 0xb58900, 0x268bd2, 0xd33682, 0x2aa198, 0xeee8d5,
          0x002b36, 0xcb4b16, 0x586e75, 0x657b83, 0x839496, 0x93a1a1, 0x6c71c4, 0xfdf6e3}},
    };
    return themes;
}

TerminalThemeSpec TerminalThemeSpec::current()
{
    // An app theme in force wins, and the stored id is then not even read.
    if (const std::optional<AppTheme> app = ThemeService::shared().current())
        return fromAppTheme(*app);
    const std::optional<QString> stored =
        platform::DefaultsStore::shared().stringValue(QLatin1String(kSettingKey));
    if (stored) {
        for (const TerminalThemeSpec &spec : all()) {
            if (spec.id == *stored)
                return spec;
        }
    }
    // Reached when no id is stored or the stored one matches no built-in theme, so the first entry
    // of all() must remain the default.
    return all().front();
}

TerminalThemeSpec::Changes &TerminalThemeSpec::changes()
{
    static Changes *changes = new Changes; // lives as long as the process
    // Done on every call, because the shared store may have been replaced since the last one.
    changes->followStore();
    return *changes;
}

TerminalThemeSpec::Changes::Changes()
{
    connect(&ThemeService::shared(), &ThemeService::currentChanged, this, &Changes::changed);
}

void TerminalThemeSpec::Changes::followStore()
{
    platform::DefaultsStore *store = &platform::DefaultsStore::shared();
    // The pointer is null once the old store is destroyed, so a new store at the same address is
    // not mistaken for it. With the same store still connected, returning here avoids a second
    // connection and doubled signals.
    if (m_store == store && m_storeConnection)
        return;
    // On the first call the connection is empty and this does nothing.
    disconnect(m_storeConnection);
    m_store = store;
    m_storeConnection = connect(store, &platform::DefaultsStore::valueChanged, this,
                                [this](const QString &key) {
                                    if (key == QLatin1String(kSettingKey))
                                        Q_EMIT changed();
                                });
}

// Mixes in the same fields that operator== compares, so equal specs have equal hashes. A field
// hashed here but left out of the comparison would break that.
size_t qHash(const TerminalThemeSpec &spec, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, spec.id);
    seed = combine(seed, spec.name);
    seed = combine(seed, spec.isDark);
    seed = combine(seed, spec.bg);
    seed = combine(seed, spec.fg);
    seed = combine(seed, spec.cursor);
    seed = combine(seed, spec.selection);
    seed = combine(seed, spec.selectionAlpha);
    for (const quint32 color : spec.ansi16)
        seed = combine(seed, color);
    return seed;
}

TerminalTheme::TerminalTheme(const TerminalThemeSpec &spec)
    : foreground(colorOf(spec.fg))
    , background(colorOf(spec.bg))
    , cursor(colorOf(spec.cursor))
    , selection(colorOf(spec.selection))
    , palette(paletteOf(spec.ansi16))
{
    // colorOf() gives opaque colours, so the opacity has to be added afterwards.
    selection.setAlphaF(float(spec.selectionAlpha));
}

// Fills the indices in order with one running counter. A cube colour lies at 16 + 36r + 6g + b,
// with r, g and b from 0 to 5: pure red (5, 0, 0) is at 196.
std::array<QColor, 256> TerminalTheme::paletteOf(const std::array<quint32, 16> &ansi16)
{
    std::array<QColor, 256> palette;
    for (std::size_t i = 0; i < 16; ++i)
        palette[i] = colorOf(ansi16[i]);
    // The steps are uneven, from 0 to 95 and then by 40, as in xterm's palette.
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    std::size_t i = 16;
    for (const int r : levels) {
        for (const int g : levels) {
            for (const int b : levels)
                palette[i++] = QColor::fromRgb(r, g, b);
        }
    }
    // The cube ends at 16 + 216 = 232, so the greys take 232 to 255 and run from 8 to 238. Black
    // and white are left out, as the cube already has them.
    for (int k = 0; k < 24; ++k) {
        const int grey = 8 + 10 * k;
        palette[i++] = QColor::fromRgb(grey, grey, grey);
    }
    return palette;
}

} // namespace wf
