#include "ThemeService.h"

#include "model/icons/FileIcons.h"
#include "model/icons/FolderCustomization.h"
#include "model/icons/ModelTheme.h"
#include "platform/DefaultsStore.h"
#include "platform/DesktopColorScheme.h"
#include "platform/IconThemeLookup.h"
#include "ui/AppearanceMode.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

#include <atomic>
#include <cmath>

namespace wf {

namespace {

/// What current() and colors() answer, for readers on any thread.
struct Published {
    QMutex lock;
    std::optional<AppTheme> current;
    std::optional<ThemeColors> colors;
};

Published &published()
{
    static Published state;
    return state;
}

/// The theme as the folder-icon functions see it: its id and accent, or none for the system
/// look. Replaced whole, never changed in place.
struct TintSnapshot {
    QString themeId;
    QColor accent;
};

/// The one-entry cache of the tinted folder icon and the snapshot it is made from.
struct FolderTint {
    QMutex lock;
    std::optional<TintSnapshot> snapshot;
    QString cachedThemeId;
    IconImage cachedIcon;
};

FolderTint &folderTint()
{
    static FolderTint state;
    return state;
}

void publishTintSnapshot(const std::optional<AppTheme> &theme, const std::optional<ThemeColors> &colors)
{
    FolderTint &state = folderTint();
    QMutexLocker locker(&state.lock);
    if (theme && colors)
        state.snapshot = TintSnapshot{theme->id, colors->accent};
    else
        state.snapshot.reset();
}

std::optional<TintSnapshot> tintSnapshot()
{
    ThemeService::shared(); // the stored theme is published when the service starts
    FolderTint &state = folderTint();
    QMutexLocker locker(&state.lock);
    return state.snapshot;
}

/// An icon tinted at the size composed folder icons have.
QImage tintedImage(const IconImage &icon, const QColor &color)
{
    QImage source = icon.isFile() ? platform::IconThemeLookup::render(icon.file, FolderCustomization::kIconPixels)
                                  : icon.image;
    if (source.isNull())
        return source;
    const bool rendered = icon.isFile();
    QImage tinted = FolderCustomization::tinted(source, color);
    if (rendered)
        tinted.setDevicePixelRatio(FolderCustomization::kIconDevicePixelRatio);
    return tinted;
}

IconImage tintedFolderIconFor(const TintSnapshot &snapshot)
{
    FolderTint &state = folderTint();
    // Tinting under the lock: concurrent callers for one theme get the same image.
    QMutexLocker locker(&state.lock);
    if (!state.cachedIcon.isNull() && state.cachedThemeId == snapshot.themeId)
        return state.cachedIcon;
    const QImage tinted = tintedImage(ModelTheme::plainFolderIcon(), snapshot.accent);
    state.cachedIcon = tinted.isNull() ? ModelTheme::plainFolderIcon() : IconImage(tinted);
    state.cachedThemeId = snapshot.themeId;
    return state.cachedIcon;
}

// Folder-like icons are compared on small renditions.
constexpr int kAnalysisPixels = 24;
constexpr int kAnalysisBytes = kAnalysisPixels * kAnalysisPixels * 4;
constexpr double kMinimumChroma = 0.08;
constexpr double kHueTolerance = 0.06;
constexpr double kFolderHuedShare = 0.85;

struct IconAnalysis {
    QByteArray pixels;  ///< the 24 × 24 rendition, RGBA premultiplied, 96 bytes a row
    QList<double> hues; ///< the hue of every opaque pixel with colour, in memory order
    int opaqueCount = 0;
};

std::optional<IconAnalysis> analyse(const IconImage &icon)
{
    const QImage source =
        icon.isFile() ? platform::IconThemeLookup::render(icon.file, kAnalysisPixels) : icon.image;
    if (source.isNull())
        return std::nullopt;
    QImage bitmap(kAnalysisPixels, kAnalysisPixels, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull() || bitmap.bytesPerLine() != kAnalysisPixels * 4)
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kAnalysisPixels, kAnalysisPixels), source);
    }
    IconAnalysis analysis;
    analysis.pixels = QByteArray(reinterpret_cast<const char *>(bitmap.constBits()), kAnalysisBytes);
    const auto *bytes = reinterpret_cast<const uchar *>(analysis.pixels.constData());
    for (int at = 0; at < kAnalysisBytes; at += 4) {
        if (bytes[at + 3] <= 128)
            continue;
        ++analysis.opaqueCount;
        const double r = bytes[at] / 255.0;
        const double g = bytes[at + 1] / 255.0;
        const double b = bytes[at + 2] / 255.0;
        const double max = std::max({r, g, b});
        const double chroma = max - std::min({r, g, b});
        if (chroma <= kMinimumChroma)
            continue;
        double hue = max == r ? (g - b) / chroma : max == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
        hue /= 6;
        if (hue < 0)
            hue += 1;
        analysis.hues.append(hue);
    }
    return analysis;
}

