/*
 * Reads trondel-cli's arguments and runs the chosen command. LeArgumentos looks each option up in
 * the global table and in every command's tables, and applies it into a TLeitura. The first bare
 * word becomes the command, and later words go to that command's posicional hook; the command's
 * confere check runs last. ExecutaLinhaComando turns parse errors into exit codes and answers
 * --version and --help. It then either hands off to semConexao or installs the terminal
 * interaction, runs the antes checks, and connects through ExecutaConectado before calling
 * executa.
 */
#include "cli/LinhaComando.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/Comandos.h"
#include "cli/Terminal.h"
#include "db/DmGerente.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Processo.h"
#include "plataforma/Terminal.h"
#include "settings/ConnectionInfo.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

// Appended to the end of both the general help and each command's own help.
const char* const kCodigos =
    "Códigos de saída:\n"
    "  0  arquivo gravado com todos os documentos da listagem (ou comando concluído)\n"
    "  4  arquivo gravado, mas faltam documentos: chave que não serve de nome de arquivo, chaves\n"
    "     unidas ou cortadas na listagem, cancelamento que não se obteve (ditos em stderr)\n"
    "  2  uso errado: comando, opção ou valor que falta ou não é aceito (também um filtro, uma data\n"
    "     ou uma chave de acesso inválida)\n"
    "  3  nada a exportar\n"
    "  5  sefaz: a SEFAZ recusou o pedido, o serviço não está em operação ou o documento não está\n"
    "     autorizado nem cancelado\n"
    "  6  sefaz consultar: consulta adiada pelo limite da SEFAZ (10 consultas de uma chave por hora)\n"
    "  1  qualquer outro erro (também a SEFAZ sem resposta ou com resposta ilegível, o e-mail que não\n"
    "     se enviou, ou, com --filial todas, uma filial que falhou)\n"
    "  130, 143  interrompido (Ctrl+C, SIGTERM); a pasta de trabalho e o arquivo temporário são apagados\n";

// The options of every command.
const TOpcoes kGlobais = {
    {.nomes = {"--dir"},
     .valor = "PASTA",
     .ajuda = "pasta de connection.conf e sistema_vek.ini (também TRONDEL_DIR)",
     .geral = true,
     .aplica = [](TLeitura& l, const std::string& v) { l.a.pasta = v; }},
    {.nomes = {"--help", "-h", "--ajuda"},
     .aplica = [](TLeitura& l, const std::string&) { l.a.ajuda = true; }},
    {.nomes = {"--version", "--versao"},
     .aplica = [](TLeitura& l, const std::string&) { l.a.versao = true; }},
};

// Built once, on the first call. Its order sets the usage lines, the help's list of commands and
// the order in which tables are searched.
const std::vector<const TComando*>& Comandos() {
    static const std::vector<const TComando*> comandos = {&ComandoFiliais(),  &ComandoListar(),
                                                          &ComandoExportar(), &ComandoSefaz(),
                                                          &ComandoDfe(),      &ComandoConfigurar()};
    return comandos;
}

// Returns null for an unknown or empty name, and each caller turns that into its own error.
const TComando* Comando(const std::string& nome) {
    for (const TComando* c : Comandos())
        if (c->nome == nome)
            return c;
    return nullptr;
}

// Every table, the global one first. An option is read wherever it stands, before the command's name
// too, and the commands take one another's options (listar --mes-anterior), as they always did.
std::vector<const TOpcoes*> Tabelas() {
    // A table shared by several commands appears more than once here. Opcao stops at the first
    // match, and AjudaOpcoes skips the repeats.
    std::vector<const TOpcoes*> r = {&kGlobais};
    for (const TComando* c : Comandos())
        r.insert(r.end(), c->opcoes.begin(), c->opcoes.end());
    return r;
}

// Entries without aplica are lines of the help only, so their names stay unknown on the command
// line.
const TOpcao* Opcao(const std::string& nome) {
    for (const TOpcoes* t : Tabelas())
        for (const TOpcao& o : *t)
            if (o.aplica && std::find(o.nomes.begin(), o.nomes.end(), nome) != o.nomes.end())
                return &o;
    return nullptr;
}

// Each sinopse is concatenated without a separator, so each must end with its own newline.
std::string Uso() {
    std::string r = "Uso:\n";
    for (const TComando* c : Comandos())
        r += c->sinopse;
    return r + "  trondel-cli COMANDO --help          ajuda de um comando\n"
               "  trondel-cli --version\n";
}

std::string Ajuda(const std::string& comando) {
    if (const TComando* c = Comando(comando)) {
        // A command's own help shows --dir and that command's tables with their full texts (geral
        // false).
        std::vector<const TOpcoes*> tabelas = {&kGlobais};
        tabelas.insert(tabelas.end(), c->opcoes.begin(), c->opcoes.end());
        return c->uso + "\nOpções:\n" + AjudaOpcoes(tabelas, false) + "\n" + kCodigos;
    }
    // The general help lists names and summaries at column 10, and only the options marked geral.
    std::vector<std::pair<std::string, std::string>> comandos;
    for (const TComando* c : Comandos())
        comandos.emplace_back(c->nome, c->resumo);
    return "trondel-cli: os XMLs fiscais de uma filial, do banco da retaguarda para um arquivo ZIP.\n\n" +
           Uso() + "\nComandos:\n" + Colunas(comandos, 10) + "\nOpções:\n" + AjudaOpcoes(Tabelas(), true) +
           "\n" + kCodigos;
}

