#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace wf {

/// An optional value kept behind one pointer, for fields of records held by the hundred
/// thousand that are almost always empty: an empty one costs 8 bytes instead of the value's
/// own room. Reads like std::optional<T>. Copies share the value; a write through a non-const
/// reference copies it first when another copy shares it, so copies never see each other's
/// changes. Compares by value. Any thread, as the records holding it.
template<typename T>
class Boxed
{
public:
    using value_type = T;

    Boxed() = default;
    Boxed(std::nullopt_t) {}
    Boxed(T value) : m_node(new Node{1, std::move(value)}) {}
    Boxed(std::optional<T> value)
    {
        if (value)
            m_node = new Node{1, std::move(*value)};
    }
    Boxed(const Boxed &other) : m_node(other.m_node)
    {
        if (m_node)
            m_node->ref.fetch_add(1, std::memory_order_relaxed);
    }
    Boxed(Boxed &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    Boxed &operator=(Boxed other) noexcept
    {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~Boxed() { release(); }

    bool has_value() const { return m_node != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { Boxed().swap(*this); }
    void swap(Boxed &other) noexcept { std::swap(m_node, other.m_node); }

    const T &operator*() const { return m_node->value; }
    const T *operator->() const { return &m_node->value; }
    T &operator*() { return detached()->value; }
    T *operator->() { return &detached()->value; }
    const T &value() const
    {
        if (!m_node)
            throw std::bad_optional_access();
        return m_node->value;
    }
    template<typename U>
    T value_or(U &&fallback) const
    {
        return m_node ? m_node->value : T(std::forward<U>(fallback));
    }
    template<typename... Args>
    T &emplace(Args &&...args)
    {
        *this = Boxed(T(std::forward<Args>(args)...));
        return m_node->value;
    }

    /// The value as a plain optional, for code that stores or passes one.
    std::optional<T> optional() const { return m_node ? std::optional<T>(m_node->value) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }

    friend bool operator==(const Boxed &a, const Boxed &b)
    {
        if (a.m_node == b.m_node)
            return true;
        return a.m_node && b.m_node && a.m_node->value == b.m_node->value;
    }
    friend bool operator==(const Boxed &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!b || a.m_node->value == *b);
    }
    friend bool operator==(const Boxed &a, std::nullopt_t) { return !a.has_value(); }
    template<typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    friend bool operator==(const Boxed &a, const U &b)
    {
        return a.m_node && a.m_node->value == b;
    }

private:
    struct Node {
        std::atomic<int> ref;
        T value;
    };

    void release()
    {
        if (m_node && m_node->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_node;
        m_node = nullptr;
    }

    Node *detached()
    {
        if (m_node->ref.load(std::memory_order_acquire) > 1) {
            Node *copy = new Node{1, m_node->value};
            release();
            m_node = copy;
        }
        return m_node;
    }

    Node *m_node = nullptr;
};

} // namespace wf
