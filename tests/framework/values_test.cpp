/*
 * Checks the value types under the framework. TDateTime counts days from 1899-12-30 and keeps the
 * time of day as a fraction. Currency holds an integer count of ten-thousandths. The tests also
 * cover Variant's conversions between text, numbers, dates and booleans, and the text helpers that
 * keep digits or make outside text printable. The message functions are checked to reach whatever
 * front end is installed. ZoneScope pins the TZ variable for the tests that depend on the local
 * zone and puts it back when it is destroyed.
 */
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>

#include "RecordingUser.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"
#include "framework/TextHelpers.h"
#include "framework/UserInteraction.h"
#include "framework/Variant.h"

using namespace trondel;

namespace {

// Runs a block under a fixed time zone and restores the previous one.
class ZoneScope {
public:
    // TZ is saved only when it was set, so the destructor can tell restoring the old value apart
    // from removing the variable.
    explicit ZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            FOld = old, FHad = true;
        setenv("TZ", tz, 1);
        // tzset makes the C library read TZ again; without it the local-time conversions would
        // keep the previous zone.
        tzset();
    }
    ~ZoneScope() {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        // Called again so the restored or removed zone takes effect for the tests that follow.
        tzset();
    }

private:
    std::string FOld;
    // Stays false when TZ was unset on entry, and the destructor then unsets it again.
    bool FHad = false;
};

} // namespace

TEST(DateTime, EncodesDaysSinceTheEpochAndRejectsImpossibleDates) {
    EXPECT_EQ(TDateTime::EncodeDate(1899, 12, 30).Value(), 0.0);
    // Day 0 is 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2.
    EXPECT_EQ(TDateTime::EncodeDate(1900, 1, 1).Value(), 2.0);
    EXPECT_EQ(TDateTime::EncodeDate(2024, 2, 29).Value(), 45351.0);
    // Noon is half a day: the time of day is the fraction after the day number.
    EXPECT_EQ(TDateTime::EncodeTime(12, 0, 0).Value(), 0.5);
    EXPECT_THROW(TDateTime::EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(TDateTime::EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(TDateTime::EncodeTime(24, 0, 0), EConvertError);
    TDateTime out;
    // April has 30 days; the Try form reports the failure by returning false instead of throwing.
    EXPECT_FALSE(TDateTime::TryEncodeDateTime(2024, 4, 31, 0, 0, 0, 0, out));
}

TEST(DateTime, DecodesAndFormatsToTheMillisecond) {
    const TDateTime t = TDateTime::EncodeDateTime(2024, 5, 6, 23, 59, 59, 999);
    const auto p = t.Decode();
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.day, 6);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.msec, 999);
    // In the format, nn stands for minutes and zzz for milliseconds; dd/mm/yy below gives a
    // two-digit year.
    EXPECT_EQ(t.Format("yyyy-mm-dd hh:nn:ss.zzz"), "2024-05-06 23:59:59.999");
    EXPECT_EQ(t.Format("dd/mm/yy"), "06/05/24");
    // DateOf drops the time and keeps the day.
    EXPECT_EQ(t.DateOf(), TDateTime::EncodeDate(2024, 5, 6));
    // Before the epoch the time stays a positive part of the day.
    EXPECT_EQ(TDateTime::EncodeDateTime(1899, 12, 29, 6, 0, 0).Format("yyyy-mm-dd hh:nn"),
              "1899-12-29 06:00");
}

TEST(DateTime, ParsesTheShortDateFormat) {
    EXPECT_EQ(TDateTime::ParseShortDate("08/12/2015"), TDateTime::EncodeDate(2015, 12, 8));
    // Spaces around the text and a one-digit day or month are accepted.
    EXPECT_EQ(TDateTime::ParseShortDate(" 8/1/2015 "), TDateTime::EncodeDate(2015, 1, 8));
    // Refused: empty text, year-first order, day 32, a missing year, trailing characters and
    // letters.
    for (const char* bad : {"", "2015-12-08", "32/01/2015", "08/12", "08/12/2015x", "aa/bb/cccc"})
        EXPECT_THROW(TDateTime::ParseShortDate(bad), EConvertError) << bad;
}

TEST(DateTime, UnixSecondsFollowTheLocalZone) {
    {
        ZoneScope utc("UTC0");
        // 25569 is the day number of 1970-01-01, so Unix second 0 lands there in UTC with no
        // offset.
        EXPECT_EQ(TDateTime::FromUnixSeconds(0).Value(), 25569.0);
        EXPECT_EQ(TDateTime::FromUnixSeconds(0).UtcOffsetMinutes(), 0);
    }
    // <-03>3 is a POSIX zone three hours behind UTC, so second 86400 (1970-01-02 00:00 UTC) shows
    // as 21:00 the day before, and the offset is -180 minutes.
    ZoneScope brasilia("<-03>3");
    EXPECT_EQ(TDateTime::FromUnixSeconds(86400).Format("yyyy-mm-dd hh:nn"), "1970-01-01 21:00");
    EXPECT_EQ(TDateTime::EncodeDate(2024, 1, 1).UtcOffsetMinutes(), -180);
}