// The settings file, the connection, then the command.
int ExecutaConectado(const TComando& c, const TArgumentos& a, std::ostream& out, std::ostream& err) {
    // The settings file first: a missing one is no connection failure, and says how to make it.
    try {
        // The call only loads the settings. Any exception is reported as a problem with the
        // settings file, before the database is touched.
        TConnectionInfo::Instance();
    } catch (const std::exception& e) {
        std::error_code ec;
        // The error_code overload makes a failed check count as "absent" instead of throwing. The
        // result picks between the "write it again" and "create it" hints.
        const bool existe = std::filesystem::exists(Caminho(TConnectionInfo::ConfFileName()), ec);
        // The suggested command repeats --dir, quoted, so that it writes to the same folder.
        const std::string dir = a.pasta.empty() ? "" : "--dir " + ArgumentoCitado(a.pasta) + " ";
        err << LinhasTerminal(e.what()) << "\n"
            << (existe ? "Grave-o de novo com: " : "Crie-o com: ") << "trondel-cli " << dir << "configurar"
            << std::endl;
        return SaidaErro;
    }

    try {
        // The inner try gives a connection failure its own heading, while errors thrown by the
        // command itself reach the outer catch and print bare. Every one of them exits with 1.
        TdmGerente& dm = CriarDmGerente();
        try {
            dm.ConectarSemPerguntar();
        } catch (const std::exception& e) {
            err << "Erro ao conectar ao banco de dados.\n" << LinhasTerminal(e.what()) << std::endl;
            return SaidaErro;
        }
        return c.executa(a, dm.BancodeDados(), out, err);
    } catch (const std::exception& e) {
        err << LinhasTerminal(e.what()) << std::endl;
        return SaidaErro;
    }
}

} // namespace

TArgumentos LeArgumentos(const std::vector<std::string>& args) {
    TLeitura l;
    TArgumentos& a = l.a;
    for (size_t i = 0; i < args.size(); ++i) {
        // --opcao=valor as well as --opcao valor.
        std::string arg = args[i];
        std::optional<std::string> junto;
        // Only arguments starting with "--" are split at '='. For example, "--filial=3" becomes
        // "--filial" with the value "3".
        if (const auto igual = arg.find('='); arg.rfind("--", 0) == 0 && igual != std::string::npos) {
            junto = arg.substr(igual + 1);
            arg.resize(igual);
        }
        // Options are recognised wherever they stand, before the command's name as well as after
        // it.
        if (const TOpcao* o = Opcao(arg)) {
            std::string valor;
            if (!o->valor.empty() && junto) {
                valor = std::move(*junto);
                junto.reset();
            } else if (!o->valor.empty()) {
                // The next argument is taken as the value even when it starts with '-'; only
                // running out of arguments is refused.
                if (i + 1 >= args.size())
                    throw EArgumentos("Falta o valor de " + arg + ".");
                valor = args[++i];
            }
            o->aplica(l, valor);
            // A flag written with "=value" is applied first and refused afterwards; the exception
            // still ends the parse.
            if (junto)
                throw EArgumentos("A opção " + arg + " não leva valor.");
        } else if (!arg.empty() && arg[0] == '-') {
            throw EArgumentos("Opção desconhecida: " + arg);
        } else if (a.comando.empty()) {
            a.comando = arg;
        } else if (const TComando* c = Comando(a.comando); !c || !c->posicional || !c->posicional(a, arg)) {
            throw EArgumentos("Argumento a mais: " + arg);
        }
    }
    // --version and the general help need no command, so an unknown or missing command is only
    // checked after them.
    if (a.versao || (a.ajuda && a.comando.empty()))
        return a;
    const TComando* c = Comando(a.comando);
    if (!c)
        throw EArgumentos(a.comando.empty() ? "Informe o comando." : "Comando desconhecido: " + a.comando);
    // A command's --help returns before any check, so it works even while other options are
    // missing or conflict.
    if (a.ajuda)
        return a;
    // Every command but configurar refuses the login options.
    if (c != &ComandoConfigurar())
        RecusaLogin(a);
    if (c->confere)
        c->confere(l);
    return a;
}

int ExecutaLinhaComando(int argc, char** argv, std::ostream& out, std::ostream& err) {
    TArgumentos a;
    try {
        a = LeArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EFiltro& e) {
        err << e.what() << std::endl;
        return SaidaFiltro;
    } catch (const EArgumentos& e) {
        err << e.what() << "\n" << Uso();
        return SaidaUso;
    }
    if (a.versao) {
        out << "trondel-cli " << TRONDEL_VERSION << "\n";
        return SaidaOk;
    }
    if (a.ajuda) {
        out << Ajuda(a.comando);
        return SaidaOk;
    }
    // The folder is set before any settings are read, so that --dir takes effect for the
    // connection file.
    if (!a.pasta.empty())
        SetProgramDir(a.pasta);
    // LeArgumentos has already thrown for an unknown command, so this lookup cannot be null.
    const TComando& c = *Comando(a.comando);
    if (c.semConexao)
        return c.semConexao(a, std::cin, out, err);
    SetUserInteraction(std::make_shared<TInteracaoTerminal>(out, err, EhTerminal(EFluxo::Erro)));
    // The filters and the folders need no server: a problem is told before connecting, not after a
    // whole export.
    if (c.antes)
        if (const int codigo = c.antes(a, err))
            return codigo;
    return ExecutaConectado(c, a, out, err);
}

} // namespace trondel
