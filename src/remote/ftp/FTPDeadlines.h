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
        passiveMode,      ///< "passive mode": EPSV or PASV before a transfer
        resuming,         ///< "resuming": REST before a transfer
        openingData,      ///< "opening data connection"
        dataRefusal,      ///< "refusal of the data connection": the reply read after a failed open
        retrAcknowledgement, ///< "RETR acknowledgement": the 150 or 125 to RETR
        receivingData,    ///< "receiving file data": how long a download may go without a byte
        sendingSTOR,      ///< "sending STOR"
        storAcknowledgement, ///< "STOR acknowledgement": the 150 or 125 to STOR
        sendingData,      ///< "sending file data": each chunk of an upload
        finalizingUpload, ///< "finalizing upload": the end of an empty upload
        transferConfirmation, ///< "transfer confirmation": the reply after the data
        listingPassiveMode, ///< "passive mode" before a listing
        listing,          ///< "listing": the 150 or 125 to a listing command
        listingData,      ///< "listing data": how long a listing may go without a byte
        listingConfirmation, ///< "transfer confirmation" after a listing's data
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
