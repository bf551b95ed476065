#pragma once

// The app's side for wrenfold-mcp's tests: the real connector in this process, on a real
// socket in a private run-time folder, trusting the built wrenfold-mcp, with a person who
// allows everything and tools scripted through CoworkTools.

#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkTools.h"
#include "platform/ConnectorPaths.h"
#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {

inline const QString kServer = QStringLiteral(WF_MCP_PATH);

class McpAppFixture : public ::testing::Test
{
protected:
    TempTree tree;
    ScopedEnvironment environment;
    platform::MemoryDefaultsStore defaults;
    std::unique_ptr<CoworkConnector> connector;
    int prompts = 0;
    int changePrompts = 0;
    bool allowChanges = true;
    bool allowPrograms = true;
    QList<CoworkArguments> received;

    void SetUp() override
    {
        QDir().mkpath(tree(QStringLiteral("run")));
        ::chmod(QFile::encodeName(tree(QStringLiteral("run"))).constData(), 0700);
        environment.set("XDG_RUNTIME_DIR", tree(QStringLiteral("run")));
        platform::DefaultsStore::setShared(&defaults);
        platform::setConnectorExecutableForTesting(kServer);
        // The person answers each program as allowPrograms says and each change as
        // allowChanges says, a moment after being asked. Only a change's window names what it
        // touches.
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            ++prompts;
            const bool change = !prompt.items.isEmpty() || prompt.dontAskAgain.has_value();
            if (change)
                ++changePrompts;
            auto *window = new QObject;
            const bool allowed = change ? allowChanges : allowPrograms;
            QTimer::singleShot(0, window, [answer, allowed] { answer(CoworkPromptAnswer{allowed, false}); });
            return window;
        });
        CoworkTools::uninstallAllForTesting();
        connector = std::make_unique<CoworkConnector>();
        connector->start();
        ASSERT_TRUE(connector->isListening());
    }
    void TearDown() override
    {
        connector.reset();
        CoworkApproval::shared().refuseWaiting();
        CoworkApproval::shared().forgetAnswers();
        CoworkApproval::setPresenter({});
        CoworkTools::uninstallAllForTesting();
        platform::setConnectorExecutableForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A tool that changes nothing, answering `value` and keeping what it was given.
    void script(const QString &tool, std::function<CoworkResult()> answer)
    {
        ASSERT_TRUE(CoworkTools::install(tool, [this, answer](CoworkArguments arguments, CoworkCall) -> QCoro::Task<CoworkResult> {
            received.append(arguments);
            co_return answer();
        }));
    }
    static CoworkValue valueOf(const QByteArray &json)
    {
        return *CoworkValue::parse(json);
    }
};

} // namespace wf::test
