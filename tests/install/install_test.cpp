#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "TestDatabase.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int code;
    std::string out, err;
};

// A fresh folder under /tmp, removed when the object goes. Its name has no quote, so it can sit
// between single quotes in a shell command.
struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "trondel-install-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The Debian package built from this build folder, unpacked once for the whole suite.
class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new TempFolder;
        deb = work->path / ("trondel_" + std::string(TRONDEL_VERSION) + "_amd64.deb");
        root = work->path / "root";
        const Outcome made =
            Sh("cd '" + work->path.string() + "' && '" + TRONDEL_CPACK + "' --config '" + TRONDEL_BUILD_DIR +
               "/CPackConfig.cmake' -G DEB -B '" + work->path.string() + "'");
        ASSERT_EQ(made.code, 0) << made.out << made.err;
        ASSERT_TRUE(fs::exists(deb)) << made.out;
        const Outcome unpacked = Sh("dpkg-deb -x '" + deb.string() + "' '" + root.string() + "'");
        ASSERT_EQ(unpacked.code, 0) << unpacked.err;
    }
    static void TearDownTestSuite() {
        delete work;
        work = nullptr;
    }
    // Runs a shell command, its output into files of a folder of its own.
    static Outcome Sh(const std::string& command) {
        const TempFolder out;
        const std::string o = (out.path / "out").string(), e = (out.path / "err").string();
        const int status = std::system((command + " >'" + o + "' 2>'" + e + "' </dev/null").c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(o), Read(e)};
    }
    static std::string Cli() { return (root / "usr/bin/trondel-cli").string(); }
    // A manual page of the package as man shows it, on lines long enough never to wrap.
    static Outcome Manual(const std::string& name) {
        return Sh("MANWIDTH=1000 man --warnings -l '" +
                  (root / "usr/share/man/man1" / (name + ".1.gz")).string() + "'");
    }

    static inline TempFolder* work = nullptr;
    static inline fs::path deb, root;
};

