/*
 * Checks the MD5 signatures of TMd5SignTotalDiarioPagamento and TMd5SignPafNotaFiscal. Each
 * expected text to sign is written out by hand and hashed with the system md5sum, so no expected
 * digest comes from the code under test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>
#include <unistd.h>

#include "framework/Md5Sign.h"

namespace trondel::test {
namespace {

// The digest as the system's md5sum prints it: outside the code under test.
std::string Md5Sum(const std::string& text) {
    // The file name carries the process id, and the file is removed afterwards. It is written in
    // binary so the bytes hashed are exactly the text.
    const auto file = std::filesystem::temp_directory_path() / ("trondel_md5_" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    if (FILE* pipe = ::popen(("md5sum " + file.string()).c_str(), "r")) {
        char buf[128];
        if (std::fgets(buf, sizeof buf, pipe))
            out = std::string(buf).substr(0, 32);
        ::pclose(pipe);
    }
    std::filesystem::remove(file);
    return out;
}

std::string Brancos(size_t n) {
    return std::string(n, ' ');
}

const std::string Chave = "0123456789abcdefghijkl"; // 22 characters

TEST(Signature, AssinarSignsTheTextBuiltFromTheRow) {
    // Layout shown by the cases: the key, then the date as YYYYMMDD with the time dropped, then
    // the payment name padded or cut to 25 bytes, then the type in plain decimal. Last come the
    // cents, truncated and right-aligned in 20 characters with at least three digits. CHEQUE, 255,
    // 1.239 gives CHEQUE plus 19 spaces, 255, 17 spaces and 123. Likewise -0.05 is -5 cents,
    // padded to 0-5.
    struct Case {
        std::string meio;
        uint8_t tipo;
        const char* valor;
        TDateTime data;
        std::string texto; // what gets signed, written out by hand
    } cases[] = {
        {"DINHEIRO", 1, "0", TDateTime::EncodeDate(2024, 3, 7),
         Chave + "20240307" + "DINHEIRO" + Brancos(17) + "1" + Brancos(17) + "000"},
        {"CARTAO", 2, "0.05", TDateTime::EncodeDate(2024, 12, 31),
         Chave + "20241231" + "CARTAO" + Brancos(19) + "2" + Brancos(17) + "005"},
        {"PIX", 0, "1.50", TDateTime::EncodeDateTime(2023, 1, 2, 23, 59, 59),
         Chave + "20230102" + "PIX" + Brancos(22) + "0" + Brancos(17) + "150"},
        {"CHEQUE", 255, "1.239", TDateTime::EncodeDate(2024, 3, 7), // truncated, not rounded
         Chave + "20240307" + "CHEQUE" + Brancos(19) + "255" + Brancos(17) + "123"},
        {"DINHEIRO", 1, "-0.05", TDateTime::EncodeDate(2024, 3, 7), // zero-padded after the sign
         Chave + "20240307" + "DINHEIRO" + Brancos(17) + "1" + Brancos(17) + "0-5"},
        {"DINHEIRO", 1, "-0.999", TDateTime::EncodeDate(2024, 3, 7),
         Chave + "20240307" + "DINHEIRO" + Brancos(17) + "1" + Brancos(17) + "-99"},
        {"DINHEIRO", 1, "-12.34", TDateTime::EncodeDate(2024, 3, 7),
         Chave + "20240307" + "DINHEIRO" + Brancos(17) + "1" + Brancos(15) + "-1234"},
        {"CONVENIO EMPRESA PARCEIRA DE SAUDE", 3, "1234567.89", TDateTime::EncodeDate(2024, 3, 7),
         Chave + "20240307" + "CONVENIO EMPRESA PARCEIRA" + "3" + Brancos(11) + "123456789"},
        {"CART\xC3O D\xC9"
         "BITO",
         4, "922337203685477.58", TDateTime::EncodeDate(2024, 3, 7),
         Chave + "20240307" +
             "CART\xC3O D\xC9"
             "BITO" +
             Brancos(12) + "4" + Brancos(3) + "92233720368547758"},
    };
    std::set<std::string> digests;
    for (const Case& c : cases) {
        const std::string expected = Md5Sum(c.texto);
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_EQ(
            TMd5SignTotalDiarioPagamento::Assinar(c.meio, c.tipo, Currency::Parse(c.valor), c.data, Chave),
            expected)
            << c.meio << " " << c.valor;
        digests.insert(expected);
    }
    // Each case yields a different digest.
    EXPECT_EQ(digests.size(), std::size(cases));
}

TEST(Signature, KeyTakesPart) {
    const auto data = TDateTime::EncodeDate(2024, 3, 7);
    // The same inputs give the same digest, and a key that differs in the case of one letter gives
    // another.
    const std::string a = TMd5SignTotalDiarioPagamento::Assinar("PIX", 1, Currency::Parse("1"), data, Chave);
    EXPECT_EQ(a, TMd5SignTotalDiarioPagamento::Assinar("PIX", 1, Currency::Parse("1"), data, Chave));
    EXPECT_NE(a, TMd5SignTotalDiarioPagamento::Assinar("PIX", 1, Currency::Parse("1"), data,
                                                       "0123456789abcdefghijkL"));
    EXPECT_EQ(a.size(), 32u);
    // The digest is 32 lowercase hex digits.
    EXPECT_TRUE(std::all_of(a.begin(), a.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
}

TEST(Signature, PafKeyGoesInAsHexWhateverItHolds) {
    // The key holds quotes, a backslash, a semicolon, a double dash and spaces.
    const std::string key = "ab'\"\\ ;--xyz 15";
    const std::string sql = TMd5SignPafNotaFiscal::ExpressaoAssinatura(key);
    // The key's text never appears in the SQL expression; its bytes go in as a hex literal inside
    // CONCAT.
    EXPECT_EQ(sql.find(key), std::string::npos);
    EXPECT_NE(sql.find("CONCAT(X'616227225c203b2d2d78797a203135', "), std::string::npos) << sql;
}

} // namespace
} // namespace trondel::test
