#pragma once

#include "model/Boxed.h"
#include "model/MailAttachmentInfo.h"

#include <optional>

namespace wf {

/// The mail record of an item, held behind a shared pointer: only the items of the Mail
/// Attachments page have one, and every other item carries an empty pointer instead of the
/// record's room. Reads like an optional of MailAttachmentInfo; a write through a non-const
/// item copies the record first when another copy of the item shares it, so copies of an item
/// never see each other's changes. Compares and hashes by value. Any thread, as FileItem.
class MailRecord
{
public:
    MailRecord() = default;
    MailRecord(std::nullopt_t) {}
    MailRecord(MailAttachmentInfo info) : m_info(std::move(info)) {}
    MailRecord(std::optional<MailAttachmentInfo> info) : m_info(std::move(info)) {}

    bool has_value() const { return m_info.has_value(); }
    explicit operator bool() const { return has_value(); }
    void reset() { m_info.reset(); }

    const MailAttachmentInfo &operator*() const { return *m_info; }
    const MailAttachmentInfo *operator->() const { return m_info.operator->(); }
    MailAttachmentInfo &operator*() { return *m_info; }
    MailAttachmentInfo *operator->() { return m_info.operator->(); }

    /// The record as a value, for the stored form.
    std::optional<MailAttachmentInfo> value() const { return m_info.optional(); }

    friend bool operator==(const MailRecord &a, const MailRecord &b) { return a.m_info == b.m_info; }

private:
    Boxed<MailAttachmentInfo> m_info;
};

} // namespace wf