TEST_F(DebianPackage, HoldsBothProgramsTheDesktopEntryAndTheManualWithTheLibrariesDeclared) {
    const Outcome listing = Sh("dpkg-deb -c '" + deb.string() + "'");
    ASSERT_EQ(listing.code, 0) << listing.err;
    for (const char* file :
         {"./usr/bin/trondel", "./usr/bin/trondel-cli", "./usr/share/applications/trondel.desktop",
          "./usr/share/icons/hicolor/scalable/apps/trondel.svg", "./usr/share/man/man1/trondel-cli.1.gz",
          "./usr/share/man/man1/trondel.1.gz", "./usr/share/doc/trondel/copyright",
          "./usr/share/doc/trondel/changelog.gz"})
        EXPECT_NE(listing.out.find(std::string(file) + "\n"), std::string::npos) << file;
    // Only the two programs: no test or tool binary slipped in.
    EXPECT_EQ(Sh("ls '" + (root / "usr/bin").string() + "'").out, "trondel\ntrondel-cli\n");

    const Outcome fields =
        Sh("dpkg-deb -f '" + deb.string() + "' Package Version Architecture Section Depends Recommends");
    ASSERT_EQ(fields.code, 0) << fields.err;
    for (const char* line : {"Package: trondel\n", "Architecture: amd64\n", "Section: utils\n",
                             "Recommends: qt6-translations-l10n\n"})
        EXPECT_NE(fields.out.find(line), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " + std::string(TRONDEL_VERSION) + "\n"), std::string::npos);
    // What the programs link, as dpkg-shlibdeps found it (the entries are deflated by libdeflate).
    for (const char* library : {"libmariadb3 ", "libqt6widgets6 ", "libqt6gui6 ", "libqt6core6 ",
                                "libdeflate0 ", "libstdc++6 ", "libc6 "})
        EXPECT_NE(fields.out.find(library), std::string::npos) << library << " missing in\n" << fields.out;

    const fs::path desktop = root / "usr/share/applications/trondel.desktop";
    const Outcome valid = Sh("desktop-file-validate '" + desktop.string() + "'");
    EXPECT_EQ(valid.code, 0);
    EXPECT_EQ(valid.out + valid.err, "");
    const std::string entry = Read(desktop);
    for (const char* line : {"\nExec=trondel\n", "\nIcon=trondel\n", "\nCategories=Office;Finance;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;

    // The manual renders without a warning and tells the exit codes and where the settings go.
    const Outcome manual = Manual("trondel-cli");
    EXPECT_EQ(manual.code, 0);
    EXPECT_EQ(manual.err, "");
    for (const char* text :
         {"--destino PASTA", "130, 143", "TRONDEL_DIR", "~/.config/trondel", "connection.conf",
          "sefaz consultar CHAVE", "configurar [--servidor H]", "TRONDEL_SENHA", "[sefaz]", "[email]",
          "[cifra]", "[trondel]", "DatabaseIP=3132372E302E302E31"})
        EXPECT_NE(manual.out.find(text), std::string::npos) << text;
}

// The footer of each page: "Trondel <version>", the year it was built, the page's name; and the columns
// --ordem takes: the manual lists those of the program's own help, in the same order.
TEST_F(DebianPackage, ManualPagesNameTheVersionAndTheYearAndTheOrderColumnsOfTheHelp) {
    const std::string footer = "Trondel " + std::string(TRONDEL_VERSION) + " " + TRONDEL_ANO;
    for (const char* page : {"trondel", "trondel-cli"}) {
        const Outcome manual = Manual(page);
        EXPECT_EQ(manual.code, 0) << page;
        EXPECT_EQ(manual.err, "") << page;
        std::string text = manual.out;
        // The footer's fields are spread over the line: one space between words is enough to compare.
        for (auto i = text.find("  "); i != std::string::npos; i = text.find("  ", i))
            text.erase(i, 1);
        EXPECT_NE(text.find(footer), std::string::npos) << page << "\n" << manual.out;
    }
    EXPECT_NE(Manual("trondel").out.find("--filial N"), std::string::npos);

    const auto columns = [](const std::string& text, const std::string& before) {
        const auto start = text.find(before);
        if (start == std::string::npos)
            return std::string("(\"" + before + "\" not found)");
        std::string list = text.substr(start + before.size());
        list = list.substr(0, list.find_first_of(".\n"));
        while (!list.empty() && list.back() == ' ')
            list.pop_back();
        return list;
    };
    const Outcome help = Sh("'" + Cli() + "' --help");
    ASSERT_EQ(help.code, 0) << help.err;
    const std::string fromHelp = columns(help.out, "COLUNA: ");
    EXPECT_NE(fromHelp.find("xml_cancelado"), std::string::npos) << fromHelp;
    EXPECT_EQ(columns(Manual("trondel-cli").out, "COLUNA é uma de "), fromHelp);
}

// What Debian asks of a package's documentation: the copyright in its machine-readable form, the
// changelog of this version, and every compressed file made with gzip -9n (no name, no time stamp).
TEST_F(DebianPackage, DocumentationFolderAsDebianAsksForIt) {
    const fs::path doc = root / "usr/share/doc/trondel";
    const std::string copyright = Read(doc / "copyright");
    EXPECT_EQ(
        copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    for (const char* field : {"\nUpstream-Name: Trondel\n", "\nFiles: *\n", "\nLicense: "})
        EXPECT_NE(copyright.find(field), std::string::npos) << field;

    const Outcome changelog = Sh("gzip -dc '" + (doc / "changelog.gz").string() + "'");
    ASSERT_EQ(changelog.code, 0) << changelog.err;
    EXPECT_EQ(changelog.out.rfind("trondel (" + std::string(TRONDEL_VERSION) + ") ", 0), 0u)
        << "the changelog needs an entry for this version:\n"
        << changelog.out.substr(0, changelog.out.find('\n'));

    for (const fs::path& gz : {doc / "changelog.gz", root / "usr/share/man/man1/trondel.1.gz",
                               root / "usr/share/man/man1/trondel-cli.1.gz"}) {
        const std::string bytes = Read(gz);
        ASSERT_GE(bytes.size(), 10u) << gz;
        EXPECT_EQ(bytes[3] & 0x08, 0) << gz << ": a file name inside";
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << gz << ": a time stamp inside";
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 2u) << gz << ": not -9";
    }

    if (fs::exists(fs::path(TRONDEL_SOURCE_DIR) / "packaging/connection.conf.exemplo")) {
        EXPECT_TRUE(fs::exists(doc / "examples/connection.conf.exemplo"));
    }
}

// Debian's own checker, where it is installed (scripts/test.sh installs it). A package of the
// sanitizers' build is no package anyone ships.
TEST_F(DebianPackage, LintianFindsNoErrorOrWarning) {
#ifdef TRONDEL_SANITIZED
    GTEST_SKIP() << "sanitizers' build";
#endif
    if (Sh("command -v lintian").code != 0)
        GTEST_SKIP() << "lintian is not installed";
    const Outcome r = Sh("lintian --fail-on error,warning '" + deb.string() + "'");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(DebianPackage, InstalledCommandLineExportsFromTheTestDatabase) {
    const Outcome version = Sh("'" + Cli() + "' --version");
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, "trondel-cli " + std::string(TRONDEL_VERSION) + "\n");

    TestDatabase db;
    db.Admin().ExecuteScript(Read(fs::path(TRONDEL_TEST_DATA) / "export/busca-casos-limite.sql"));
    const TempFolder settings, destination;
    db.WriteConnectionConf(settings.path.string());
    std::ofstream(settings.path / "sistema_vek.ini")
        << "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n";

    // The fixture has no NFC-e configuration for the lookups' service: an export without lookups.
    const Outcome r = Sh("'" + Cli() + "' --dir '" + settings.path.string() +
                         "' exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --sem-consulta --destino '" +
                         destination.path.string() + "'");
    // The fixture's listing merges one document under another's key: written, but not everything.
    EXPECT_EQ(r.code, 4) << r.err;
    const fs::path zip = destination.path / "XMLs_12345678000195_01052024_31052024.zip";
    ASSERT_TRUE(fs::exists(zip)) << r.out << r.err;
    EXPECT_EQ(Sh("unzip -tq '" + zip.string() + "'").code, 0);
}

TEST_F(DebianPackage, InstalledProgramKeepsItsSettingsInTheUserConfigFolder) {
    const TempFolder user, destination;
    const fs::path config = user.path / "config", folder = config / "trondel";
    const std::string env = "env -u TRONDEL_DIR HOME='" + (user.path / "home").string() +
                            "' XDG_CONFIG_HOME='" + config.string() + "' ";

    // Nothing beside the installed program and nothing set up yet: the message names the file to write.
    const Outcome none = Sh(env + "'" + Cli() + "' filiais");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find((folder / "connection.conf").string()), std::string::npos) << none.err;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    TestDatabase db;
    db.Admin().ExecuteScript(Read(fs::path(TRONDEL_TEST_DATA) / "export/busca-casos-limite.sql"));
    db.WriteConnectionConf(folder.string());
    std::ofstream(folder / "sistema_vek.ini") << "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n";
    const Outcome r = Sh(env + "'" + Cli() +
                         "' exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --sem-consulta --destino '" +
                         destination.path.string() + "'");
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(fs::exists(destination.path / "XMLs_12345678000195_01052024_31052024.zip"));
    // The work folder followed the settings; nothing was written beside the program.
    EXPECT_TRUE(fs::is_directory(folder / "temp_Trondel"));
    EXPECT_FALSE(fs::exists(root / "usr/bin/temp_Trondel"));
}

} // namespace
} // namespace trondel::test
