/*
 * Tests NFe access keys through TChaveNFe and two helpers. The tests check validation of real keys
 * taken from the sample documents and of hand-made cases, the modulo 11 check digit, the split of
 * a key into its fields with its formatted form, the error raised for an invalid key, and
 * PreencheNFeChave, which fills a record without checking.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fiscal/ChaveNFe.h"

namespace trondel::test {
namespace {

// A valid key used across the tests; its 44th digit, 3, is the check digit of its first 43, as the
// CheckDigit test shows.
const std::string Valida = "42210775277525000178550030000266631762885493";

// Every maximal run of exactly 44 digits in a text.
std::set<std::string> ChavesDoTexto(const std::string& text) {
    // Scans runs of digits and keeps only runs of exactly 44, so a 45-digit run is skipped; the
    // set drops repeated keys.
    std::set<std::string> keys;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        if (j - i == 44)
            keys.insert(text.substr(i, 44));
        // When j equals i the character at i is not a digit, so the scan steps past it; otherwise
        // it jumps to the end of the run.
        i = j == i ? i + 1 : j;
    }
    return keys;
}

TEST(AccessKey, KeysInsidePublicDocuments) {
    // The SOAP sample's key was edited by its authors: its check digit should be 9.
    const std::pair<const char*, bool> files[] = {
        {"nfeProc-55-autorizada-SC.xml", true},
        {"nfeProc-65-nfce-PR-hom-com-retEvento-anexado.xml", true},
        {"nfeProc-65-nfce-autorizada-prod.xml", true},
        {"procEventoNFe-cce-110110-DF.xml", true},
        {"retConsSitNFe-cancelada-1.xml", true},
        {"retConsSitNFe-cancelada-2-nfce.xml", true},
        {"soap-retEnviNFe-sincrono-autorizada-RS-nfce.xml", false},
    };
    for (const auto& [file, valid] : files) {
        // TRONDEL_TEST_DATA is the build's data folder; binary mode reads the file bytes
        // unchanged.
        std::ifstream in(std::filesystem::path(TRONDEL_TEST_DATA) / "documentos" / file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        const auto keys = ChavesDoTexto(text.str());
        // A file that yields no key fails here instead of passing with nothing checked.
        ASSERT_FALSE(keys.empty()) << file;
        for (const std::string& key : keys) {
            EXPECT_EQ(TChaveNFe::IsValid(key), valid) << file << ": " << key;
            EXPECT_EQ(TChaveNFe::IsValid("NFe" + key), valid) << file << ": " << key;
        }
    }
}

// These cases show the rules. Leading letters or spaces and spaces between the digits are skipped.
// The key is judged on its first 43 digits and its last character, so trailing text must end in
// the right check digit. The state code, the month and the CNPJ check digits are also checked, and
// fewer than 44 digits fails.
TEST(AccessKey, Validation) {
    struct Case {
        std::string key;
        bool valid;
        const char* why;
    } cases[] = {
        {Valida, true, "plain"},
        {"NFe" + Valida, true, "prefix of letters"},
        {"4221 0775 2775 2500 0178 5500 3000 0266 6317 6288 5493", true, "grouped with spaces"},
        {Valida + "3", true, "judged on its first 43 digits and its last character"},
        {Valida + "5", false, "last character is not the check digit"},
        {Valida + " ", false, "trailing space"},
        {" " + Valida, true, "leading space"},
        {"4221077527752500017855003000026663176288549X", false, "letter as check digit"},
        {"42210775277525000178550030000266631762885494", false, "wrong check digit"},
        {"34210775277525000178550030000266631762885491", false, "state 34"},
        {"36210775277525000178550030000266631762885496", false, "state 36"},
        {"99210775277525000178550030000266631762885496", false, "state 99"},
        {"42210075277525000178550030000266631762885498", false, "month 00"},
        {"42211375277525000178550030000266631762885491", false, "month 13"},
        {"42210775277525000179550030000266631762885495", false, "CNPJ check digits"},
        {Valida.substr(0, 43), false, "43 digits"},
        {"4221077527752500017855003000026663176288500", false, "43 digits, the last the check digit of all"},
        {"", false, "empty"},
        {"chave de acesso", false, "letters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TChaveNFe::IsValid(c.key), c.valid) << c.why << ": \"" << c.key << "\"";
}

// Weights 2 to 9 run from the rightmost digit. A remainder of 0 or 1 gives "0", any other
// remainder r gives 11 − r, and a non-digit gives "X". For example, "…014" is 4×2 + 1×3 = 11,
// remainder 0, so "0"; "…006" is 12, remainder 1, so "0"; "1" is 2, so 11 − 2 = 9.
TEST(AccessKey, CheckDigit) {
    const std::pair<std::string, std::string> cases[] = {
        {Valida.substr(0, 43), "3"},
        {"0000000000000000000000000000000000000000014", "0"}, // remainder 0
        {"0000000000000000000000000000000000000000006", "0"}, // remainder 1
        {"1", "9"},
        {"", "0"},
        {"42107a", "X"},
    };
    for (const auto& [digits, dv] : cases)
        EXPECT_EQ(DigitoModulo11(digits), dv) << digits;
}

TEST(AccessKey, PartsAndFormattedKey) {
    // The "NFe " prefix and its space are dropped. The fields follow in order: state 2 digits,
    // year and month 4, CNPJ 14, model 2, series 3, number 9, code 9 and the check digit 1.
    auto chave = TChaveNFe::CreateFromKey("NFe " + Valida);
    EXPECT_EQ(chave->ChaveNFe(), Valida);
    EXPECT_EQ(chave->UF(), "42");
    EXPECT_EQ(chave->AnoMes(), "2107");
    EXPECT_EQ(chave->CNPJ(), "75277525000178");
    EXPECT_EQ(chave->Modelo(), "55");
    EXPECT_EQ(chave->Serie(), "003");
    EXPECT_EQ(chave->NumeroNF(), "000026663");
    EXPECT_EQ(chave->CodigoNF(), "176288549");
    EXPECT_EQ(chave->DV(), "3");
    const std::string formatted = chave->GetChaveFormatada();
    // The CNPJ gets its dots, slash and dash, and the number and code are grouped by three.
    EXPECT_EQ(formatted, "42-2107-75.277.525/0001-78-55-003-000.026.663-176.288.549-3");
    EXPECT_FALSE(chave->IsKeyValid());
    EXPECT_NO_THROW(chave->Validate());
}

TEST(AccessKey, CreateFromAnInvalidKeyRaises) {
    try {
        // The trailing space makes the key invalid, and the message quotes the key exactly as
        // given, space included.
        TChaveNFe::CreateFromKey(Valida + " ");
        FAIL() << "no exception";
    } catch (const EInvalidOperationError& e) {
        EXPECT_EQ(e.what(), "A chave de acesso \"" + Valida + " \" da NFE não é valida.");
    }
}

// Cases show the record's first field takes up to eight characters from index 35, the tail of the
// code. The second field is the character at index 43, the third is the whole input and the fourth
// stays empty. With 40 characters the first field is "76288", and shorter inputs leave the first
// two fields empty.
TEST(AccessKey, DocumentRecordIsFilledWithoutChecks) {
    struct Case {
        std::string chave;
        TNFeChave esperado;
    } cases[] = {
        {Valida, {"76288549", "3", Valida, ""}},
        {"42210775277525000178550030000266631762885494",
         {"76288549", "4", "42210775277525000178550030000266631762885494", ""}},
        {Valida.substr(0, 40), {"76288", "", Valida.substr(0, 40), ""}},
        {"123", {"", "", "123", ""}},
        {"", {"", "", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreencheNFeChave(c.chave), c.esperado) << c.chave;
}

} // namespace
} // namespace trondel::test
