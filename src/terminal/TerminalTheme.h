#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <array>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// A terminal colour theme: colours as 0xRRGGBB. Equal when every field is.
struct TerminalThemeSpec {
    QString id;   ///< stored under "Wrenfold.settings.devtools.terminalTheme"
    QString name; ///< shown in the settings picker
    bool isDark = true;
    quint32 bg = 0;
    quint32 fg = 0;
    quint32 cursor = 0;
    quint32 selection = 0;
    double selectionAlpha = 1.0;
    /// Black, red, green, yellow, blue, magenta, cyan, white, then their bright forms.
    std::array<quint32, 16> ansi16{};

    static constexpr char kSettingKey[] = "Wrenfold.settings.devtools.terminalTheme";

    bool operator==(const TerminalThemeSpec &) const = default;

    /// The built-in themes, "one-dark" first (the default). Built once; any thread.
    static const QList<TerminalThemeSpec> &all();
    /// The theme in force: made from the app's theme while one is in force, else the built-in
    /// theme whose id is stored (exactly), else "one-dark". Computed on every call. GUI thread.
    static TerminalThemeSpec current();
    /// Emits changed() when the app theme or the stored id changes: views redraw on it. The
    /// settings store is the one in force when this is called. GUI thread.
    class Changes;
    static Changes &changes();
};

class TerminalThemeSpec::Changes : public QObject
{
    Q_OBJECT
public:
    /// Follows the settings store in force now (a test may have installed another since).
    void followStore();

Q_SIGNALS:
    void changed();

private:
    friend struct TerminalThemeSpec;
    Changes();
    QPointer<platform::DefaultsStore> m_store;
    QMetaObject::Connection m_storeConnection;
};

size_t qHash(const TerminalThemeSpec &spec, size_t seed = 0) noexcept;

/// The colours the terminal view draws with, made from a spec.
struct TerminalTheme {
    QColor foreground;
    QColor background;
    QColor cursor;
    /// The selection colour with the spec's opacity.
    QColor selection;
    /// Indexed colours 0-255: the 16 ANSI colours, the 6 × 6 × 6 cube, 24 greys.
    std::array<QColor, 256> palette;

    explicit TerminalTheme(const TerminalThemeSpec &spec);
    static std::array<QColor, 256> paletteOf(const std::array<quint32, 16> &ansi16);
};

} // namespace wf
