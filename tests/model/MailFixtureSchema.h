#pragma once

// The parts of the mail client's databases that Wrenfold reads, as fixtures build them.
// Shared by the mail tests and the mail benchmark.

namespace wf::test {

/// The Envelope Index tables and columns the attachment query relies on, with indexes on
/// the received date and on each attachment's message, as the mail client's own database has.
inline constexpr char kEnvelopeIndexSchema[] = R"sql(
CREATE TABLE mailboxes (ROWID INTEGER PRIMARY KEY, url TEXT UNIQUE);
CREATE TABLE addresses (ROWID INTEGER PRIMARY KEY, address TEXT, comment TEXT);
CREATE TABLE subjects (ROWID INTEGER PRIMARY KEY, subject TEXT);
CREATE TABLE message_global_data (ROWID INTEGER PRIMARY KEY, message_id_header TEXT);
CREATE TABLE messages (ROWID INTEGER PRIMARY KEY, date_received INTEGER, sender INTEGER,
    subject INTEGER, subject_prefix TEXT, mailbox INTEGER, global_message_id INTEGER,
    deleted INTEGER DEFAULT 0);
CREATE INDEX date_index ON messages(date_received);
CREATE TABLE attachments (ROWID INTEGER PRIMARY KEY, message INTEGER, attachment_id TEXT, name TEXT);
CREATE INDEX attachment_message_index ON attachments(message);
)sql";

/// The accounts database tables and columns the accounts query relies on.
inline constexpr char kAccountsSchema[] = R"sql(
CREATE TABLE ZACCOUNTTYPE (Z_PK INTEGER PRIMARY KEY, ZACCOUNTTYPEDESCRIPTION TEXT);
CREATE TABLE ZACCOUNT (Z_PK INTEGER PRIMARY KEY, ZIDENTIFIER TEXT, ZACCOUNTDESCRIPTION TEXT,
    ZUSERNAME TEXT, ZPARENTACCOUNT INTEGER, ZACCOUNTTYPE INTEGER);
)sql";

} // namespace wf::test
