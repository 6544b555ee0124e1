// "cmake --install" into a scratch prefix: the files land in the GNU folders, the desktop files
// pass their validators, the installed program starts from an empty folder with its table, and
// "cpack -G DEB" makes a package of it all that lintian has nothing to say against.

#include "process_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// Checks what the build installs and packages by using it from outside: a single install goes into
// a temporary prefix, and each test then reads files there or runs the installed programs and the
// desktop's, man's and Debian's own tools on them. The fixture holds the temporary folder and
// whether the install succeeded, and stops each test early when it did not. Tests reach installed
// files through paths relative to the prefix and judge a tool by its exit status, its output or
// both. The package test works in sibling folders of the prefix, so the installed tree stays as it
// was for the others.
const QString AppId = QStringLiteral("org.ormidex.Ormidex");
// This and the next two folders are relative to the prefix: File() puts the prefix and a slash in
// front of them.
const QString BinDir = QStringLiteral(ORMIDEX_INSTALL_BINDIR);
const QString DataDir = QStringLiteral(ORMIDEX_INSTALL_DATADIR);
const QString ManDir = QStringLiteral(ORMIDEX_INSTALL_MANDIR);
// Built from DataDir, and used by Compressed below. Constants of one source file are initialised
// from top to bottom, so this order has to stay.
const QString DocDir = DataDir + QStringLiteral("/doc/ormidex");

// Every compressed file that is installed: Debian's man pages and changelog.
const QStringList Compressed = {ManDir + QStringLiteral("/man1/ormidex.1.gz"),
                                ManDir + QStringLiteral("/man1/ormidex-stats.1.gz"),
                                DocDir + QStringLiteral("/changelog.gz")};

// The installed tree is shared by all tests of the suite, so a test must only read it. One that
// needs to write takes a QTemporaryDir of its own or another folder inside s_scratch.
class Installed : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. A failure here, of the folder or of the install,
    // leaves s_installed false, which SetUp() then turns into a failure of each test.
    static void SetUpTestSuite()
    {
        // Has to come before the first call of Prefix(), which dereferences s_scratch.
        s_scratch = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_scratch->isValid());
        const TRun run = RunProgram(
            QStringLiteral(ORMIDEX_CMAKE),
            {QStringLiteral("--install"), QStringLiteral(ORMIDEX_BUILD_DIR), QStringLiteral("--prefix"), Prefix()},
            s_scratch->path());
        // RunProgram leaves -1 when cmake did not start, crashed or was killed, so those cases
        // count as not installed too.
        s_installed = run.Status == 0;
        if (!s_installed)
            std::cerr << run.Out.toStdString() << run.Err.toStdString();
    }
    // Destroying the QTemporaryDir deletes the prefix together with the packages and the folders
    // they were unpacked into.
    static void TearDownTestSuite() { s_scratch.reset(); }

    // A fatal failure in SetUp() keeps the test's body from running, so a failed install is
    // reported as such and not as a row of missing files.
    void SetUp() override { ASSERT_TRUE(s_installed) << "cmake --install failed"; }

    // Usable only between SetUpTestSuite() and TearDownTestSuite(); outside them s_scratch is
    // null.
    static QString Prefix() { return s_scratch->filePath(QStringLiteral("prefix")); }
    static QString File(const QString& relative) { return Prefix() + QLatin1Char('/') + relative; }

    // A tool that the tests' set-up installs; missing, it fails the test with its package's name.
    static QString Tool(const char* name, const char* package)
    {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. The
        // test therefore goes on with an empty path, and RunProgram then reports a program that
        // did not start, with status -1.
        EXPECT_FALSE(path.isEmpty()) << name << " is missing: install " << package << " (scripts/setup.sh test)";
        return path;
    }

    static inline std::unique_ptr<QTemporaryDir> s_scratch;
    static inline bool s_installed = false;
};

