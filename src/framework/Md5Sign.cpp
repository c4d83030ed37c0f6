/*
 * Builds MD5 signatures of fiscal rows in two ways. Md5Hex hashes text assembled in C++ with
 * OpenSSL's one-shot EVP_Digest and writes the digest as lowercase hex. The nota-fiscal signature
 * is instead an SQL expression that the database server evaluates over the stored columns. Both
 * put the signature key in front of fixed-width fields, so every width, pad side and field
 * position is part of the signed text.
 */
#include "framework/Md5Sign.h"

#include <openssl/evp.h>

#include "framework/Exceptions.h"

namespace trondel {

namespace {

const char* Hex = "0123456789abcdef";

std::string PadLeft(const std::string& text, size_t width, char fill) {
    return text.size() >= width ? text : std::string(width - text.size(), fill) + text;
}

// Padded on the right, or cut to its first width characters.
std::string Fit(const std::string& text, size_t width) {
    return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

std::string RightPad(const std::string& column, int width) {
    return "RPAD(paf_nota_fiscal." + column + ", " + std::to_string(width) + ", \" \")";
}

std::string LeftPad(const std::string& column, int width) {
    return "LPAD(paf_nota_fiscal." + column + ", " + std::to_string(width) + ", \" \")";
}

// The column in cents, no separators, padded to 11.
std::string Amount(const std::string& column) {
    // For example, 12.34 * 100 formats as "1,234" in the database's FORMAT with 0 decimals; both
    // separators are removed to give "1234", which is then left-padded with spaces to 11
    // characters.
    return "LPAD(REPLACE(REPLACE(FORMAT(paf_nota_fiscal." + column +
           " * 100, 0), \",\", \"\"), \".\", \"\"), 11, \" \")";
}

} // namespace

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw Exception("Falha ao calcular o MD5");
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += Hex[digest[i] >> 4];
        out += Hex[digest[i] & 0x0F];
    }
    return out;
}

std::string TMd5SignTotalDiarioPagamento::Assinar(const std::string& MeioPagamento, uint8_t TipoDocumento,
                                                  Currency ValorTotal, TDateTime DataMov,
                                                  const std::string& ChaveAssinatura) {
    // Whole cents, truncated towards zero (ten-thousandths / 100).
    std::string centavos = std::to_string(ValorTotal.Raw() / 100);
    if (centavos.size() <= 2)
        centavos = PadLeft(centavos, 3, '0'); // -5 becomes "0-5": the stored signatures were made so
    // Cut to 20 characters, or right-aligned in 20. For example, Raw 500 gives "5", which becomes
    // "005" and then 17 spaces followed by "005".
    centavos = centavos.size() > 20 ? centavos.substr(0, 20) : PadLeft(centavos, 20, ' ');
    // The order is key, date as yyyymmdd, payment method in 25 columns, the type as decimal digits
    // (std::to_string of the uint8_t), and then the cents.
    const std::string texto = ChaveAssinatura + DataMov.Format("yyyymmdd") + Fit(MeioPagamento, 25) +
                              std::to_string(TipoDocumento) + centavos;
    return Md5Hex(texto);
}

std::string TMd5SignPafNotaFiscal::ExpressaoAssinatura(const std::string& ChaveAssinatura) {
    std::string chave = "X'";
    // Each key byte becomes two hex digits, high nibble first, inside the database's X'..'
    // literal.
    for (const char c : ChaveAssinatura) {
        chave += Hex[static_cast<unsigned char>(c) >> 4];
        chave += Hex[static_cast<unsigned char>(c) & 0x0F];
    }
    chave += "'";
    // Field order and widths make up the signed text, and CONCAT takes them in exactly this order.
    const std::string partes[] = {chave,
                                  RightPad("cnpj_emitente", 20),
                                  "CAST(DATE_FORMAT(paf_nota_fiscal.data_emissao, \"%Y%m%d\") AS CHAR)",
                                  Amount("subtotal_doc"),
                                  Amount("desconto"),
                                  RightPad("ind_tipo_desconto", 1),
                                  Amount("acrescimo"),
                                  RightPad("ind_tipo_acrescimo", 1),
                                  Amount("total_liquido"),
                                  RightPad("ind_cancelamento", 1),
                                  Amount("valor_canc_acresc"),
                                  RightPad("ordem_desc_acres", 1),
                                  RightPad("nome_adquirente", 100),
                                  RightPad("cnpj_adquirente", 20),
                                  LeftPad("num_nota", 11),
                                  RightPad("serie", 10),
                                  RightPad("chave", 50),
                                  LeftPad("tipo_documento", 11)};
    std::string concat;
    for (const std::string& parte : partes)
        concat += (concat.empty() ? "" : ", ") + parte;
    return "CAST(MD5(CONCAT(" + concat + ")) AS CHAR)";
}

} // namespace trondel
