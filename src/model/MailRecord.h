#pragma once

#include "model/MailAttachmentInfo.h"

#include <memory>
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
    MailRecord(MailAttachmentInfo info) : m_info(std::make_shared<MailAttachmentInfo>(std::move(info))) {}
    MailRecord(std::optional<MailAttachmentInfo> info)
    {
        if (info)
            m_info = std::make_shared<MailAttachmentInfo>(std::move(*info));
    }

    bool has_value() const { return bool(m_info); }
    explicit operator bool() const { return has_value(); }
    void reset() { m_info.reset(); }

    const MailAttachmentInfo &operator*() const { return *m_info; }
    const MailAttachmentInfo *operator->() const { return m_info.get(); }
    MailAttachmentInfo &operator*() { return *detached(); }
    MailAttachmentInfo *operator->() { return detached(); }

    /// The record as a value, for the stored form.
    std::optional<MailAttachmentInfo> value() const { return m_info ? std::optional(*m_info) : std::nullopt; }

    friend bool operator==(const MailRecord &a, const MailRecord &b)
    {
        if (a.m_info == b.m_info)
            return true;
        return a.m_info && b.m_info && *a.m_info == *b.m_info;
    }

private:
    MailAttachmentInfo *detached()
    {
        if (m_info && m_info.use_count() > 1)
            m_info = std::make_shared<MailAttachmentInfo>(*m_info);
        return m_info.get();
    }

    std::shared_ptr<MailAttachmentInfo> m_info;
};

} // namespace wf
