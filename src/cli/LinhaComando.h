#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "export/PesquisaDocumentos.h"

namespace trondel {

// Exit codes of trondel-cli.
enum CodigoSaida {
    SaidaOk = 0,
    SaidaErro = 1,
    SaidaFiltro = 2,
    SaidaUso = SaidaFiltro, // a malformed command line: unknown command or option, a value missing
    SaidaNadaExportar = 3,
    SaidaIncompleta = 4, // archive written, but documents of the listing were left out
    SaidaRecusada = 5,   // sefaz: the authority refused, is not in operation or has no authorised document
    SaidaAdiada = 6,     // sefaz consultar: held back by the limit of queries of one key
};

// Raised for a malformed command line (exit 2, message and the usage on stderr).
struct EArgumentos : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parsed command line.
struct TArgumentos {
    std::string comando;    // filiais | listar | exportar | sefaz | configurar
    std::string subcomando; // sefaz: status | consultar; dfe: baixar | ciencia | listar
    std::string chave;      // sefaz consultar: the access key
    std::string pasta;      // --dir
    TFiltrosPesquisa filtros;
    std::string ordem; // "coluna" or "coluna desc"; empty: the window's default
    std::string formato = "tabela";
    std::vector<std::string> chaves;
    bool temChaves = false;
    std::string destino;
    bool semConsulta = false;  // --sem-consulta: no lookup at the tax authority
    bool todas = false;        // --filial todas: every branch of the list, one archive each
    bool semRelatorio = false; // --sem-relatorio: no report nor manifest in the archive
    bool enviar = false;       // --enviar: each archive mailed to the branch's accountant
    bool pendentes = false;    // dfe ciencia --pendentes: every summary still without its NF-e
    // configurar: the login's values given as options (the others are asked for)
    std::optional<std::string> servidor, porta, banco, usuario;
    bool senhaStdin = false; // --senha-stdin: the password is the first line of stdin
    bool ajuda = false;      // --help, of the command when one is given
    bool versao = false;     // --version
};

TArgumentos LeArgumentos(const std::vector<std::string>& args);
// AAAA-MM-DD or DD/MM/AAAA into the window's dd/mm/yyyy; anything else, or a day that does not exist,
// is refused ("Data inválida: ... (use AAAA-MM-DD ou DD/MM/AAAA)", exit 2).
std::string DataJanela(const std::string& texto);
// A server port: a decimal number from 1 to 65535.
std::optional<unsigned> PortaArgumento(const std::string& texto);

int ExecutaLinhaComando(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace trondel
