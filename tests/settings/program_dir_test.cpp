/*
 * Tests how the settings folder is chosen: a --dir value set with SetProgramDir, then TRONDEL_DIR,
 * then the executable's folder when it holds connection.conf, and last XDG_CONFIG_HOME/trondel or
 * HOME/.config/trondel. The fixture builds a temporary root with one program folder that holds
 * connection.conf and one that does not. It clears SetProgramDir before and after each test so no
 * choice leaks between tests. EnvVar scopes the environment each case needs, and Mode reads
 * permission bits to check which folders were made private.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "settings/ProgramDir.h"

using namespace trondel;
namespace fs = std::filesystem;

namespace {

// Sets (or clears) an environment variable for one scope and puts the old value back.
class EnvVar {
public:
    // The old value is saved before anything changes, so the destructor can restore a variable
    // that was unset as unset rather than as empty.
    EnvVar(const char* name, const std::optional<std::string>& value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array; each test
        // gets its own unique root.
        char pattern[] = "/tmp/trondel-progdir-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root + "/bin-conf");
        fs::create_directories(root + "/bin-vazia");
        std::ofstream(root + "/bin-conf/connection.conf") << "[connection]\n";
        // Clears any directory a previous test set, so the lookup starts from the environment.
        SetProgramDir("");
    }
    void TearDown() override {
        SetProgramDir("");
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }
    static unsigned Mode(const fs::path& path) {
        struct stat st {};
        // Keeps the permission bits plus setuid, setgid and sticky; a path that cannot be stat'ed
        // gives 0, which never equals an expected mode.
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    std::string root;
};

TEST_F(ProgramDirTest, DirThenEnvironmentThenExecutableFolderThenUserConfig) {
    struct Case {
        const char* what;
        const char* dir;      // --dir, or empty
        const char* env;      // TRONDEL_DIR, or null
        const char* exe;      // the executable's folder under root
        const char* xdg;      // XDG_CONFIG_HOME under root (a leading '!' is taken as is), or null
        const char* expected; // under root (a leading '!' is taken as is)
        bool userFolder;      // made private on the way
    } cases[] = {
        {"--dir wins", "/opt/outra", "/srv/trondel", "bin-vazia", "intocada", "!/opt/outra/", false},
        {"TRONDEL_DIR wins", "", "/srv/trondel/", "bin-vazia", "intocada", "!/srv/trondel/", false},
        {"empty TRONDEL_DIR is unset", "", "", "bin-conf", "intocada", "bin-conf/", false},
        {"settings beside the program", "", nullptr, "bin-conf", "intocada", "bin-conf/", false},
        {"installed program", "", nullptr, "bin-vazia", "cfg", "cfg/trondel/", true},
        {"missing parents made too", "", nullptr, "bin-vazia", "nao/existe", "nao/existe/trondel/", true},
        {"no XDG_CONFIG_HOME", "", nullptr, "bin-vazia", nullptr, "home/.config/trondel/", true},
        {"relative XDG_CONFIG_HOME ignored", "", nullptr, "bin-vazia", "!rel/cfg", "home/.config/trondel/",
         true},
    };
    // Example: "cfg" becomes root + "/cfg", while "!/opt/outra/" becomes "/opt/outra/" unchanged;
    // expected values end in '/' because the resolved folder does.
    auto under = [&](const char* p) { return p[0] == '!' ? std::string(p + 1) : root + "/" + p; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so each case's variables are restored before the next case
        // begins.
        const EnvVar env("TRONDEL_DIR", c.env ? std::optional<std::string>(c.env) : std::nullopt);
        const EnvVar xdg("XDG_CONFIG_HOME", c.xdg ? std::optional(under(c.xdg)) : std::nullopt);
        // HOME points under root, so the last fallback never touches the real user's home.
        const EnvVar home("HOME", root + "/home");
        SetProgramDir(c.dir);
        const std::string got = ProgramDirFor(root + "/" + c.exe);
        EXPECT_EQ(got, under(c.expected));
        if (c.userFolder) {
            // The folder and the configuration folder above it did not exist: both made private.
            const fs::path folder = fs::path(got).parent_path();
            EXPECT_EQ(Mode(folder), 0700u);
            EXPECT_EQ(Mode(folder.parent_path()), 0700u);
        }
    }
    // A folder given or found beside the program leaves the user's configuration alone.
    EXPECT_FALSE(fs::exists(root + "/intocada"));
}

TEST_F(ProgramDirTest, ExistingUserFolderKeptAsItIs) {
    fs::create_directories(root + "/cfg/trondel");
    fs::permissions(root + "/cfg/trondel",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(root + "/cfg/trondel/connection.conf") << "[connection]\n";
    const EnvVar env("TRONDEL_DIR", std::nullopt);
    const EnvVar xdg("XDG_CONFIG_HOME", root + "/cfg");
    EXPECT_EQ(ProgramDirFor(root + "/bin-vazia"), root + "/cfg/trondel/");
    // A folder that already exists keeps its 0750 mode; only folders the lookup creates are set to
    // 0700.
    EXPECT_EQ(Mode(root + "/cfg/trondel"), 0750u);
    EXPECT_TRUE(fs::exists(root + "/cfg/trondel/connection.conf"));
}

TEST_F(ProgramDirTest, RunningProgramWithoutSettingsBesideItUsesTheUserFolder) {
    // This test program's own folder holds no connection.conf.
    const EnvVar env("TRONDEL_DIR", std::nullopt);
    const EnvVar xdg("XDG_CONFIG_HOME", root + "/cfg");
    // The lookup falls through to XDG_CONFIG_HOME here; the SetProgramDir call below then takes
    // over at once, with a trailing slash added.
    EXPECT_EQ(ProgramDir(), root + "/cfg/trondel/");
    SetProgramDir(root + "/bin-vazia");
    EXPECT_EQ(ProgramDir(), root + "/bin-vazia/");
}

} // namespace