// Looks for each file by its full path and reports every one that is absent, not just the first.
TEST_F(Installed, FilesInTheirFolders)
{
    for (const QString& relative :
         QStringList{BinDir + QStringLiteral("/ormidex"), BinDir + QStringLiteral("/ormidex-stats"),
                     DataDir + QStringLiteral("/ormidex/aa.txt"),
                     DataDir + QStringLiteral("/applications/") + AppId + QStringLiteral(".desktop"),
                     DataDir + QStringLiteral("/icons/hicolor/scalable/apps/") + AppId + QStringLiteral(".svg"),
                     DataDir + QStringLiteral("/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
                     DataDir + QStringLiteral("/bash-completion/completions/ormidex-stats"),
                     DataDir + QStringLiteral("/zsh/vendor-completions/_ormidex-stats"),
                     DataDir + QStringLiteral("/mime/packages/") + AppId + QStringLiteral(".xml"),
                     DocDir + QStringLiteral("/copyright")} +
             Compressed)
        EXPECT_TRUE(QFileInfo(File(relative)).isFile()) << relative.toStdString();
    // Being a regular file says nothing of the permissions, so the execute bit of both programs is
    // checked apart.
    EXPECT_TRUE(QFileInfo(File(BinDir + QStringLiteral("/ormidex"))).isExecutable());
    EXPECT_TRUE(QFileInfo(File(BinDir + QStringLiteral("/ormidex-stats"))).isExecutable());
}

// The same text must give the same bytes: gzip -n, no file name or time in the header (RFC 1952),
// as Debian asks of man pages and changelogs.
TEST_F(Installed, CompressedWithoutNameOrTime)
{
    for (const QString& relative : Compressed) {
        QFile file(File(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        // Ten bytes are the fixed part of a gzip header; a shorter file stops the test here,
        // before the header is indexed.
        const QByteArray header = file.read(10);
        ASSERT_EQ(header.size(), 10) << relative.toStdString();
        EXPECT_EQ(header.left(3), QByteArray("\x1f\x8b\x08")) << relative.toStdString() << ": gzip, deflate";
        // Byte 3 holds the flags, and the bit 0x08 says that a file name follows: flags of 0x08
        // give 8 and fail, flags of 0 pass.
        EXPECT_EQ(header.at(3) & 0x08, 0) << relative.toStdString() << ": a file name";
        // Bytes 4 to 7 hold the time. The count-and-fill constructor is needed for the expected
        // value, because a QByteArray made from a C string would end at the first zero byte.
        EXPECT_EQ(header.mid(4, 4), QByteArray(4, '\0')) << relative.toStdString() << ": a time stamp";
    }
}

// An aa.txt in the working folder would win over the installed one, so the program is started
// where there is none and has to find its table from its own location.
TEST_F(Installed, StartsFromAnEmptyFolderWithItsTable)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const TRun run =
        RunProgram(File(BinDir + QStringLiteral("/ormidex")),
                   {QStringLiteral("--self-check"), QStringLiteral(ORMIDEX_APP_TEST_DATA "/ubiquitin.fasta")},
                   empty.path(), OffscreenEnvironment());
    EXPECT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    // The paths are compared as text, so the expected one is reduced to its plain form, without
    // doubled slashes or ".." steps.
    const QString table = QDir::cleanPath(File(DataDir + QStringLiteral("/ormidex/aa.txt")));
    // The whole output is compared: one more line, or a table found elsewhere, fails the test.
    EXPECT_EQ(run.Out, QStringLiteral("data file: ") + table + QLatin1Char('\n') + QLatin1String(UbiquitinCounted));
}

// Runs with the inherited environment, unlike the self-check, so --help gets no offscreen platform
// from the test. Only the table's path is looked for; the rest of the help text may change freely.
TEST_F(Installed, HelpNamesTheInstalledTable)
{
    const TRun run = RunProgram(File(BinDir + QStringLiteral("/ormidex")), {QStringLiteral("--help")}, Prefix());
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.contains(QDir::cleanPath(File(DataDir + QStringLiteral("/ormidex/aa.txt")))))
        << run.Out.toStdString();
}

TEST_F(Installed, DesktopEntryIsValid)
{
    const QString validate = Tool("desktop-file-validate", "desktop-file-utils");
    const TRun run = RunProgram(
        validate, {File(DataDir + QStringLiteral("/applications/") + AppId + QStringLiteral(".desktop"))}, Prefix());
    EXPECT_EQ(run.Status, 0);
    // The validator can print warnings and hints and still exit with 0, so the status alone is not
    // enough: both streams must be empty.
    EXPECT_EQ(run.Out + run.Err, QString()) << "no hints either";
}

// The file types of the desktop entry are those the installed definition makes, and FASTA files
// of proteins, plain and gzip-compressed, are known by their names.
TEST_F(Installed, FastaFilesAreKnownToTheDesktop)
{
    const QString update = Tool("update-mime-database", "shared-mime-info");
    // update-mime-database writes its results into the folder it is given. A copy of the
    // definition in a separate folder keeps those files out of the shared prefix.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // QFile::copy does not create folders, so the target folder has to be there first.
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("mime/packages"))));
    ASSERT_TRUE(QFile::copy(File(DataDir + QStringLiteral("/mime/packages/") + AppId + QStringLiteral(".xml")),
                            data.filePath(QStringLiteral("mime/packages/") + AppId + QStringLiteral(".xml"))));
    const TRun run = RunProgram(update, {data.filePath(QStringLiteral("mime"))}, data.path());
    ASSERT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    QFile globs(data.filePath(QStringLiteral("mime/globs")));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    const QString known = QString::fromUtf8(globs.readAll());
    for (const char* suffix : {"fasta", "fa", "faa", "fas", "mpfa"}) {
        // Each line of globs is a type, a colon and a pattern. The newline at the end makes the
        // pattern match whole: the search for "*.fa" is not satisfied by "*.faa" or "*.fasta".
        EXPECT_TRUE(known.contains(QStringLiteral("chemical/seq-aa-fasta:*.%1\n").arg(QLatin1String(suffix))))
            << suffix;
        EXPECT_TRUE(
            known.contains(QStringLiteral("application/x-ormidex-fasta-gzip:*.%1.gz\n").arg(QLatin1String(suffix))))
            << suffix;
    }
    QFile entry(File(DataDir + QStringLiteral("/applications/") + AppId + QStringLiteral(".desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // With a newline on both sides the entire line is compared, so a further type, a missing one
    // or another order fails. A type added to the definition needs a change here as well.
    EXPECT_TRUE(QString::fromUtf8(entry.readAll())
                    .contains(QStringLiteral("\nMimeType=chemical/seq-aa-fasta;application/x-ormidex-fasta-gzip;\n")));
}

// validate-tree also checks that the metainfo's launchable desktop entry and its icon are installed.
TEST_F(Installed, MetainfoIsValid)
{
    const QString appstream = Tool("appstreamcli", "appstream");
    // --no-net keeps the result independent of the network, and --pedantic adds the "P:" hints
    // that the loop below sorts.
    const TRun file =
        RunProgram(appstream,
                   {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                    File(DataDir + QStringLiteral("/metainfo/") + AppId + QStringLiteral(".metainfo.xml"))},
                   Prefix());
    EXPECT_EQ(file.Status, 0) << file.Out.toStdString() << file.Err.toStdString();
    // No error, warning or note; of the pedantic hints only the one about the id's capitals,
    // which the installed desktop entry and icon are named after.
    for (const QString& line : (file.Out + file.Err).split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QLatin1String("E:")) || line.startsWith(QLatin1String("W:")) ||
                     line.startsWith(QLatin1String("I:")) ||
                     (line.startsWith(QLatin1String("P:")) && !line.contains(QLatin1String("cid-contains-uppercase"))))
            << line.toStdString();
    // Takes the prefix as the root of the tree. Only the exit status counts here; the printed
    // lines are not sorted as above.
    const TRun tree =
        RunProgram(appstream, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), Prefix()}, Prefix());
    EXPECT_EQ(tree.Status, 0) << tree.Out.toStdString() << tree.Err.toStdString();
}

