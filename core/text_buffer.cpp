#include "text_buffer.h"

#include <algorithm>

void TTextBuffer::Grow(std::size_t count)
{
    const std::size_t capacity = std::max({m_capacity * 2, m_size + count, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}
