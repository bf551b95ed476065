#include "settings/Language.h"

#include "platform/DefaultsStore.h"
#include "platform/PluralsTranslator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

#include <array>
#include <memory>

namespace wf {

namespace {

/// The flag of a two-letter region: its two regional indicator symbols.
QString flagOf(const char region[3])
{
    QString flag;
    for (int i = 0; i < 2; ++i)
        flag += QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F1E6 + (region[i] - 'A'))}.data(), 1);
    return flag;
}

/// The text before the first hyphen, leading hyphens skipped; the text as it is when nothing
/// else is in it.
QString baseOf(const QString &code)
{
    const QStringList parts = code.split(u'-', Qt::SkipEmptyParts);
    return parts.isEmpty() ? code : parts.first();
}

std::optional<QStringList> g_desktopLanguages;
QString g_extraFolder;
std::unique_ptr<LanguageManager> g_shared;

/// Qt's own translation files name a language with an underscore and the region of a script.
QString qtFileCode(const QString &code)
{
    if (code == QStringLiteral("zh-Hans"))
        return QStringLiteral("zh_CN");
    if (code == QStringLiteral("zh-Hant"))
        return QStringLiteral("zh_TW");
    QString file = code;
    return file.replace(u'-', u'_');
}

bool translationShips(const QString &code)
{
    for (const QString &folder : LanguageManager::translationFolders()) {
        if (QFileInfo::exists(folder + QStringLiteral("/wrenfold_") + code + QStringLiteral(".qm")))
            return true;
    }
    return false;
}

} // namespace

const QList<AppLanguage> &AppLanguage::all()
{
    static const QList<AppLanguage> languages = {
        {QStringLiteral("en"), QStringLiteral("English"), flagOf("US")},
        {QStringLiteral("es"), QStringLiteral("Español"), flagOf("ES")},
        {QStringLiteral("fr"), QStringLiteral("Français"), flagOf("FR")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), flagOf("DE")},
        {QStringLiteral("it"), QStringLiteral("Italiano"), flagOf("IT")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)"), flagOf("BR")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands"), flagOf("NL")},
        {QStringLiteral("sv"), QStringLiteral("Svenska"), flagOf("SE")},
        {QStringLiteral("da"), QStringLiteral("Dansk"), flagOf("DK")},
        {QStringLiteral("ja"), QStringLiteral("日本語"), flagOf("JP")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文"), flagOf("CN")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文"), flagOf("TW")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt"), flagOf("VN")},
        {QStringLiteral("ru"), QStringLiteral("Русский"), flagOf("RU")},
        {QStringLiteral("ko"), QStringLiteral("한국어"), flagOf("KR")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia"), flagOf("ID")},
        {QStringLiteral("pl"), QStringLiteral("Polski"), flagOf("PL")},
        {QStringLiteral("nb"), QStringLiteral("Norsk bokmål"), flagOf("NO")},
        {QStringLiteral("fi"), QStringLiteral("Suomi"), flagOf("FI")},
    };
    return languages;
}

std::optional<AppLanguage> AppLanguage::matching(const QString &code)
{
    for (const AppLanguage &language : all()) {
        if (language.code.compare(code, Qt::CaseInsensitive) == 0)
            return language;
    }
    const QString base = baseOf(code);
    for (const AppLanguage &language : all()) {
        if (baseOf(language.code) == base)
            return language;
    }
    return std::nullopt;
}

LanguageManager::LanguageManager()
{
    reload();
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kOverrideKey))
            reload();
    });
}

LanguageManager &LanguageManager::shared()
{
    if (!g_shared)
        g_shared.reset(new LanguageManager);
    return *g_shared;
}

void LanguageManager::resetSharedForTesting()
{
    g_shared.reset();
}

void LanguageManager::reload()
{
    std::optional<QString> stored = platform::DefaultsStore::shared().stringValue(QLatin1String(kOverrideKey));
    if (stored == m_override)
        return;
    m_override = std::move(stored);
    Q_EMIT overrideCodeChanged();
}

void LanguageManager::setOverride(const std::optional<QString> &code)
{
    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    if (code)
        store.setString(QLatin1String(kOverrideKey), *code);
    else
        store.remove(QLatin1String(kOverrideKey));
    reload();
}

QString LanguageManager::currentCode() const
{
    if (m_override)
        return *m_override;
    const QList<AppLanguage> installed = installedLanguages();
    for (const QString &asked : desktopLanguages()) {
        const std::optional<AppLanguage> language = AppLanguage::matching(asked);
        if (language && installed.contains(*language))
            return language->code;
    }
    return QStringLiteral("en");
}

QList<AppLanguage> LanguageManager::installedLanguages() const
{
    QList<AppLanguage> installed;
    for (const AppLanguage &language : AppLanguage::all()) {
        if (language.code == QStringLiteral("en") || translationShips(language.code))
            installed.append(language);
    }
    return installed;
}

QString LanguageManager::serviceLanguageCode(const QString &code)
{
    const QString lower = code.toLower();
    if (lower.startsWith(QStringLiteral("zh-hant")) || lower.startsWith(QStringLiteral("zh-tw")) || lower.contains(QStringLiteral("hant")))
        return QStringLiteral("zh-TW");
    if (lower.startsWith(QStringLiteral("zh")))
        return QStringLiteral("zh-CN");
    if (lower.startsWith(QStringLiteral("pt")))
        return QStringLiteral("pt-BR");
    const QStringList parts = lower.split(u'-', Qt::SkipEmptyParts);
    const QString base = parts.isEmpty() ? QString() : parts.first();
    if (base == QStringLiteral("no") || base == QStringLiteral("nn"))
        return QStringLiteral("nb");
    static const QStringList plain = {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de"),
                                      QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("sv"), QStringLiteral("da"),
                                      QStringLiteral("ja"), QStringLiteral("vi"), QStringLiteral("ru"), QStringLiteral("ko"),
                                      QStringLiteral("id"), QStringLiteral("pl"), QStringLiteral("nb"), QStringLiteral("fi")};
    return plain.contains(base) ? base : QStringLiteral("en");
}

QList<QTranslator *> LanguageManager::applyTranslations(QCoreApplication *app) const
{
    QList<QTranslator *> installed;
    // First, so that it is asked last: a language's own file wins wherever it has the text.
    if (QTranslator *english = platform::installEnglishPlurals(app))
        installed.append(english);
    const std::optional<AppLanguage> matched = AppLanguage::matching(currentCode());
    if (!matched || matched->code == QStringLiteral("en"))
        return installed;
    const QString language = matched->code;
    for (const QString &folder : translationFolders()) {
        auto *own = new QTranslator(app);
        if (own->load(QStringLiteral("wrenfold_") + language, folder)) {
            app->installTranslator(own);
            installed.append(own);
            break;
        }
        delete own;
    }
    auto *qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_") + qtFileCode(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app->installTranslator(qt);
        installed.append(qt);
    } else {
        delete qt;
    }
    return installed;
}

QStringList LanguageManager::desktopLanguages()
{
    return g_desktopLanguages ? *g_desktopLanguages : QLocale::system().uiLanguages();
}

void LanguageManager::setDesktopLanguagesForTesting(const std::optional<QStringList> &languages)
{
    g_desktopLanguages = languages;
}

QStringList LanguageManager::translationFolders()
{
    QStringList folders = {QStringLiteral(":/i18n")};
    if (!g_extraFolder.isEmpty())
        folders.append(g_extraFolder);
    return folders;
}

void LanguageManager::setExtraTranslationFolderForTesting(const QString &folder)
{
    g_extraFolder = folder;
}

} // namespace wf