std::atomic<int> g_referenceAnalyses{0};
std::atomic<bool> g_folderLikeAnalysis{true};

const std::optional<IconAnalysis> &referenceAnalysis()
{
    static const std::optional<IconAnalysis> reference = [] {
        g_referenceAnalyses.fetch_add(1);
        return analyse(ModelTheme::plainFolderIcon());
    }();
    return reference;
}

bool isFolderHued(const IconAnalysis &icon, const IconAnalysis &reference)
{
    if (reference.hues.isEmpty() || icon.opaqueCount == 0)
        return false;
    double sum = 0;
    for (const double hue : reference.hues)
        sum += hue;
    const double mean = sum / reference.hues.size();
    int close = 0;
    for (const double hue : icon.hues) {
        const double distance = std::abs(hue - mean);
        if (std::min(distance, 1 - distance) < kHueTolerance)
            ++close;
    }
    return double(close) / icon.opaqueCount > kFolderHuedShare;
}

enum class Likeness { none, stockFolder, folderHued };

Likeness likeness(const IconImage &icon)
{
    const std::optional<IconAnalysis> &reference = referenceAnalysis();
    if (!reference)
        return Likeness::none;
    const std::optional<IconAnalysis> analysis = analyse(icon);
    if (!analysis)
        return Likeness::none;
    if (analysis->pixels == reference->pixels)
        return Likeness::stockFolder;
    return isFolderHued(*analysis, *reference) ? Likeness::folderHued : Likeness::none;
}

/// Icon files are few (the theme's folders) while folders are many: the verdict on a file is
/// kept, since it depends on nothing but the file and the stock folder icon.
Likeness memoisedLikeness(const IconImage &icon)
{
    if (!icon.isFile())
        return likeness(icon);
    static QMutex lock;
    static QHash<QString, Likeness> verdicts;
    {
        QMutexLocker locker(&lock);
        if (const auto found = verdicts.constFind(icon.file); found != verdicts.cend())
            return *found;
    }
    const Likeness verdict = likeness(icon);
    QMutexLocker locker(&lock);
    if (verdicts.size() >= 256)
        verdicts.clear();
    verdicts.insert(icon.file, verdict);
    return verdict;
}

template<typename Pick>
QColor themedOr(Pick pick, const SystemColor &fallback)
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return pick(*colors);
    return fallback.in(ThemeService::shared().colorScheme());
}

} // namespace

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

ThemeService::ThemeService()
{
    const std::optional<AppTheme> stored = storedTheme();
    std::optional<ThemeColors> colors;
    if (stored)
        colors = ThemeColors::from(*stored);
    {
        Published &state = published();
        QMutexLocker locker(&state.lock);
        state.current = stored;
        state.colors = colors;
    }
    publishTintSnapshot(stored, colors);
    // Once the service exists, the file model's icons and badges follow it.
    installFileModelHooks();
}

std::optional<AppTheme> ThemeService::storedTheme()
{
    return AppTheme::named(platform::DefaultsStore::shared().stringValue(QLatin1String(kThemeKey)));
}

std::optional<AppTheme> ThemeService::current() const
{
    Published &state = published();
    QMutexLocker locker(&state.lock);
    return state.current;
}

std::optional<ThemeColors> ThemeService::colors() const
{
    Published &state = published();
    QMutexLocker locker(&state.lock);
    return state.colors;
}

void ThemeService::setCurrent(const std::optional<AppTheme> &theme)
{
    {
        Published &state = published();
        QMutexLocker locker(&state.lock);
        if (state.current == theme)
            return;
        state.current = theme;
    }
    Q_EMIT currentChanged();
}

void ThemeService::setColors(const std::optional<ThemeColors> &colors)
{
    {
        Published &state = published();
        QMutexLocker locker(&state.lock);
        state.colors = colors;
    }
    Q_EMIT colorsChanged();
}