TEST_F(Installed, ManPageReads)
{
    const QString man = Tool("man", "man-db");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width keeps the caller's terminal out of the result: the 46 characters searched for
    // below fit on one line of 80 columns, while a narrow one could break them.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // -l makes man read this very file instead of searching the manual path, where another
    // installed page could be found.
    const TRun run = RunProgram(
        man, {QStringLiteral("--warnings"), QStringLiteral("-l"), File(ManDir + QStringLiteral("/man1/ormidex.1.gz"))},
        Prefix(), environment);
    EXPECT_EQ(run.Status, 0);
    // Formatting warnings go to the error stream and need not change the exit status, so that
    // stream has to be empty.
    EXPECT_EQ(run.Err, QString()) << "groff's warnings";
    EXPECT_TRUE(run.Out.contains(QLatin1String("ormidex - amino-acid statistics of one protein")))
        << run.Out.toStdString();
}

// One version number, the project's, said by both programs, both manuals, the AppStream
// metainfo's newest release and the changelog's newest entry.
TEST_F(Installed, VersionIsTheSameEverywhere)
{
    const QString version = QStringLiteral(ORMIDEX_PROJECT_VERSION);
    // Only the output is compared. A program that does not start leaves it empty, which fails here
    // too.
    EXPECT_EQ(RunProgram(File(BinDir + QStringLiteral("/ormidex-stats")), {QStringLiteral("--version")}, Prefix()).Out,
              QStringLiteral("ormidex-stats ") + version + QLatin1Char('\n'));
    EXPECT_EQ(RunProgram(File(BinDir + QStringLiteral("/ormidex")), {QStringLiteral("--version")}, Prefix()).Out,
              QStringLiteral("ormidex ") + version + QLatin1Char('\n'));
    const QString zcat = Tool("zcat", "gzip");
    // Returns the unpacked text, or an empty string when zcat could not run, so the checks below
    // then fail and do not pass by accident.
    const auto unpacked = [&](const QString& relative) { return RunProgram(zcat, {File(relative)}, Prefix()).Out; };
    // section(..., 0, 0) is the first line. The closing quote ends the number, so a version 1.2 is
    // not found in "Ormidex 1.20". The search is case-sensitive, and the two manuals spell the
    // name differently.
    EXPECT_TRUE(unpacked(ManDir + QStringLiteral("/man1/ormidex-stats.1.gz"))
                    .section(QLatin1Char('\n'), 0, 0)
                    .contains(QStringLiteral("\"Ormidex ") + version + QLatin1Char('"')));
    EXPECT_TRUE(unpacked(ManDir + QStringLiteral("/man1/ormidex.1.gz"))
                    .section(QLatin1Char('\n'), 0, 0)
                    .contains(QStringLiteral("\"ormidex ") + version + QLatin1Char('"')));
    // The newest entry is the one at the very top, hence startsWith; an older entry with this
    // version further down does not count.
    EXPECT_TRUE(unpacked(DocDir + QStringLiteral("/changelog.gz"))
                    .startsWith(QStringLiteral("ormidex (") + version + QStringLiteral(") ")));
    QFile metainfo(File(DataDir + QStringLiteral("/metainfo/") + AppId + QStringLiteral(".metainfo.xml")));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(metainfo.readAll());
    // The space after the word keeps the enclosing <releases> element from matching, so this is
    // the first release listed.
    const qsizetype first = xml.indexOf(QStringLiteral("<release "));
    // Cuts out the tag up to, but without, its ">". The date is a literal in the expected text, so
    // a new release has to change it here as well as in the metainfo.
    EXPECT_EQ(xml.mid(first, xml.indexOf(QLatin1Char('>'), first) - first),
              QStringLiteral("<release version=\"") + version + QStringLiteral("\" date=\"2027-01-02\""));
}

