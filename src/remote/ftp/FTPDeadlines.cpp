/*
 * Answers two questions about a step of the FTP client: how long it may take and what to call it.
 * A deadline starts as a fixed value in a table, which a process-wide scale multiplies unless an
 * override has been stored for that step. Scale and overrides are separate atomics read afresh on
 * each query, so a change affects later queries but not a duration already handed out. Labels
 * depend on neither.
 */
#include "remote/ftp/FTPDeadlines.h"

#include <QtCore/QCoreApplication>

#include <atomic>
#include <cmath>

namespace wf {

namespace {

std::atomic<double> g_scale{1.0};
// Counts the steps from the last enumerator, so keepAliveEvery must stay last: a step added after
// it would index past the end of g_overrides.
constexpr int stepCount = int(FTPDeadlines::Step::keepAliveEvery) + 1;
// Milliseconds per step, indexed by the enumerator's value; the initial 0 means that no override
// is set.
std::atomic<qint64> g_overrides[stepCount] = {};

std::chrono::milliseconds unscaled(FTPDeadlines::Step step)
{
    using namespace std::chrono_literals;
    // Without a default case, a compiler that checks switches over enums can report a step that
    // has no entry here.
    switch (step) {
    case FTPDeadlines::Step::explicitGreeting: return 6s;
    case FTPDeadlines::Step::greeting: return 60s;
    case FTPDeadlines::Step::signIn: return 60s;
    case FTPDeadlines::Step::serverReply: return 60s;
    case FTPDeadlines::Step::passiveMode: return 20s;
    case FTPDeadlines::Step::resuming: return 20s;
    case FTPDeadlines::Step::openingData: return 10s;
    case FTPDeadlines::Step::dataRefusal: return 5s;
    case FTPDeadlines::Step::retrAcknowledgement: return 30s;
    case FTPDeadlines::Step::receivingData: return 120s;
    case FTPDeadlines::Step::sendingSTOR: return 20s;
    case FTPDeadlines::Step::storAcknowledgement: return 30s;
    case FTPDeadlines::Step::sendingData: return 60s;
    case FTPDeadlines::Step::finalizingUpload: return 30s;
    case FTPDeadlines::Step::transferConfirmation: return 60s;
    case FTPDeadlines::Step::listingPassiveMode: return 15s;
    case FTPDeadlines::Step::listing: return 20s;
    case FTPDeadlines::Step::listingData: return 60s;
    case FTPDeadlines::Step::listingConfirmation: return 20s;
    case FTPDeadlines::Step::keepAlive: return 10s;
    case FTPDeadlines::Step::keepAliveEvery: return 45s;
    }
    // Reached only by a value that is none of the enumerators.
    return 60s;
}

} // namespace

std::chrono::milliseconds FTPDeadlines::of(Step step)
{
    // An override is returned as stored, untouched by the scale; zero or a negative value falls
    // through to the table.
    if (const qint64 set = g_overrides[int(step)].load(); set > 0)
        return std::chrono::milliseconds(set);
    const double scaled = double(unscaled(step).count()) * g_scale.load();
    // Rounds to whole milliseconds and never goes below 1, however small the scale: at 0.01 the 45
    // s pause becomes 450 ms, while at 0.00001 a 10 s deadline works out at 0.1 ms, rounds to 0
    // and is raised to 1.
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(std::llround(scaled))));
}

QString FTPDeadlines::label(Step step)
{
    // Some steps share a text, so a label does not identify its step. Context and text together
    // are the key of the translation lookup, so changing either loses existing translations.
    switch (step) {
    case Step::explicitGreeting:
    case Step::greeting:
        return QCoreApplication::translate("FTPProvider", "server greeting");
    case Step::signIn:
        return QCoreApplication::translate("FTPProvider", "sign-in");
    case Step::serverReply:
        return QCoreApplication::translate("FTPProvider", "server reply");
    case Step::passiveMode:
    case Step::listingPassiveMode:
        return QCoreApplication::translate("FTPProvider", "passive mode");
    case Step::resuming:
        return QCoreApplication::translate("FTPProvider", "resuming");
    case Step::openingData:
        return QCoreApplication::translate("FTPProvider", "opening data connection");
    case Step::dataRefusal:
        return QCoreApplication::translate("FTPProvider", "refusal of the data connection");
    case Step::retrAcknowledgement:
        return QCoreApplication::translate("FTPProvider", "RETR acknowledgement");
    case Step::receivingData:
        return QCoreApplication::translate("FTPProvider", "receiving file data");
    case Step::sendingSTOR:
        return QCoreApplication::translate("FTPProvider", "sending STOR");
    case Step::storAcknowledgement:
        return QCoreApplication::translate("FTPProvider", "STOR acknowledgement");
    case Step::sendingData:
        return QCoreApplication::translate("FTPProvider", "sending file data");
    case Step::finalizingUpload:
        return QCoreApplication::translate("FTPProvider", "finalizing upload");
    case Step::transferConfirmation:
    case Step::listingConfirmation:
        return QCoreApplication::translate("FTPProvider", "transfer confirmation");
    case Step::listing:
        return QCoreApplication::translate("FTPProvider", "listing");
    case Step::listingData:
        return QCoreApplication::translate("FTPProvider", "listing data");
    case Step::keepAlive:
    case Step::keepAliveEvery:
        return QCoreApplication::translate("FTPProvider", "keep-alive");
    }
    return {};
}

void FTPDeadlines::setDeadlineScaleForTesting(double scale)
{
    g_scale = scale;
}

void FTPDeadlines::setDeadlineForTesting(Step step, std::chrono::milliseconds deadline)
{
    // The step is used as an index unchecked, so it must be one of the enumerators.
    g_overrides[int(step)] = deadline.count();
}

} // namespace wf
