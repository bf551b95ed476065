#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

namespace wf {

struct TerminalThemeSpec;

/// Gives a zsh started by the built-in terminal Wrenfold's prompt without touching any of the
/// person's files: four startup wrappers in a private folder, each running the person's file of
/// the same name, the last one setting the prompt.
namespace TerminalPromptInjection {

struct Result {
    std::map<QString, QString> env;
    QString tempDir;
};

/// Makes the folder and its files when the shell is a zsh; none for another shell or when a
/// file cannot be written (then nothing is left behind).
std::optional<Result> prepare(const TerminalThemeSpec &theme);
/// Removes a folder made by prepare(): only its four files, never through a link, then the
/// folder itself. Empty does nothing; errors are ignored.
void cleanup(const QString &folder);
/// Removes the folders a killed run of the app left in the run-time folder.
void removeLeftovers();

/// The text of PROMPT for `theme`.
QString promptText(const TerminalThemeSpec &theme);
/// The files prepare() writes, in writing order: name and contents.
std::vector<std::pair<QString, QByteArray>> startupFiles(const TerminalThemeSpec &theme);

/// Where the folders are made (the run-time folder) and how a file is written; replaceable so
/// that tests can see a failed write. Empty functions put back the real ones.
void setBaseFolderForTesting(std::function<QString()> base);
void setFileWriterForTesting(std::function<bool(const QString &path, const QByteArray &contents)> writer);

} // namespace TerminalPromptInjection

} // namespace wf
