#pragma once

#include <QtCore/QString>

#include <chrono>

namespace wf {

/// Every wait of the FTP client on its server, in one table: the step label a time-out names
/// ("Timed out: <step>") and how long it may take. Tests shrink them all at once.
struct FTPDeadlines {
    enum class Step {
        explicitGreeting, ///< "server greeting": the race around opening an explicit-TLS channel
        greeting,         ///< "server greeting": plain and implicit TLS
        signIn,           ///< "sign-in": USER and PASS
        serverReply,      ///< "server reply": session options, FEAT, MLST and single commands
        keepAlive,        ///< "keep-alive": the NOOP's answer
        keepAliveEvery,   ///< the pause between keep-alive NOOPs
    };

    /// The step's deadline, scaled.
    static std::chrono::milliseconds of(Step step);
    /// The label in the time-out text, translated.
    static QString label(Step step);
    /// Multiplies every deadline (1 unless a test says otherwise). Any thread.
    static void setDeadlineScaleForTesting(double scale);
    /// Sets one step's deadline outright, scale or not; zero goes back to the table. Any thread.
    static void setDeadlineForTesting(Step step, std::chrono::milliseconds deadline);
};

} // namespace wf