void ThemeService::apply(const std::optional<AppTheme> &theme)
{
    if (current() == theme)
        return;
    std::optional<ThemeColors> colors;
    if (theme)
        colors = ThemeColors::from(*theme);
    // The folder-icon functions see the new theme before the caches that hold its icons empty.
    publishTintSnapshot(theme, colors);
    setCurrent(theme);
    setColors(colors);
    platform::DefaultsStore::shared().setString(QLatin1String(kThemeKey), theme ? theme->id : QString());
    FileIcons::clearAll();
    applyAppearance();
}

void ThemeService::applyAppearance()
{
    followDesktopScheme();
    if (const std::optional<AppTheme> theme = current()) {
        AppearanceMode(theme->isDark ? AppearanceMode::dark : AppearanceMode::light).apply();
        return;
    }
    const qint64 stored = platform::DefaultsStore::shared().intValue(QLatin1String(kAppearanceKey)).value_or(0);
    AppearanceMode::fromRawValue(stored).apply();
}

void ThemeService::followDesktopScheme()
{
    // Tests replace the desktop; the one in use now is the one to follow.
    platform::DesktopColorScheme *desktop = &platform::DesktopColorScheme::shared();
    if (m_desktop == desktop)
        return;
    if (m_desktop)
        disconnect(m_desktop, nullptr, this, nullptr);
    m_desktop = desktop;
    connect(desktop, &platform::DesktopColorScheme::changed, this, [this] {
        if (!current())
            applyAppearance();
    });
}

QColor ThemeService::windowStyle()
{
    return themedOr([](const ThemeColors &c) { return c.window; }, SystemColors::barMaterial);
}

QColor ThemeService::floatingStyle()
{
    return themedOr([](const ThemeColors &c) { return c.floating; }, SystemColors::regularMaterial);
}

QColor ThemeService::controlStyle()
{
    return themedOr([](const ThemeColors &c) { return c.control; }, SystemColors::quinaryFill);
}

QColor ThemeService::controlHoverStyle()
{
    return themedOr([](const ThemeColors &c) { return c.controlHover; }, SystemColors::quaternaryFill);
}

QColor ThemeService::alternateRowColor()
{
    return themedOr([](const ThemeColors &c) { return c.alternateRow; }, SystemColors::alternateRow);
}

QColor ThemeService::separatorColor()
{
    return themedOr([](const ThemeColors &c) { return c.separator; }, SystemColors::separator);
}

QColor ThemeService::contentColor()
{
    return themedOr([](const ThemeColors &c) { return c.content; }, SystemColors::textBackground);
}

QColor ThemeService::tagColor(TagColor color)
{
    if (const std::optional<ThemeColors> theme = shared().colors()) {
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
    return SystemColors::tag(color).in(shared().colorScheme());
}

void ThemeService::installFileModelHooks()
{
    ModelTheme theme;
    theme.colorScheme = [] { return shared().colorScheme(); };
    theme.colors = []() -> std::optional<ModelTheme::Colors> {
        const std::optional<ThemeColors> colors = shared().colors();
        if (!colors)
            return std::nullopt;
        return ModelTheme::Colors{colors->window, colors->text, colors->textTertiary, colors->accent};
    };
    theme.tintedFolderIcon = &ThemeService::tintedFolderIcon;
    theme.tintedFolderLikeIcon = &ThemeService::tintedFolderLikeIcon;
    theme.tagColor = &ThemeService::tagColor;
    ModelTheme::install(std::move(theme));
}

IconImage ThemeService::tintedFolderIcon()
{
    const std::optional<TintSnapshot> snapshot = tintSnapshot();
    if (!snapshot)
        return ModelTheme::plainFolderIcon();
    return tintedFolderIconFor(*snapshot);
}

std::optional<IconImage> ThemeService::tintedFolderLikeIcon(const IconImage &icon)
{
    const std::optional<TintSnapshot> snapshot = tintSnapshot();
    if (!snapshot || !g_folderLikeAnalysis.load(std::memory_order_relaxed))
        return std::nullopt;
    switch (memoisedLikeness(icon)) {
    case Likeness::stockFolder: return tintedFolderIconFor(*snapshot);
    case Likeness::folderHued: {
        const QImage tinted = tintedImage(icon, snapshot->accent);
        return tinted.isNull() ? icon : IconImage(tinted);
    }
    case Likeness::none: break;
    }
    return std::nullopt;
}

void ThemeService::setFolderLikeAnalysisEnabledForTesting(bool enabled)
{
    g_folderLikeAnalysis.store(enabled);
}

int ThemeService::referenceAnalysisCountForTesting()
{
    return g_referenceAnalyses.load();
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
