#include "protein.h"

#include <gtest/gtest.h>

#include <string>

TEST(Preparation, HeaderAndSequenceLines)
{
    struct Case {
        std::string text, name, seq;
    };
    const std::string unknown(SomeUnknownProtein);
    const Case cases[] = {
        {">P1 test\nMKV LA\n\nGG", "P1 test", "MKVLAGG"},
        {">  spaced name  \nAC\n", "  spaced name  ", "AC"}, // the header keeps its blanks
        {">", "", ""},                                       // header only
        {">name only", "name only", ""},
        {"   \n \n\n", unknown, ""},                    // blanks and line breaks only
        {"MKV\nLA", unknown, "MKVLA"},                  // joined lines
        {"A\tC", unknown, "A\tC"},                      // a tab stays
        {" >P1\nAC", unknown, ">P1AC"},                 // no header after a blank
        {"\n>P1\nAC", unknown, ">P1AC"},                // nor after a line break
        {">r1\nAC\n>r2\nDE", "r1", "AC>r2DE"},          // a second record joins in
        {"AC\rDE", unknown, "AC\rDE"},                  // a CR inside a line stays
        {"ac 12*-\xC3\xA9", unknown, "ac12*-\xC3\xA9"}, // case, digits, non-ASCII stay
        {">h\r\nAC", "h\r", "AC"},
    };
    for (const Case& c : cases) {
        const TPreparedProtein prepared = PrepareProtein(c.text);
        EXPECT_EQ(prepared.ProteinName, c.name) << c.text;
        EXPECT_EQ(prepared.ProteinSeq, c.seq) << c.text;
        // In two pieces cut at every point, with an empty piece between: the same.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            TProteinPreparer preparer;
            preparer.Feed(std::string_view(c.text).substr(0, cut));
            preparer.Feed({});
            preparer.Feed(std::string_view(c.text).substr(cut));
            const TPreparedProtein pieces = preparer.Finish();
            EXPECT_EQ(pieces.ProteinName, c.name) << c.text << " cut at " << cut;
            EXPECT_EQ(pieces.ProteinSeq, c.seq) << c.text << " cut at " << cut;
        }
    }
    EXPECT_EQ(TProteinPreparer().Finish().ProteinName, unknown); // nothing fed: the empty text
}
