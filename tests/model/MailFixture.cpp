/*
 * Builds a small mail store on disk: the constructor lays out folders and creates two SQLite
 * databases, add() and addAccount() put rows into them, and mailbox() with attachment() put files
 * below the mail root. Database writes become SQL text, quoted by sqlText() and executed by
 * runSql() in a sqlite3 process, so a nonzero exit shows both as a test failure and as a false
 * result. Rows and files are independent: adding a row creates no file, and writing a file adds no
 * row. A test that needs both must use the same message id, part and name for each.
 */
#include "MailFixture.h"

#include "MailFixtureSchema.h"

#include "model/mail/MailDataReader.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

namespace wf::test {

// Fields not passed here keep the MailRow defaults, so rows made this way share part "2", the
// sender, the mailbox and the Message-ID until the caller changes the returned row.
MailRow mailRow(qint64 id, qint64 message, const std::optional<QString> &name, qint64 received)
{
    MailRow row;
    row.id = id;
    row.message = message;
    row.name = name;
    row.received = received;
    return row;
}

QString sqlText(const std::optional<QString> &value)
{
    if (!value)
        return QStringLiteral("NULL");
    // Doubling the single quote is the only escape an SQL string literal needs: Ann's becomes
    // 'Ann''s'. An empty string becomes '', which stays distinct from NULL.
    QString escaped = *value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

bool runSql(const QString &database, const QString &sql)
{
    // Fixtures need no durability: without syncing, a fixture is made in milliseconds.
    const QString fast = QStringLiteral("PRAGMA synchronous = OFF;\nPRAGMA journal_mode = MEMORY;\n");
    const ProcessResult result =
        run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database}, 60000, (fast + sql).toUtf8());
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return result.exitCode == 0;
}

// Members are initialised in the order the class declares them, and each path builds on an earlier
// one, so tree has to stay the first member and store has to follow root and accountsDb.
MailFixture::MailFixture()
    : root(tree.dir(QStringLiteral("Mail")))
    , mailFolder(tree.dir(QStringLiteral("Mail/V10")))
    , envelopeIndex(mailFolder + QStringLiteral("/MailData/Envelope Index"))
    , accountsDb(tree("Accounts/Accounts4.sqlite"))
    , store(root, accountsDb)
{
    // Both folders must exist before runSql(): SQLite creates a missing database file but not a
    // missing directory.
    tree.dir(QStringLiteral("Mail/V10/MailData"));
    tree.dir(QStringLiteral("Accounts"));
    runSql(envelopeIndex, QString::fromLatin1(kEnvelopeIndexSchema));
    runSql(accountsDb, QString::fromLatin1(kAccountsSchema));
}

QString MailFixture::insertSql(const MailRow &row)
{
    // The message's ROWID doubles as the key of its address, subject and global data rows: message
    // 7 has sender 7 and subject 7. Several attachments of one message therefore rewrite these
    // rows, and the last one added decides their values.
    const QString m = QString::number(row.message);
    QString sql;
    // Goes first because the message looks up its mailbox's ROWID by URL. IGNORE keeps an existing
    // mailbox row and its ROWID, so messages added earlier still point at it.
    sql += QStringLiteral("INSERT OR IGNORE INTO mailboxes(url) VALUES(%1);\n").arg(sqlText(row.mailboxURL));
    sql += QStringLiteral("INSERT OR REPLACE INTO addresses VALUES(%1, %2, %3);\n")
               .arg(m, sqlText(row.address), sqlText(row.displayName));
    sql += QStringLiteral("INSERT OR REPLACE INTO subjects VALUES(%1, %2);\n").arg(m, sqlText(row.subject));
    sql += QStringLiteral("INSERT OR REPLACE INTO message_global_data VALUES(%1, %2);\n")
               .arg(m, sqlText(row.messageID));
    // A message without a sender, subject or Message-ID points at no row at all.
    sql += QStringLiteral("INSERT OR REPLACE INTO messages VALUES(%1, %2, %3, %4, %5, "
                          "(SELECT ROWID FROM mailboxes WHERE url = %6), %7, %8);\n")
               .arg(m, QString::number(row.received), row.address ? m : QStringLiteral("NULL"),
                    row.subject ? m : QStringLiteral("NULL"), sqlText(row.subjectPrefix),
                    sqlText(row.mailboxURL), row.messageID ? m : QStringLiteral("NULL"),
                    row.deleted ? QStringLiteral("1") : QStringLiteral("0"));
    // A plain INSERT, unlike the statements above: a second attachment with the same id is an
    // error and not a replacement.
    sql += QStringLiteral("INSERT INTO attachments VALUES(%1, %2, %3, %4);\n")
               .arg(QString::number(row.id), m, sqlText(row.part), sqlText(row.name));
    return sql;
}

bool MailFixture::add(const QList<MailRow> &rows) const
{
    QString sql = QStringLiteral("BEGIN;\n");
    for (const MailRow &row : rows)
        sql += insertSql(row);
    sql += QStringLiteral("COMMIT;\n");
    return runSql(envelopeIndex, sql);
}

bool MailFixture::addAccount(qint64 pk, const std::optional<QString> &identifier,
                             const std::optional<QString> &description,
                             const std::optional<QString> &userName, std::optional<qint64> parent,
                             std::optional<qint64> type) const
{
    const auto number = [](std::optional<qint64> v) {
        return v ? QString::number(*v) : QStringLiteral("NULL");
    };
    // Passing all values as strings to one arg() call substitutes them in a single pass, so a "%1"
    // inside a description is left as text.
    return runSql(accountsDb, QStringLiteral("INSERT INTO ZACCOUNT VALUES(%1, %2, %3, %4, %5, %6);")
                                  .arg(QString::number(pk), sqlText(identifier), sqlText(description),
                                       sqlText(userName), number(parent), number(type)));
}

QString MailFixture::mailbox(const QString &account, const QString &path) const
{
    QString folder = mailFolder + QLatin1Char('/') + account;
    // Each path component becomes a nested .mbox folder: "Archive/2024" gives
    // Archive.mbox/2024.mbox. Skipping empty parts makes a leading slash harmless.
    for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        folder += QLatin1Char('/') + piece + QStringLiteral(".mbox");
    const QString data = folder + QStringLiteral("/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0/Data");
    QDir().mkpath(data);
    return data;
}

QString MailFixture::attachment(const QString &data, qint64 message, const QString &part,
                                const QString &name, const QByteArray &contents) const
{
    // The folder comes from the service's own partFolder(), so the file lands where that code
    // computes it and the layout is not repeated here.
    const QString folder = MailAttachmentsService::partFolder(data, message, part);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(contents);
    return path;
}

QByteArray pngBytes(qint64 size)
{
    // The signature is 8 bytes, so a size of 20 adds 12 filler bytes and a size below 8 still
    // gives 8. Only the signature is real; the result does not decode as an image.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(qMax<qint64>(0, size - bytes.size()), 'x'));
    return bytes;
}

} // namespace wf::test
