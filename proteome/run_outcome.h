#pragma once

// What a run ends with, as data: its exit status and its messages, each with the input, line,
// column and record it is about, so that a front end shows them its own way (the command line as
// one line each, Python as exceptions with those fields) instead of reading another's text.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TRunMessage {
    std::string Input;  // the file (or "standard input") it is about; empty: none
    int64_t Line = 0;   // 1-based; 0: none
    int64_t Column = 0; // 1-based; 0: none
    std::string Id;     // the record's id, or its description when it has no id; empty: none
    std::string Text;

    // "input:line:column: id: text", the parts that are there.
    std::string Format() const;
};

struct TRunOutcome {
    int Status = 0;
    std::vector<TRunMessage> Messages; // at most MaxKept; Dropped counts those beyond
    int64_t Dropped = 0;
    static constexpr std::size_t MaxKept = 10000;
};

// The messages of a run as they come: kept in the outcome and, with a stream, written there at
// once as "program: message" lines (a NUL of the input shown as \0), in the order they came.
class TRunMessages {
public:
    TRunMessages(TRunOutcome& outcome, std::FILE* stream, std::string_view program)
        : m_outcome(outcome), m_stream(stream), m_program(program)
    {
    }

    void Say(TRunMessage message);
    // A message about nothing in particular.
    void Say(std::string text) { Say(TRunMessage{{}, 0, 0, {}, std::move(text)}); }
    // A message about a file.
    void SayAbout(std::string input, std::string text)
    {
        Say(TRunMessage{std::move(input), 0, 0, {}, std::move(text)});
    }

    // The terminal for progress lines, when the messages go to one.
    std::FILE* Stream() const noexcept { return m_stream; }

private:
    TRunOutcome& m_outcome;
    std::FILE* m_stream;
    std::string m_program;
};
