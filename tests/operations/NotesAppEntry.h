#pragma once

// The desktop entry of a sandboxed application, "org.example.Notes", named "Notes": found through
// XDG_DATA_DIRS while this object lives. The application list is read again whenever that changes.

#include "platform/MimeApplications.h"

#include "support/TestSupport.h"

#include <optional>

namespace wf::test {

class NotesAppEntry
{
public:
    explicit NotesAppEntry(const TempTree &tree)
        : m_dataDir(tree.dir(QStringLiteral("xdg-data")))
    {
        tree.file(QStringLiteral("xdg-data/applications/org.example.Notes.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes %f\n");
        setInstalled(true);
    }
    ~NotesAppEntry()
    {
        m_env.reset();
        platform::MimeApplications::shared().reload();
    }
    NotesAppEntry(const NotesAppEntry &) = delete;
    NotesAppEntry &operator=(const NotesAppEntry &) = delete;

    /// Without it, no data folder holds an entry for the application.
    void setInstalled(bool installed)
    {
        m_env.reset();
        m_env.emplace();
        m_env->set("XDG_DATA_DIRS", installed ? m_dataDir : QStringLiteral("/nonexistent"));
        platform::MimeApplications::shared().reload();
    }

private:
    QString m_dataDir;
    std::optional<ScopedEnvironment> m_env;
};

} // namespace wf::test
