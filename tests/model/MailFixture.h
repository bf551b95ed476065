#pragma once

// A mail store on disk for the mail tests: a mail root with version folders, an Envelope
// Index and an accounts database made with the sqlite3 tool, mailbox folders and
// attachment files.

#include "support/TestSupport.h"

#include "platform/MailStore.h"

#include <optional>

namespace wf::test {

/// One attachment of one message, as a row of the fixture's Envelope Index.
struct MailRow {
    qint64 id = 0;                    // attachment ROWID
    qint64 message = 0;               // message ROWID
    std::optional<QString> part = QStringLiteral("2");
    std::optional<QString> name;
    qint64 received = 1700000000;     // seconds since 1970
    std::optional<QString> address = QStringLiteral("ann@example.com");
    std::optional<QString> displayName = QStringLiteral("Ann Example");
    std::optional<QString> subjectPrefix;
    std::optional<QString> subject = QStringLiteral("Papers");
    QString mailboxURL = QStringLiteral("imap://ACCOUNT-1/INBOX");
    std::optional<QString> messageID = QStringLiteral("<m1@example.com>");
    bool deleted = false;
};

/// A row with the usual sender, subject and mailbox.
MailRow mailRow(qint64 id, qint64 message, const std::optional<QString> &name, qint64 received);

/// SQL text quoting: NULL for an absent value.
QString sqlText(const std::optional<QString> &value);

/// Runs SQL on a database with the sqlite3 tool; false (and a test failure) when it fails.
bool runSql(const QString &database, const QString &sql);

class MailFixture
{
public:
    MailFixture();

    TempTree tree;
    QString root;           // the mail root
    QString mailFolder;     // root/V10
    QString envelopeIndex;  // V10/MailData/Envelope Index
    QString accountsDb;     // the accounts database

    /// The SQL that adds one row (its message, sender, subject, mailbox and Message-ID).
    static QString insertSql(const MailRow &row);
    /// Adds rows to the Envelope Index.
    bool add(const QList<MailRow> &rows) const;
    /// Adds an account row: identifier, description, user name, parent Z_PK, type Z_PK.
    bool addAccount(qint64 pk, const std::optional<QString> &identifier,
                    const std::optional<QString> &description,
                    const std::optional<QString> &userName, std::optional<qint64> parent = {},
                    std::optional<qint64> type = {}) const;

    /// Makes the "Data" folder of a mailbox ("/INBOX" → ACCOUNT/INBOX.mbox/<36 chars>/Data).
    QString mailbox(const QString &account, const QString &path) const;
    /// Writes an attachment file into a mailbox's part folder; returns its path.
    QString attachment(const QString &data, qint64 message, const QString &part,
                       const QString &name, const QByteArray &contents) const;

    /// A store pointing at this fixture, installed for the fixture's lifetime.
    platform::FixedMailStore store;
    struct Installed {
        explicit Installed(const platform::MailStore *s) { platform::MailStore::setShared(s); }
        ~Installed() { platform::MailStore::setShared(nullptr); }
    };
};

/// Bytes of at least `size` that begin with a PNG signature.
QByteArray pngBytes(qint64 size);

} // namespace wf::test
