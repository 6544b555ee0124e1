/*
 * Storage side of the buffer: realloc at least doubles the block, and the deleter pairs it with
 * free.
 */
#include "text_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

void TTextBuffer::TFree::operator()(char* bytes) const noexcept
{
    std::free(bytes);
}

void TTextBuffer::Grow(std::size_t count)
{
    const std::size_t capacity = std::max({m_capacity * 2, m_size + count, std::size_t{4096}});
    auto* grown = static_cast<char*>(std::realloc(m_data.get(), capacity));
    // On failure m_data still owns the old block, contents intact; on success realloc has consumed
    // it, so it is released, not freed.
    if (grown == nullptr)
        throw std::bad_alloc();
    (void)m_data.release();
    m_data.reset(grown);
    m_capacity = capacity;
}
