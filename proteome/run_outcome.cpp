/*
 * Makes one line of text from a message's parts and keeps the message itself up to a limit. Say
 * formats and writes first and moves the message into the outcome last, because the move empties
 * it.
 */
#include "run_outcome.h"

#include <utility>

std::string TRunMessage::Format() const
{
    std::string text;
    if (!Input.empty()) {
        text = Input;
        if (Line > 0) {
            text += ":" + std::to_string(Line);
            if (Column > 0)
                text += ":" + std::to_string(Column);
        }
        text += ": ";
    }
    if (!Id.empty())
        text += Id + ": ";
    return text + Text;
}

void TRunMessages::Say(TRunMessage message)
{
    if (m_stream) {
        std::string line = m_program + ": ";
        for (const char c : message.Format())
            if (c == '\0')
                line += "\\0";
            else
                line += c;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), m_stream);
    }
    if (m_outcome.Messages.size() < TRunOutcome::MaxKept)
        m_outcome.Messages.push_back(std::move(message));
    else
        ++m_outcome.Dropped;
}
