#include "terminal/TerminalPromptInjection.h"

#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "terminal/PTYProcess.h"
#include "terminal/TerminalTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::TerminalPromptInjection {

namespace {

constexpr char kFolderPrefix[] = "wrenfold-zsh-";
const char *const kFileNames[] = {".zshenv", ".zprofile", ".zlogin", ".zshrc"};

std::function<QString()> &baseFolderHook()
{
    static std::function<QString()> hook;
    return hook;
}

std::function<bool(const QString &, const QByteArray &)> &writerHook()
{
    static std::function<bool(const QString &, const QByteArray &)> hook;
    return hook;
}

// Folders of shells this app started; a leftover sweep must not take them from under a zsh
// that is still reading its startup files.
QSet<QString> &liveFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString baseFolder()
{
    return baseFolderHook() ? baseFolderHook()() : platform::runtimeDir();
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    if (writerHook())
        return writerHook()(path, contents);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(contents) == contents.size() && file.commit();
}

QString hexColour(quint32 rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

quint32 halfway(quint32 from, quint32 to)
{
    quint32 result = 0;
    for (int shift : {16, 8, 0}) {
        const double a = double((from >> shift) & 0xFF);
        const double b = double((to >> shift) & 0xFF);
        result |= quint32(std::lround(a + (b - a) * 0.5)) << shift;
    }
    return result;
}

QByteArray lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

QString promptText(const TerminalThemeSpec &theme)
{
    return QStringLiteral("%F{") + hexColour(halfway(theme.bg, theme.fg)) + QStringLiteral("}%D{%Y-%m-%d %H:%M:%S}%f  %B%F{")
        + hexColour(theme.ansi16[12]) + QStringLiteral("}%(5~|%-1~/…/%2~|%~)%f%b %F{") + hexColour(theme.ansi16[2])
        + QStringLiteral("}❯%f ");
}

std::vector<std::pair<QString, QByteArray>> startupFiles(const TerminalThemeSpec &theme)
{
    const QString personal = QStringLiteral("ZDOTDIR=\"${WRENFOLD_USER_ZDOTDIR:-$HOME}\"");
    const auto source = [](const QString &name) {
        return QStringLiteral("[ -f \"$ZDOTDIR/%1\" ] && source \"$ZDOTDIR/%1\"").arg(name);
    };
    const QString back = QStringLiteral("ZDOTDIR=\"$WRENFOLD_ZDOTDIR\"");
    std::vector<std::pair<QString, QByteArray>> files;
    // A .zshenv that moves ZDOTDIR (to ~/.config/zsh, say) is followed: the later wrappers read
    // from the folder the person chose.
    files.emplace_back(QStringLiteral(".zshenv"),
                       lines({personal, source(QStringLiteral(".zshenv")),
                              QStringLiteral("WRENFOLD_USER_ZDOTDIR=\"$ZDOTDIR\""), back}));
    for (const QString &name : {QStringLiteral(".zprofile"), QStringLiteral(".zlogin")})
        files.emplace_back(name, lines({personal, source(name), back}));
    files.emplace_back(QStringLiteral(".zshrc"),
                       lines({personal, source(QStringLiteral(".zshrc")), QStringLiteral("# Wrenfold prompt"),
                              QStringLiteral("PROMPT='") + promptText(theme) + u'\'', QStringLiteral("RPROMPT=''"),
                              personal}));
    return files;
}

std::optional<Result> prepare(const TerminalThemeSpec &theme)
{
    if (QFileInfo(PTYProcess::shellPath()).fileName() != QLatin1String("zsh"))
        return std::nullopt;
    const QString base = baseFolder();
    if (base.isEmpty())
        return std::nullopt;
    const QString folder = base + u'/' + QLatin1String(kFolderPrefix)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return std::nullopt;
    for (const auto &[name, contents] : startupFiles(theme)) {
        if (!writeFile(folder + u'/' + name, contents)) {
            cleanup(folder);
            return std::nullopt;
        }
    }
    liveFolders().insert(folder);
    Result result;
    result.tempDir = folder;
    result.env[QStringLiteral("ZDOTDIR")] = folder;
    result.env[QStringLiteral("WRENFOLD_ZDOTDIR")] = folder;
    result.env[QStringLiteral("WRENFOLD_USER_ZDOTDIR")] =
        qEnvironmentVariableIsSet("ZDOTDIR") ? qEnvironmentVariable("ZDOTDIR") : platform::homeFolderPath();
    return result;
}

void cleanup(const QString &folder)
{
    if (folder.isEmpty())
        return;
    liveFolders().remove(folder);
    const QByteArray path = QFile::encodeName(folder);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    for (const char *name : kFileNames) {
        const QByteArray file = path + '/' + name;
        // Also QSaveFile's own temporary files are never left, but a link or a folder put here
        // by someone else is not ours to remove.
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.constData());
    }
    ::rmdir(path.constData());
}

void removeLeftovers()
{
    const QString base = baseFolder();
    if (base.isEmpty())
        return;
    const QStringList names =
        QDir(base).entryList({QLatin1String(kFolderPrefix) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QString folder = base + u'/' + name;
        if (!liveFolders().contains(folder))
            cleanup(folder);
    }
}

void setBaseFolderForTesting(std::function<QString()> base)
{
    baseFolderHook() = std::move(base);
}

void setFileWriterForTesting(std::function<bool(const QString &, const QByteArray &)> writer)
{
    writerHook() = std::move(writer);
}

} // namespace wf::TerminalPromptInjection
