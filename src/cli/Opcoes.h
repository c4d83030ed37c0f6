#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/LinhaComando.h"
#include "mysql/SqlConnection.h"

namespace trondel {

// A value the command line cannot take (exit 2, the message alone): the window would not have let it
// through either.
struct EFiltro : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line while it is read: what some checks can only weigh once every option is in.
struct TLeitura {
    TArgumentos a;
    bool temDe = false, temAte = false, mesAnterior = false;
    std::optional<std::vector<std::string>> emissao, tipos;
};

// One option, declared once: how it is read and how the help shows it.
struct TOpcao {
    std::vector<std::string> nomes{}; // the first one is the help's
    std::string valor{};              // the name of its value in the help; empty: it takes none
    std::string rotulo{};             // the help's left column, when not the name and the value
    std::string ajuda{};              // its help, "\n" between lines; empty: not in the help
    bool geral = false;               // in the general help (trondel-cli --help) too
    std::string resumo{};             // a shorter text there
    // What it sets, given its value (empty for a flag); none: only a line of the help.
    std::function<void(TLeitura&, const std::string&)> aplica{};
};
using TOpcoes = std::vector<TOpcao>;

// One command: its options and texts, and how it is checked and run.
struct TComando {
    std::string nome{};
    std::string resumo{};                 // its line in the general help's list of commands
    std::string sinopse{};                // its lines in the usage
    std::string uso{};                    // the head of its own help: the usage and what it does
    std::vector<const TOpcoes*> opcoes{}; // besides --dir, in the help's order
    // An argument after the command's name; false: one too many.
    bool (*posicional)(TArgumentos&, const std::string&) = nullptr;
    // What the options read must add up to; throws EArgumentos or EFiltro.
    void (*confere)(TLeitura&) = nullptr;
    // Checks that need no server, told before connecting: an exit code, or 0 to go on.
    int (*antes)(const TArgumentos&, std::ostream& err) = nullptr;
    int (*executa)(const TArgumentos&, SqlConnection&, std::ostream& out, std::ostream& err) = nullptr;
    // Instead of executa, for a command that makes its own connection (configurar).
    int (*semConexao)(const TArgumentos&, std::istream&, std::ostream& out, std::ostream& err) = nullptr;
};

// "a,b,,c" as {a, b, c}.
std::vector<std::string> Lista(const std::string& texto);

// Rows of a help: two spaces in, then the texts in one column, coluna characters on. A name too long
// for it pushes its text out, and a run of such rows shares one column; a text's further lines start
// at the column.
std::string Colunas(const std::vector<std::pair<std::string, std::string>>& linhas, size_t coluna);

// The options' rows of a help, each table's in turn (a table named twice, once); geral: those of the
// general help, with their shorter texts.
std::string AjudaOpcoes(const std::vector<const TOpcoes*>& tabelas, bool geral);

} // namespace trondel