TEST(Currency, ParsesAndPrintsExactDecimals) {
    struct Case {
        const char* text;
        int64_t raw;
        const char* general;
    } cases[] = {
        {"1234.5", 12345000, "1234.5"},
        {"1,5", 15000, "1.5"},
        {"-0.05", -500, "-0.05"},
        {" 7 ", 70000, "7"},
        {"0.00005", 1, "0.0001"},
        {"-0.00005", -1, "-0.0001"},
        {"0.00004", 0, "0"},
        {"+3.1416", 31416, "3.1416"},
    };
    for (const auto& c : cases) {
        const Currency v = Currency::Parse(c.text);
        EXPECT_EQ(v.Raw(), c.raw) << c.text;
        EXPECT_EQ(v.ToString(), c.general) << c.text;
    }
    // Exponent notation, a second point, a lone sign and a value too big for the raw int64 are
    // refused.
    for (const char* bad : {"", "abc", "1.2.3", "-", "1e5", "99999999999999999999"})
        EXPECT_THROW(Currency::Parse(bad), std::invalid_argument) << bad;
}

TEST(Currency, RoundsHalfAwayFromZero) {
    EXPECT_EQ(Currency::FromDouble(1.00005).Raw(), 10001); // not 1.0000 from binary noise
    EXPECT_EQ(Currency::FromDouble(-1.00005).Raw(), -10001);
    // 0.1 + 0.2 is slightly above 0.3 in binary and still lands on raw 3000.
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
    // ToFixed rounds the exact decimal: 1.005 is raw 10050, so two places give 1.01.
    EXPECT_EQ(Currency::Parse("1.005").ToFixed(2), "1.01");
    EXPECT_EQ(Currency::Parse("-1.005").ToFixed(2), "-1.01");
    EXPECT_EQ(Currency::Parse("2.5").ToFixed(0), "3");
    // -0.004 rounds to zero and prints without a minus sign.
    EXPECT_EQ(Currency::Parse("-0.004").ToFixed(2), "0.00");
    EXPECT_EQ(Currency::Parse("12").ToFixed(4), "12.0000");
    // 1e300 ten-thousandths do not fit the raw integer.
    EXPECT_THROW(Currency::FromDouble(1e300), std::out_of_range);
}

TEST(Variant, ConvertsLikeTheOriginalVariants) {
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_EQ(Variant().AsInteger(), 0);
    // An empty Variant converts to empty text, to 0 and to an empty date.
    EXPECT_TRUE(Variant().AsDateTime().IsEmpty());
    EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
    // Text with a comma as the decimal point is read as a number.
    EXPECT_EQ(Variant("12,5").AsDouble(), 12.5);
    EXPECT_EQ(Variant("12.30").AsCurrency(), Currency::FromRaw(123000));
    EXPECT_EQ(Variant(2.5).AsCurrency(), Currency::FromRaw(25000));
    EXPECT_EQ(Variant(int64_t{7}).AsString(), "7");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    // Text dates are read year first with a time, or day/month/year without one.
    EXPECT_EQ(Variant("2024-05-06 10:20:30").AsDateTime(), TDateTime::EncodeDateTime(2024, 5, 6, 10, 20, 30));
    EXPECT_EQ(Variant("06/05/2024").AsDateTime(), TDateTime::EncodeDate(2024, 5, 6));
    // A date-time prints day first, with seconds.
    EXPECT_EQ(Variant(TDateTime::EncodeDateTime(2024, 5, 6, 10, 20, 30)).AsString(), "06/05/2024 10:20:30");
    EXPECT_THROW(Variant("abc").AsInteger(), std::invalid_argument);
    EXPECT_THROW(Variant("abc").AsCurrency(), std::invalid_argument);
    // A day that does not exist is refused even in the right layout.
    EXPECT_THROW(Variant("2024-02-30").AsDateTime(), std::invalid_argument);
    EXPECT_THROW(Variant("talvez").AsBoolean(), std::invalid_argument);
}

// The text of a double goes into SQL and files: a point under any locale, 15 significant digits.
TEST(Variant, FloatTextIsTheSameUnderEveryLocale) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.25, "0.25"}, {-1234.5, "-1234.5"}, {0.1 + 0.2, "0.3"}, {1e20, "1e+20"}, {2.0, "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(Variant(c.value).AsString(), c.text);
}

