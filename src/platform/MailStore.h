#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// Where the desktop's mail client keeps the data that the Mail Attachments page reads:
/// the mail root (the folder holding its "V<n>" version folders, each with
/// "MailData/Envelope Index") and the accounts database beside it.
///
/// Linux mail clients keep no such index, so the store of this platform answers "nothing
/// here" for both, and the feature stays out of the interface. Tests install a store that
/// points at fixture folders with setShared(). Which Linux mail client to read, if any, is
/// still open: a second backend is a subclass of this one.
///
/// Any thread: a store is immutable once installed.
class MailStore
{
public:
    virtual ~MailStore() = default;

    /// The process's store: the platform's own, or the one a test installed.
    static const MailStore &shared();
    /// Replaces the process's store (not owned); nullptr goes back to the platform's own.
    /// Call while no listing runs.
    static void setShared(const MailStore *store);

    /// The mail root, absolute, or empty when this computer has no mail store.
    virtual QString mailRoot() const = 0;
    /// The accounts database, or empty when there is none.
    virtual QString accountsDatabase() const = 0;

    /// Whether a mail store exists at all; the feature shows only where one does.
    bool exists() const { return !mailRoot().isEmpty(); }
};

/// The mail store of a platform without one: no root, no accounts.
class NoMailStore final : public MailStore
{
public:
    QString mailRoot() const override { return {}; }
    QString accountsDatabase() const override { return {}; }
};

/// A mail store at fixed places (a fixture in tests, a configured client later).
class FixedMailStore final : public MailStore
{
public:
    FixedMailStore(QString mailRoot, QString accountsDatabase)
        : m_mailRoot(std::move(mailRoot)), m_accountsDatabase(std::move(accountsDatabase)) { }
    QString mailRoot() const override { return m_mailRoot; }
    QString accountsDatabase() const override { return m_accountsDatabase; }

private:
    QString m_mailRoot;
    QString m_accountsDatabase;
};

} // namespace wf::platform
