#pragma once

#include <string>
#include <vector>

namespace trondel {

// One line of an endpoint table: which URL serves a web service of an authority.
struct TEnderecoSefaz {
    std::string Autorizador; // "RS", "SVRS", "SVC-AN"...
    std::string Modelo;      // "55" or "65"
    int Ambiente = 0;        // 1 production, 2 homologation
    std::string Servico;     // web-service name: "NFeConsultaProtocolo4"...
    std::string Url;
};

// The web-service addresses: the table built into the program, with the lines of the file that
// sistema_vek.ini [sefaz] enderecos names replacing the built-in ones of the same authority,
// model, environment and service.
class TEnderecos {
public:
    // Lines of a table text (tab-separated, '#' comments, blank lines skipped). A malformed line
    // raises EComponenteFiscal naming origem and the line number.
    static std::vector<TEnderecoSefaz> LerTabela(const std::string& texto, const std::string& origem);
    static const std::vector<TEnderecoSefaz>& Embutidos();

    // The URL for the identifier the callers pass (GetSiglaWS's "SP3" is SP). Raises
    // EComponenteFiscal naming the four values when no line has them, or when the override file
    // cannot be read.
    static std::string Url(const std::string& Autorizador, const std::string& Modelo, int Ambiente,
                           const std::string& Servico);
    // The identifier as the tables write it: trimmed, upper case, without the "3" suffix.
    static std::string NormalizaAutorizador(const std::string& Autorizador);
};

// A path setting of sistema_vek.ini [sefaz] as a path here (Windows form converted, relative to the
// settings folder); empty when unset.
std::string CaminhoConfigSefaz(const std::string& chave);

// The fields of one line of a tab-separated table, each trimmed; none when the line holds a control
// byte besides the tabs.
std::vector<std::string> CamposTsv(const std::string& linha);

// The built-in table's text, generated from data/sefaz at build time.
extern const char* const TabelaEnderecosEmbutida;

} // namespace trondel
