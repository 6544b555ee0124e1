#include "build_info.h"
#include "data_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

#ifndef ORMIDEX_TEST_PROGRAM_NAME // the sanitized build of these tests has a name of its own
#define ORMIDEX_TEST_PROGRAM_NAME "app_tests"
#endif

namespace {

// A program folder <root>/bin and its installed data folder, and a separate working folder.
class DataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_bin = fs::path(m_root.path().toStdString()) / "prefix" / "bin";
        m_work = fs::path(m_root.path().toStdString()) / "work";
        fs::create_directories(m_bin);
        fs::create_directories(m_work);
    }

    fs::path Installed() const { return (m_bin / fs::path(OrmidexDataFromBinDir) / "aa.txt").lexically_normal(); }

    static void Touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "A Ala Alanine\n";
    }

    QTemporaryDir m_root;
    fs::path m_bin;
    fs::path m_work;
};

TEST_F(DataFile, TheWorkingFolderComesFirst)
{
    Touch(m_work / "aa.txt");
    Touch(Installed());
    EXPECT_EQ(FindDataFile(m_bin, m_work), (m_work / "aa.txt").string());
}

TEST_F(DataFile, ThenTheInstalledTable)
{
    Touch(Installed());
    EXPECT_EQ(FindDataFile(m_bin, m_work), Installed().string());
    EXPECT_EQ(InstalledDataDirectory(m_bin), Installed().parent_path());
}

TEST_F(DataFile, WithoutEitherThePlainNameIsReportedMissing)
{
    EXPECT_EQ(FindDataFile(m_bin, m_work), "aa.txt");
    EXPECT_EQ(FindDataFile(fs::path(), m_work), "aa.txt") << "no executable folder known";
}

// Something named aa.txt in the working folder is the user's table: a broken one is reported,
// not silently replaced by the installed one.
TEST_F(DataFile, ABrokenLocalTableIsNotPassedOver)
{
    Touch(Installed());
    fs::create_symlink(m_work / "gone.txt", m_work / "aa.txt");
    EXPECT_EQ(FindDataFile(m_bin, m_work), (m_work / "aa.txt").string());
}

TEST(ExecutableDirectory, IsTheFolderOfTheRunningProgram)
{
    const fs::path dir = ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::exists(dir / ORMIDEX_TEST_PROGRAM_NAME)) << dir;
}

} // namespace
