/*
 * Redraws one terminal line in place, at most once in 200 ms, and erases it at the end if m_shown
 * has moved from m_start, the sign that it was drawn.
 */
#include "progress_line.h"

#include <algorithm>

TProgress::TProgress(std::FILE* terminal, std::string name, uint64_t total)
    : m_terminal(terminal), m_name(std::move(name)), m_total(total), m_start(std::chrono::steady_clock::now()),
      m_shown(m_start)
{
}

TProgress::~TProgress()
{
    if (m_shown != m_start) {
        std::fputs("\r\x1B[K", m_terminal);
        std::fflush(m_terminal);
    }
}

void TProgress::Update(uint64_t done)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - m_shown < milliseconds(200))
        return;
    m_shown = now;
    const double seconds = duration<double>(now - m_start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double mb = 1e6;
    // Capping done at the total keeps the unsigned difference from wrapping round. With 30 of 120
    // MB done in 10 s the rate is 3 MB/s, so 30 s are left, shown as 0:30, and 6 of the 24 bar
    // places are filled.
    const auto left =
        rate > 0 ? static_cast<long long>(static_cast<double>(m_total - std::min(done, m_total)) / rate) : 0LL;
    const double fraction = m_total ? std::min(1.0, static_cast<double>(done) / static_cast<double>(m_total)) : 1.0;
    constexpr int width = 24;
    const int filled = static_cast<int>(fraction * width);
    const std::string bar =
        std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(m_terminal, "\r%s [%s] %3.0f%%  %.1f of %.1f MB  %.1f MB/s  %lld:%02lld left\x1B[K", m_name.c_str(),
                 bar.c_str(), 100.0 * fraction, static_cast<double>(done) / mb, static_cast<double>(m_total) / mb,
                 rate / mb, left / 60, left % 60);
    std::fflush(m_terminal);
}
