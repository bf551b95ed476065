#pragma once

#include "support/TestSupport.h"

#include "terminal/PTYProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace wf::test {

/// The shells the terminal is tried with: those installed here.
inline std::vector<QString> installedShells()
{
    std::vector<QString> shells;
    for (const char *path : {"/bin/bash", "/bin/dash", "/usr/bin/zsh"})
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            shells.push_back(QString::fromLatin1(path));
    return shells;
}

/// Makes every spawn in its life run `shell` as the passwd login shell.
struct LoginShellOverride {
    explicit LoginShellOverride(const QString &shell)
    {
        PTYProcess::setLoginShellLookup([shell] { return shell; });
    }
    ~LoginShellOverride() { PTYProcess::setLoginShellLookup({}); }
};

/// A home of its own, so that none of the tester's startup files runs (an empty .zshrc keeps
/// zsh from offering its first-run setup).
struct ShellHome {
    test::TempTree tree;
    ShellHome() { tree.file(QStringLiteral(".zshrc")); }
    std::map<QString, QString> environment() const
    {
        return {{QStringLiteral("HOME"), tree.path()}, {QStringLiteral("ENV"), QString()}};
    }
};

/// A unique marker a command prints, written so that its echo does not show it.
inline std::pair<QByteArray, QByteArray> marker(int n)
{
    const QByteArray shown = "MARK" + QByteArray::number(n) + "END";
    const QByteArray typed = "'MARK'" + QByteArray::number(n) + "'END'";
    return {shown, typed};
}

} // namespace wf::test