TEST(TextHelpers, SomenteNumerosKeepsDigitsInOrder) {
    EXPECT_EQ(SomenteNumeros("ab1.2-3c"), "123");
    EXPECT_EQ(SomenteNumeros("sem dígitos"), "");
    EXPECT_EQ(SomenteNumeros("\xB9\xB2 9"), "9"); // latin1 superscripts are not digits
    // StrToIntDef returns the default for text with trailing characters, while StrToInt throws
    // EConvertError on empty text.
    EXPECT_EQ(StrToIntDef("12x", -1), -1);
    EXPECT_THROW(StrToInt(""), EConvertError);
}

// Outside text as it may be shown: controls as '?', broken UTF-8 as one U+FFFD per broken sequence.
TEST(TextHelpers, SemControleLeavesNoControlNorBrokenUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Caso {
        std::string entrada, terminal, pagina; // pagina: tab, LF and CR kept
    };
    // An invalid lead such as C0, ED A0 or F4 90 breaks at its first byte, so each following byte
    // is replaced on its own, while a valid start that is cut short counts once.
    for (const Caso& c : std::vector<Caso>{
             {"Rejei\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x93\xA6", "Rejeição € 📦", "Rejeição € 📦"},
             {std::string("a\0b", 3), "a?b", "a?b"},
             {"\x1B]0;x\x07\x1B[2J", "?]0;x??[2J", "?]0;x??[2J"},
             {"a\tb\r\nc", "a?b??c", "a\tb\r\nc"},
             {"x\x7Fy", "x?y", "x?y"},
             {"\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "???\xC2\xA0", "???\xC2\xA0"},           // C1; NBSP stays
             {"Rejei\xE7\xE3o", "Rejei" + fffd + fffd + "o", "Rejei" + fffd + fffd + "o"}, // latin1
             {"\xC0\xAF", fffd + fffd, fffd + fffd},                                       // overlong '/'
             {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},                     // a surrogate
             {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, fffd + fffd + fffd + fffd},   // past U+10FFFF
             {"a\xE2\x82", "a" + fffd, "a" + fffd},                                        // cut at the end
             {std::string("\xE2\x82") + "b\xF0\x9F\x93", fffd + "b" + fffd,
              fffd + "b" + fffd},                    // cut, then more
             {"\x80\xBF", fffd + fffd, fffd + fffd}, // stray continuations
             {"\xFF\x1B", fffd + "?", fffd + "?"},
         }) {
        EXPECT_EQ(SemControle(c.entrada), c.terminal) << c.entrada;
        // With true, tab, LF and CR are kept; in these cases every other byte comes out as in the
        // terminal form.
        EXPECT_EQ(SemControle(c.entrada, true), c.pagina) << c.entrada;
        // Expecting npos means the cleaned text has no byte outside UTF-8.
        EXPECT_EQ(PrimeiroByteForaDeUtf8(SemControle(c.entrada)), std::string_view::npos) << c.entrada;
    }
}

namespace {
// Notes when input was released, in the same list as the boxes.
class ReleasingUser : public test::RecordingUser {
public:
    // Release events go into the same list as the boxes, so the test can see where they fall among
    // them.
    void ReleaseInput() override { shown.push_back({"release", "", "", MessageIcon::None, 0}); }
};
} // namespace

TEST(UserInteraction, SharedBoxesReachTheInstalledFrontEnd) {
    EXPECT_FALSE(Confirma("Sem interface?", true, "Pergunta")); // the silent default answers No

    auto user = std::make_shared<ReleasingUser>();
    user->answers = {true};
    // From here the shared functions reach the recorder, until it is removed below so later tests
    // get the silent default again.
    SetUserInteraction(user);
    MensagemErro("e");
    MensagemInformacao("i");
    MensagemAlerta("a");
    ExibeErro("x");
    EXPECT_TRUE(Confirma("Continuar?", false, "Título"));
    SetUserInteraction(nullptr);

    // A release sits between the warning and ExibeErro's box and again before the question;
    // ExibeErro titles its box "Erro..." where MensagemErro uses "Erro".
    struct Expected {
        const char* kind;
        const char* title;
        const char* text;
        MessageIcon icon;
    } expected[] = {
        {"message", "Erro", "e", MessageIcon::Error},
        {"message", "Informação", "i", MessageIcon::Information},
        {"message", "Alerta", "a", MessageIcon::Warning},
        {"release", "", "", MessageIcon::None},
        {"message", "Erro...", "x", MessageIcon::Error},
        {"release", "", "", MessageIcon::None},
        {"question", "Título", "Continuar?", MessageIcon::Question},
    };
    // ASSERT stops the test before the indexed loop could read past shown.
    ASSERT_EQ(user->shown.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(user->shown[i].kind, expected[i].kind) << i;
        EXPECT_EQ(user->shown[i].title, expected[i].title) << i;
        EXPECT_EQ(user->shown[i].text, expected[i].text) << i;
        EXPECT_EQ(user->shown[i].icon, expected[i].icon) << i;
    }
}
