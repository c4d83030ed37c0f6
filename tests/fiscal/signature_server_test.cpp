/*
 * Checks that the SQL expression from TMd5SignPafNotaFiscal::ExpressaoAssinatura makes the
 * database server compute each row's signature. The signature is an MD5 over the key followed by
 * the row's columns in fixed-width fields. The test computes the expected digest itself with
 * OpenSSL over the text it builds, and compares it with what the UPDATE stored.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "TestDatabase.h"
#include "framework/Md5Sign.h"
#include "mysql/SqlConnection.h"

namespace trondel::test {
namespace {

// MD5 over the text the test builds, computed here rather than by the code under test.
std::string Md5(const std::string& text) {
    // EVP_Digest fills digest and size (16 bytes for MD5); each byte becomes two lowercase hex
    // digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    std::string out;
    // Room for two hex digits and the terminating NUL.
    char buf[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out;
}

// R pads on the right and L on the left; text must be no longer than width.
std::string R(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}
std::string L(const std::string& text, size_t width) {
    return std::string(width - text.size(), ' ') + text;
}

const std::string Chave = "k3y-de-15-chars";

// Named parameters, given to Execute as {100, 3}, so note 100 of branch 3.
const std::string Update =
    "UPDATE paf_nota_fiscal    SET md5sign = " + TMd5SignPafNotaFiscal::ExpressaoAssinatura(Chave) +
    " WHERE nota_fiscal_id = :nota_fiscal_id    AND filial_id = :filial_id ";

// Twenty placeholders, one for each value Linha returns, in the same order.
const std::string Insert =
    "INSERT INTO paf_nota_fiscal (filial_id, nota_fiscal_id, cnpj_emitente, data_emissao, subtotal_doc, "
    "desconto,"
    " ind_tipo_desconto, acrescimo, ind_tipo_acrescimo, total_liquido, ind_cancelamento, valor_canc_acresc,"
    " ordem_desc_acres, nome_adquirente, cnpj_adquirente, num_nota, serie, chave, tipo_documento, md5sign)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// md5sign starts as "antigo", so a row the UPDATE does not touch keeps that value.
std::vector<Variant> Linha(int filial, int nota, const Variant& cnpjAdquirente) {
    return {filial,
            nota,
            "12.345.678/0001-95",
            TDateTime::EncodeDate(2024, 3, 7),
            Currency::Parse("1234.5675"), // 123456.75 cents: rounded by the server's FORMAT
            Currency::Parse("10.5"),
            "P",
            Currency::Parse("0"),
            "V",
            Currency::Parse("1224.0675"),
            "S",
            Currency::Parse("1234567.89"),
            "D",
            "Jos\xE9 da Concei\xE7\xE3o",
            cnpjAdquirente,
            4567,
            "1",
            "42210775277525000178550030000266631762885493",
            65,
            "antigo"};
}

TEST(SignatureOnServer, UpdateSignsTheStoredRow) {
    TestDatabase db;
    SqlConnection conn(db.Params());
    conn.Execute(Insert, Linha(3, 100, "123.456.789-09"));
    conn.Execute(Insert, Linha(4, 100, "123.456.789-09"));

    // Only branch 3's row matches, so one row is affected.
    EXPECT_EQ(conn.Execute(Update, {100, 3}), 1);

    // Money is written as whole cents, rounded and padded left to 11: 1234.5675 gives 123457, 10.5
    // gives 1050, 1224.0675 gives 122407 and 1234567.89 gives 123456789. Texts are padded right to
    // 20, 100, 10 or 50, and the date is yyyymmdd.
    const std::string texto = Chave + R("12.345.678/0001-95", 20) + "20240307" + L("123457", 11) +
                              L("1050", 11) + "P" + L("0", 11) + "V" + L("122407", 11) + "S" +
                              L("123456789", 11) + "D" + R("Jos\xE9 da Concei\xE7\xE3o", 100) +
                              R("123.456.789-09", 20) + L("4567", 11) + R("1", 10) +
                              R("42210775277525000178550030000266631762885493", 50) + L("65", 11);
    EXPECT_EQ(db.Admin().Scalar("SELECT md5sign FROM paf_nota_fiscal WHERE filial_id = 3").AsString(),
              Md5(texto));
    // The other branch's row with the same note number keeps its old value, so the WHERE filters
    // by branch too.
    EXPECT_EQ(db.Admin().Scalar("SELECT md5sign FROM paf_nota_fiscal WHERE filial_id = 4").AsString(),
              "antigo");
}

TEST(SignatureOnServer, NullColumnGivesNull) {
    TestDatabase db;
    SqlConnection conn(db.Params());
    // A null buyer CNPJ makes the whole signature NULL instead of the column being skipped.
    conn.Execute(Insert, Linha(3, 100, Variant()));
    conn.Execute(Update, {100, 3});
    EXPECT_TRUE(db.Admin().Scalar("SELECT md5sign FROM paf_nota_fiscal WHERE filial_id = 3").IsNull());
}

} // namespace
} // namespace trondel::test
