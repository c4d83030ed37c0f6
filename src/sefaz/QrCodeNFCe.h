#pragma once

// The NFC-e QR code (position 169): the addresses per state and the text of versions 2 and 3.

#include <string>
#include <vector>

namespace trondel {

// One line of the QR code table: where a state's consumer looks an NFC-e up.
struct TEnderecoQrCode {
    std::string UF;       // "SP"
    int Ambiente = 0;     // 1 production, 2 homologation
    std::string Versao;   // the version used when the caller names none: "2" or "3"
    std::string QrCode;   // URL the parameters follow ("?p=...")
    std::string UrlChave; // key-lookup address printed on the DANFE NFC-e (infNFeSupl/urlChave)
};

// The table built into the program (data/sefaz/qrcode-nfce.tsv), with the lines of the file that
// sistema_vek.ini [sefaz] qrcode names replacing the built-in ones of the same state and environment.
class TEnderecosQrCode {
public:
    // Lines of a table text (tab-separated, '#' comments, blank lines skipped). A malformed line
    // raises EComponenteFiscal naming origem and the line number.
    static std::vector<TEnderecoQrCode> LerTabela(const std::string& texto, const std::string& origem);
    static const std::vector<TEnderecoQrCode>& Embutidos();
    // The line of the state (its two letters) and environment; false when there is none. Raises
    // EComponenteFiscal when the override file cannot be read or is malformed.
    static bool Procura(const std::string& UF, int Ambiente, TEnderecoQrCode& Endereco);
};

// The state's letters of its IBGE code ("35" -> "SP"); empty for an unknown code.
std::string SiglaDaUF(const std::string& CodigoUF);

// SHA-1 of texto in upper-case hexadecimal.
std::string Sha1Hex(const std::string& texto);
// Each byte of texto as two lower-case hexadecimal digits.
std::string HexDosBytes(const std::string& texto);

// Position 169 with the same arguments and statuses (IComponenteFiscal::GeraTextoComToken).
int GeraQrCodeNFCe(const std::string& Xml, const std::string& Certificado, const std::string& IdToken,
                   const std::string& Csc, const std::string& VersaoQrCode, const std::string& UrlQrCode,
                   const std::string& InfNFeSupl, std::string& Texto, std::string& Msg);

// The built-in table's text, generated from data/sefaz at build time.
extern const char* const TabelaQrCodeEmbutida;

} // namespace trondel
