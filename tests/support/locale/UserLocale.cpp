#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

// The program runs in the user's locale (Qt adopts it at start, decimal comma and all); so do these
// tests. A locale asked for but not installed fails the run instead of quietly testing "C".
class UserLocale : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "")) {
            const char* asked = std::getenv("LC_ALL");
            FAIL() << "locale \"" << (asked ? asked : "") << "\" not installed (scripts/deps.sh makes pt_BR)";
        }
    }
};

[[maybe_unused]] ::testing::Environment* const userLocale =
    ::testing::AddGlobalTestEnvironment(new UserLocale);

} // namespace
