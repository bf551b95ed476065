#pragma once

// The interface languages Wrenfold offers, the person's choice of one, and the rule that names
// the language in force. Translations are Qt's: "wrenfold_<code>.qm" in the app's resources
// (":/i18n"), and Qt's own "qtbase_<code>.qm" for the texts of its dialogs.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QCoreApplication;
class QTranslator;

namespace wf {

/// One language the app offers. Identified by its code.
struct AppLanguage {
    QString code;    ///< "pt-BR"
    QString endonym; ///< the language's name in itself, "Português (Brasil)"
    QString flag;    ///< one flag emoji
    bool operator==(const AppLanguage &) const = default;

    /// The nineteen languages, in the order the menu lists them.
    static const QList<AppLanguage> &all();
    /// First an entry whose code equals `code` ignoring case, then the first whose base (the
    /// text before the first hyphen) equals `code`'s base exactly; none otherwise.
    static std::optional<AppLanguage> matching(const QString &code);
    /// The flag, two spaces, the endonym.
    QString label() const { return flag + QStringLiteral("  ") + endonym; }
};

/// The person's language override, stored under "wrenfold.languageOverride". One shared
/// instance, made on first use; it reads the stored value then and follows changes of it.
/// GUI thread.
class LanguageManager : public QObject
{
    Q_OBJECT
public:
    static constexpr char kOverrideKey[] = "wrenfold.languageOverride";

    static LanguageManager &shared();

    std::optional<QString> overrideCode() const { return m_override; }
    /// The language in force: the override; else the first language the desktop asks for that
    /// is installed (as that language's code); else "en".
    QString currentCode() const;
    /// Stores the override (none removes it) and signals when it changed. The restart is the
    /// caller's: this floor cannot restart the app.
    void setOverride(const std::optional<QString> &code);
    /// English (the texts are written in it) and every language whose translation ships.
    QList<AppLanguage> installedLanguages() const;

    /// The code Wrenfold's own web service takes for `code`: "zh-TW", "zh-CN", "pt-BR", "nb",
    /// one of the service's sixteen plain codes, else "en". Pure.
    static QString serviceLanguageCode(const QString &code);

    /// Installs the translations of currentCode() into `app`: the English singulars of the
    /// counted texts first (every language, so that a text a translation lacks still reads
    /// "1 item"), then Wrenfold's texts and Qt's own, which are asked before them. English
    /// installs the singulars alone. Before the first widget. The translators installed, owned
    /// by `app`.
    QList<QTranslator *> applyTranslations(QCoreApplication *app) const;

    /// The languages the desktop asks for (QLocale::system().uiLanguages()); tests hand their
    /// own, none goes back to the desktop's.
    static QStringList desktopLanguages();
    static void setDesktopLanguagesForTesting(const std::optional<QStringList> &languages);
    /// Where Wrenfold's translations are looked up (":/i18n"); tests add a folder of their own.
    static QStringList translationFolders();
    static void setExtraTranslationFolderForTesting(const QString &folder);
    /// Drops the shared instance (tests that change the store).
    static void resetSharedForTesting();

Q_SIGNALS:
    void overrideCodeChanged();

private:
    LanguageManager();
    void reload();
    std::optional<QString> m_override;
};

} // namespace wf