// Goes from the built packages to their control fields and file lists, then runs the programs and
// the Python module out of unpacked copies. The lintian pass comes last because it may be skipped.
// The build gets a longer time limit than RunProgram's default, as it can include compiling.
TEST_F(Installed, DebianPackages)
{
    // cpack first brings the build up to date, as "make install" does: quick after a whole build.
    const TRun package = RunProgram(QStringLiteral(ORMIDEX_CPACK),
                                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                     QStringLiteral(ORMIDEX_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                                     s_scratch->filePath(QStringLiteral("package"))},
                                    s_scratch->path(), QProcessEnvironment::systemEnvironment(), 500000);
    // Fatal, because everything below reads the packages.
    ASSERT_EQ(package.Status, 0) << package.Out.toStdString() << package.Err.toStdString();
    const QString folder = s_scratch->filePath(QStringLiteral("package/"));
    // The architecture is part of the fixed name, so packages named for any other than amd64 fail
    // this test.
    const auto debOf = [&](const QString& name) {
        return folder + name + QStringLiteral("_" ORMIDEX_PROJECT_VERSION "_amd64.deb");
    };
    const QStringList debs = QDir(folder).entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name);
    // Comparing the whole list finds an extra package as well as a missing one. It is sorted by
    // name, and "-" comes before "_", which puts ormidex-stats first.
    ASSERT_EQ(debs, (QStringList{QStringLiteral("ormidex-stats_" ORMIDEX_PROJECT_VERSION "_amd64.deb"),
                                 QStringLiteral("ormidex_" ORMIDEX_PROJECT_VERSION "_amd64.deb"),
                                 QStringLiteral("python3-ormidex_" ORMIDEX_PROJECT_VERSION "_amd64.deb")}));

    const QString dpkgDeb = Tool("dpkg-deb", "dpkg");
    // Depends, Paths and NotPaths are plain substrings of what dpkg-deb prints, not patterns or
    // exact entries.
    struct TExpected {
        QString Name;
        QStringList Depends; // some of them: libraries found by dpkg-shlibdeps, and what it cannot find
        QStringList Paths;
        QStringList NotPaths;
    };
    // Since substrings are matched, "./usr/bin/ormidex" would also be found in
    // "./usr/bin/ormidex-stats". The stats package therefore forbids the name with a newline
    // behind it, which only the window program's own entry has, and the ormidex package forbids
    // "ormidex-stats" anywhere. "python3 (>= 3." leaves the minor version open.
    const std::vector<TExpected> expected = {
        {QStringLiteral("ormidex-stats"),
         {QStringLiteral("libc6"), QStringLiteral("libisal2"), QStringLiteral("libzstd1")},
         {QStringLiteral("./usr/bin/ormidex-stats"), QStringLiteral("./usr/share/man/man1/ormidex-stats.1.gz"),
          QStringLiteral("./usr/share/bash-completion/completions/ormidex-stats"),
          QStringLiteral("./usr/share/zsh/vendor-completions/_ormidex-stats"),
          QStringLiteral("./usr/share/doc/ormidex-stats/copyright")},
         {QStringLiteral("qt6"), QStringLiteral("./usr/bin/ormidex\n")}},
        {QStringLiteral("ormidex"),
         {QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6charts6"), QStringLiteral("fonts-liberation"),
          QStringLiteral("fonts-dejavu-core"), QStringLiteral("qt6-qpa-plugins")},
         {QStringLiteral("./usr/bin/ormidex"), QStringLiteral("./usr/share/ormidex/aa.txt"),
          QStringLiteral("./usr/share/applications/") + AppId + QStringLiteral(".desktop"),
          QStringLiteral("./usr/share/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
          QStringLiteral("./usr/share/mime/packages/") + AppId + QStringLiteral(".xml"),
          QStringLiteral("./usr/share/man/man1/ormidex.1.gz"), QStringLiteral("./usr/share/doc/ormidex/copyright"),
          QStringLiteral("./usr/share/doc/ormidex/changelog.gz")},
         {QStringLiteral("ormidex-stats")}},
        {QStringLiteral("python3-ormidex"),
         {QStringLiteral("python3 (>= 3."), QStringLiteral("python3-numpy"), QStringLiteral("python3-pandas")},
         {QStringLiteral("./usr/lib/python3/dist-packages/ormidex/__init__.py"),
          QStringLiteral("./usr/lib/python3/dist-packages/ormidex/aa.txt"),
          QStringLiteral("./usr/share/doc/python3-ormidex/copyright")},
         {QStringLiteral("site-packages")}},
    };
    for (const TExpected& e : expected) {
        const QString deb = debOf(e.Name);
        // Asked for several fields, dpkg-deb prints each with its name in front, which the
        // comparison below relies on; a single field would come as the bare value.
        const TRun fields = RunProgram(dpkgDeb,
                                       {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                                        QStringLiteral("Version"), QStringLiteral("Depends")},
                                       Prefix());
        EXPECT_EQ(fields.Status, 0);
        EXPECT_TRUE(fields.Out.startsWith(QStringLiteral("Package: ") + e.Name +
                                          QStringLiteral("\nVersion: " ORMIDEX_PROJECT_VERSION "\n")))
            << fields.Out.toStdString();
        for (const QString& depend : e.Depends)
            EXPECT_TRUE(fields.Out.contains(depend)) << depend.toStdString() << " in " << fields.Out.toStdString();
        const TRun contents = RunProgram(dpkgDeb, {QStringLiteral("--contents"), deb}, Prefix());
        for (const QString& path : e.Paths)
            EXPECT_TRUE(contents.Out.contains(path)) << e.Name.toStdString() << ": " << path.toStdString();
        for (const QString& path : e.NotPaths)
            EXPECT_FALSE(contents.Out.contains(path)) << e.Name.toStdString() << ": " << path.toStdString();
    }

    // Each unpacked into a fresh folder of its own, and run from there.
    const auto unpacked = [&](const QString& name) {
        // Separate roots keep a program from leaning on a file that only another package brings.
        const QString root = s_scratch->filePath(QStringLiteral("root-") + name);
        // -x only extracts: it needs no root rights, checks no dependencies and runs no maintainer
        // scripts, so the libraries must already be on the machine.
        const TRun unpack = RunProgram(dpkgDeb, {QStringLiteral("-x"), debOf(name), root}, Prefix());
        EXPECT_EQ(unpack.Status, 0) << unpack.Err.toStdString();
        return root;
    };
    const QString stats = unpacked(QStringLiteral("ormidex-stats")) + QStringLiteral("/usr/bin/ormidex-stats");
    const TRun version = RunProgram(stats, {QStringLiteral("--version")}, Prefix());
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.trimmed(), QStringLiteral("ormidex-stats " ORMIDEX_PROJECT_VERSION));
    const TRun help = RunProgram(unpacked(QStringLiteral("ormidex")) + QStringLiteral("/usr/bin/ormidex"),
                                 {QStringLiteral("--help")}, Prefix());
    EXPECT_EQ(help.Status, 0) << help.Err.toStdString();
    QProcessEnvironment python = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited PYTHONPATH in the child's environment, so the module is not taken
    // from a folder the caller had set there.
    python.insert(QStringLiteral("PYTHONPATH"),
                  unpacked(QStringLiteral("python3-ormidex")) + QStringLiteral("/usr/lib/python3/dist-packages"));
    // The full path picks the system's Python, for which the package is made, even when a virtual
    // environment comes first in PATH. That Python needs the module's dependencies installed.
    const TRun module = RunProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QStringLiteral("import ormidex; print(ormidex.__version__, "
                                                                         "ormidex.analyze('MKV')['length'])")},
                                   Prefix(), python);
    EXPECT_EQ(module.Status, 0) << module.Err.toStdString();
    // "MKV" has three residues, and print() puts a space between its two values, so the line is
    // the version followed by " 3".
    EXPECT_EQ(module.Out.trimmed(), QStringLiteral(ORMIDEX_PROJECT_VERSION " 3"));

    // Debian's own checks of each package: no error and no warning (informational tags are fine).
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    // GTEST_SKIP leaves the test at once, so checks added below it do not run without lintian.
    // Failures recorded above still make the test fail.
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/setup.sh test installs it)";
    for (const TExpected& e : expected) {
        const TRun check =
            RunProgram(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), debOf(e.Name)}, Prefix(),
                       QProcessEnvironment::systemEnvironment(), 300000);
        EXPECT_EQ(check.Status, 0) << check.Out.toStdString() << check.Err.toStdString();
        // MultilineOption lets "^" match at the start of each line; without it only a tag on the
        // very first line of the output would be seen.
        EXPECT_FALSE(
            check.Out.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
            << check.Out.toStdString();
    }
}

} // namespace
