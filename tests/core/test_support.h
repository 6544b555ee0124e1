/*
 * Gives the core tests their shared inputs: the raw text of the data file, an amino acid table in
 * which just the non-standard letters are filled, and a scratch file that lives as long as its
 * object. The functions are inline so that several test sources can include them and still link.
 */
#pragma once

#include "amino_acids.h"
#include "shipped_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

// The bytes of the repository's own data file.
inline std::string ShippedText()
{
    // Binary mode keeps the line ends as stored, so an offset into the text is an offset into the
    // file.
    std::ifstream in(std::string(ORMIDEX_SOURCE_DIR) + "/aa.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The six preset entries, stated here rather than taken from the code under test.
inline TAminoAcids PresetTable()
{
    struct Preset {
        char letter, code1;
        const char *code3, *name;
    };
    TAminoAcids table;
    for (const Preset& p : {Preset{'B', 'B', "Asx", "(D or N)"}, Preset{'J', '-', "---", "(Error)"},
                            Preset{'O', '-', "---", "(Error)"}, Preset{'U', '-', "---", "(Error)"},
                            Preset{'X', 'X', "Xxx", "(Unknown)"}, Preset{'Z', 'Z', "Glx", "(E or Q)"}}) {
        table[p.letter].Code1 = p.code1;
        table[p.letter].Code3 = p.code3;
        table[p.letter].Name = p.name;
    }
    return table;
}

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(std::string_view content, std::string_view name = "aa.txt")
    {
        // The process id separates test programs that run side by side; the counter separates the
        // objects within one.
        static int serial = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("ormidex-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / name;
        // The unnamed stream closes at the end of this statement, so the content is on disk before
        // the constructor returns.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove_all(m_dir); }
    // A copy would delete the folder while the other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string Path() const { return m_path.string(); }
    const std::filesystem::path& Dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};
