/*
 * Resolves a web service URL from an authority, model, environment and service. Tables are lines
 * of five tab-separated fields parsed by LerTabela. The built-in table is parsed once and kept,
 * while an override file named in the [sefaz] section is read and parsed on each lookup and
 * searched first, last line first. Authority codes are trimmed, upper-cased and lose a trailing
 * "3" on both sides of the comparison. A lookup matching nothing raises EComponenteFiscal naming
 * all four keys.
 */
#include "sefaz/Enderecos.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "framework/TextHelpers.h"
#include "plataforma/Caminhos.h"
#include "sefaz/ComponenteFiscal.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Exact comparison: callers pass the authority already normalised and the model trimmed, and
// LerTabela normalised the table side.
bool Igual(const TEnderecoSefaz& e, const std::string& autorizador, const std::string& modelo, int ambiente,
           const std::string& servico) {
    return e.Autorizador == autorizador && e.Modelo == modelo && e.Ambiente == ambiente &&
           e.Servico == servico;
}

std::string LerArquivo(const std::string& caminho) {
    std::ifstream in(Caminho(caminho), std::ios::binary);
    if (!in)
        throw EComponenteFiscal("Não foi possível ler o arquivo de endereços da SEFAZ " + caminho +
                                " ([sefaz] enderecos em sistema_vek.ini)");
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

} // namespace

std::vector<TEnderecoSefaz> TEnderecos::LerTabela(const std::string& texto, const std::string& origem) {
    std::vector<TEnderecoSefaz> tabela;
    std::istringstream in(texto);
    std::string linha;
    // numero counts every line, blank and comment lines included, so the message names the line as
    // an editor shows it.
    for (int numero = 1; std::getline(in, linha); ++numero) {
        const std::string limpa = Trim(linha);
        if (limpa.empty() || limpa[0] == '#')
            continue;
        const auto c = CamposTsv(limpa);
        // A line with control bytes gets no fields from CamposTsv and so fails here as invalid.
        const bool ambienteValido = c.size() == 5 && (c[2] == "1" || c[2] == "2");
        if (!ambienteValido || c[0].empty() || c[1].empty() || c[3].empty() || c[4].empty())
            throw EComponenteFiscal("Linha " + std::to_string(numero) + " de " + origem +
                                    " inválida: esperados autorizador, modelo, ambiente (1 ou 2), servico e "
                                    "url separados por tabulação");
        // The environment digit becomes an int by subtracting '0': "2" gives 2.
        tabela.push_back({NormalizaAutorizador(c[0]), c[1], c[2][0] - '0', c[3], c[4]});
    }
    return tabela;
}

const std::vector<TEnderecoSefaz>& TEnderecos::Embutidos() {
    // A function-local static, parsed once on first use; if the built-in table throws, the next
    // call tries again and throws again.
    static const std::vector<TEnderecoSefaz> tabela = LerTabela(TabelaEnderecosEmbutida, "tabela embutida");
    return tabela;
}

std::string TEnderecos::NormalizaAutorizador(const std::string& Autorizador) {
    std::string id = Trim(Autorizador);
    // ASCII only: bytes outside a to z, including UTF-8, stay as they are.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    // The "3" of layout 3.10 names the same authority.
    if (id.size() > 1 && id.back() == '3')
        id.pop_back();
    return id;
}

std::string TEnderecos::Url(const std::string& Autorizador, const std::string& Modelo, int Ambiente,
                            const std::string& Servico) {
    const std::string id = NormalizaAutorizador(Autorizador);
    const std::string modelo = Trim(Modelo);
    // The override file is read on every call, like every other setting.
    if (const std::string arquivo = CaminhoConfigSefaz("enderecos"); !arquivo.empty()) {
        const auto proprios = LerTabela(LerArquivo(arquivo), arquivo);
        // The last line of the file wins, as a later line would when edited by hand.
        for (auto e = proprios.rbegin(); e != proprios.rend(); ++e)
            if (Igual(*e, id, modelo, Ambiente, Servico))
                return e->Url;
    }
    for (const auto& e : Embutidos())
        if (Igual(e, id, modelo, Ambiente, Servico))
            return e.Url;
    throw EComponenteFiscal("Nenhum endereço de web service da SEFAZ para o autorizador \"" + id +
                            "\", modelo " + modelo + ", ambiente " + std::to_string(Ambiente) + ", serviço " +
                            Servico);
}

std::string CaminhoConfigSefaz(const std::string& chave) {
    return TConfigSistemaVEK::LerCaminho("sefaz", chave);
}

std::vector<std::string> CamposTsv(const std::string& linha) {
    std::vector<std::string> campos;
    // An address goes on as a C string: a NUL would cut it, other control bytes bend it.
    for (const unsigned char c : linha)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return campos;
    std::size_t inicio = 0;
    for (;;) {
        const auto tab = linha.find('\t', inicio);
        // Each field is trimmed; with no tab left, npos minus inicio takes the rest of the line,
        // and a trailing tab gives a last empty field.
        campos.push_back(Trim(linha.substr(inicio, tab - inicio)));
        if (tab == std::string::npos)
            return campos;
        inicio = tab + 1;
    }
}

} // namespace trondel
