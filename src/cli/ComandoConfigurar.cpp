/*
 * Implements the configurar command. It gathers a login from options, TRONDEL_SENHA, standard
 * input or terminal prompts, using the current connection.conf values as defaults. The new text is
 * parsed back and tried with a real database connection, and the file is written only after both
 * checks pass. A missing value ends with SaidaUso; any other failure ends with SaidaErro and
 * leaves the file untouched. Its option table refuses a password given on the command line, and
 * PortaArgumento and RecusaLogin are shared with the rest of the command line.
 */
#include "cli/Comandos.h"

#include <charconv>

#include "cli/Terminal.h"
#include "framework/Exceptions.h"
#include "mysql/SqlConnection.h"
#include "plataforma/Processo.h"
#include "plataforma/Terminal.h"
#include "settings/ConnectionInfo.h"
#include "settings/IniFile.h"

namespace trondel {

namespace {

// A value that cannot be had: exit 2, as any other missing value of the command line.
struct EFaltaValor : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Strips spaces, tabs, CR and LF at both ends; empty or all-blank input gives an empty string. For
// example, "  db1 \r" gives "db1".
std::string Apara(const std::string& t) {
    const auto b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// One line typed at the terminal without showing it.
bool LeSemEco(std::istream& in, std::string& linha) {
    // Echo is off only while semEco lives, so it comes back when the function returns.
    const TEcoDesligado semEco;
    return static_cast<bool>(std::getline(in, linha));
}

std::string Atual(const TIniFile& ini, const char* chave) {
    // Stored values are hex-encoded; a missing key reads as an empty string before decoding.
    return TConnectionInfo::HexDecode(ini.ReadString("connection", chave, ""));
}

// The password: TRONDEL_SENHA, else the first line of stdin (--senha-stdin), else asked without echo.
std::string LeSenha(const TArgumentos& a, const TIniFile& ini, bool pergunta, std::istream& in,
                    std::ostream& err) {
    std::string senha;
    // The environment takes precedence even when --senha-stdin was also given; then stdin is not
    // read for the password.
    if (const auto ambiente = VariavelAmbiente("TRONDEL_SENHA")) {
        senha = *ambiente;
    } else if (a.senhaStdin) {
        if (!std::getline(in, senha))
            throw EFaltaValor("--senha-stdin: a entrada padrão não trouxe a senha.");
        // A CR LF line ending would otherwise leave the CR inside the password.
        if (!senha.empty() && senha.back() == '\r')
            senha.pop_back();
    } else if (pergunta) {
        const bool temAtual = ini.ValueExists("connection", "Senha");
        err << (temAtual ? "Senha (Enter mantém a atual): " : "Senha: ") << std::flush;
        const bool lida = LeSemEco(in, senha);
        // Ends the prompt line, since the Enter the user typed was not echoed.
        err << std::endl;
        if (!lida)
            throw EFaltaValor("Informe a senha.");
        // Enter keeps the stored password only when one exists; with none, an empty password is
        // kept as typed.
        if (senha.empty() && temAtual)
            senha = Atual(ini, "Senha");
    } else {
        // No terminal, no environment variable and no --senha-stdin: nothing can be asked, so the
        // command ends as a usage error.
        throw EFaltaValor("Informe a senha: em TRONDEL_SENHA, com --senha-stdin ou num terminal.");
    }
    return senha;
}

// The login: what the options gave, the rest asked at a terminal with the current file's values as
// defaults. Throws EFaltaValor.
TConnectionInfo::TLogin LeLogin(const TArgumentos& a, const TIniFile& ini, std::istream& in,
                                std::ostream& err) {
    // With the password on stdin, nothing else is read from there.
    const bool pergunta = EhTerminal(EFluxo::Entrada) && !a.senhaStdin;
    // The order is: an option value (trimmed) wins; without a terminal, the default is used or,
    // when it is empty, the value is reported missing; at a terminal, the default is shown in
    // brackets and Enter keeps it. End of input counts as missing.
    auto valor = [&](const char* rotulo, const char* opcao, const std::optional<std::string>& dado,
                     const std::string& padrao) {
        if (dado)
            return Apara(*dado);
        if (!pergunta) {
            if (padrao.empty())
                throw EFaltaValor(std::string("Informe ") + opcao + " (ou rode configurar num terminal).");
            return padrao;
        }
        err << rotulo << (padrao.empty() ? "" : " [" + SemControle(padrao) + "]") << ": " << std::flush;
        std::string linha;
        if (!std::getline(in, linha))
            throw EFaltaValor(std::string("Informe ") + opcao + ".");
        linha = Apara(linha);
        return linha.empty() ? padrao : linha;
    };
    TConnectionInfo::TLogin login;
    login.servidor = valor("Servidor", "--servidor", a.servidor, Atual(ini, "DatabaseIP"));
    const std::string portaAtual = Atual(ini, "Porta");
    // With no Porta in the file and no --porta, Enter at the prompt gives "3306".
    const std::string porta = valor("Porta", "--porta", a.porta, portaAtual.empty() ? "3306" : portaAtual);
    login.banco = valor("Banco de dados", "--banco", a.banco, Atual(ini, "Databasename"));
    login.usuario = valor("Usuário", "--usuario", a.usuario, Atual(ini, "Usuario"));
    // This is checked after trimming, so "--banco '  '" counts as empty.
    if (login.servidor.empty() || login.banco.empty() || login.usuario.empty())
        throw EFaltaValor("Servidor, banco de dados e usuário não podem ficar vazios.");
    // The port is checked before the password is asked, so a bad port never prompts for it.
    const auto numero = PortaArgumento(porta);
    if (!numero)
        throw EFaltaValor("Porta inválida: " + porta + " (use um número de 1 a 65535).");
    login.porta = *numero;
    login.senha = LeSenha(a, ini, pergunta, in, err);
    return login;
}

int Executa(const TArgumentos& a, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string arquivo = TConnectionInfo::ConfFileName();
    std::string atual;
    try {
        // A current file that cannot be read stops here, before anything is asked.
        atual = TConnectionInfo::TextoAtual(arquivo);
    } catch (const std::exception& e) {
        err << LinhasTerminal(e.what()) << std::endl;
        return SaidaErro;
    }
    // The current file's values are the defaults, even when some other value of it is unusable.
    const TIniFile ini(arquivo, atual);
    try {
        const TConnectionInfo::TLogin login = LeLogin(a, ini, in, err);
        // Read back as the program will read it, then tried as the program will log in.
        const std::string texto = TConnectionInfo::TextoComLogin(atual, login);
        std::unique_ptr<TConnectionInfo> novo;
        try {
            // A value that the program itself could not read back is rejected here, before any
            // connection is tried.
            novo = TConnectionInfo::FromText(arquivo, texto);
        } catch (const std::exception& e) {
            err << LinhasTerminal(e.what()) << "\nNada foi gravado." << std::endl;
            return SaidaErro;
        }
        try {
            // The connection only proves the login works; it closes when this block ends.
            SqlConnection conexao(novo->ParamsModuloDados());
        } catch (const std::exception& e) {
            err << "Erro ao conectar ao banco de dados.\n"
                << LinhasTerminal(e.what()) << "\nNada foi gravado em " << arquivo << "." << std::endl;
            return SaidaErro;
        }
        // Written only after both the read-back and the login passed.
        TConnectionInfo::Grava(arquivo, texto);
        out << "Conexão com " << SemControle(login.servidor) << ":" << login.porta << "/"
            << SemControle(login.banco) << " conferida; configuração gravada em " << arquivo << "."
            << std::endl;
        return SaidaOk;
    } catch (const EFaltaValor& e) {
        err << e.what() << std::endl;
        return SaidaUso;
    } catch (const std::exception& e) {
        err << LinhasTerminal(e.what()) << std::endl;
        return SaidaErro;
    }
}

// Each aplica only stores the raw text; the port is checked later, by confere and by LeLogin.
const TOpcoes kOpcoes = {
    {.nomes = {"--servidor"},
     .valor = "HOST",
     .ajuda = "servidor do MariaDB/MySQL (DatabaseIP)",
     .aplica = [](TLeitura& l, const std::string& v) { l.a.servidor = v; }},
    {.nomes = {"--porta"},
     .valor = "N",
     .ajuda = "porta do servidor (padrão: 3306)",
     .aplica = [](TLeitura& l, const std::string& v) { l.a.porta = v; }},
    {.nomes = {"--banco"},
     .valor = "NOME",
     .ajuda = "banco de dados da retaguarda (Databasename)",
     .aplica = [](TLeitura& l, const std::string& v) { l.a.banco = v; }},
    {.nomes = {"--usuario"},
     .valor = "NOME",
     .ajuda = "usuário do banco (Usuario)",
     .aplica = [](TLeitura& l, const std::string& v) { l.a.usuario = v; }},
    {.nomes = {"--senha-stdin"},
     .ajuda = "lê a senha da primeira linha da entrada padrão; sem ela, a senha\n"
              "vem de TRONDEL_SENHA ou é pedida no terminal (nunca numa opção)",
     .aplica = [](TLeitura& l, const std::string&) { l.a.senhaStdin = true; }},
    // Seen by every user of the machine (ps) and kept in the shell's history.
    {.nomes = {"--senha"},
     .aplica =
         [](TLeitura&, const std::string&) {
             // Refused as soon as it is seen, with where to give the password instead.
             throw EArgumentos("A senha não vai na linha de comando: use TRONDEL_SENHA, --senha-stdin ou "
                               "digite-a quando for pedida.");
         }},
};

const TComando kComando{
    .nome = "configurar",
    .resumo = "grava connection.conf (servidor, porta, banco, usuário e senha) depois de conferir\na conexão",
    .sinopse = "  trondel-cli [--dir PASTA] configurar [--servidor HOST] [--porta N] [--banco NOME] "
               "[--usuario NOME]\n"
               "                                       [--senha-stdin]\n",
    .uso = "Uso: trondel-cli [--dir PASTA] configurar [--servidor HOST] [--porta N] [--banco NOME]\n"
           "                 [--usuario NOME] [--senha-stdin]\n"
           "Pede o que não veio nas opções (num terminal; o valor atual entre colchetes vale com Enter)\n"
           "e a senha sem mostrá-la, confere a conexão com o banco e só então grava connection.conf\n"
           "(valores em hexadecimal, modo 0600) na pasta de configuração. Se a conexão falha, diz por quê\n"
           "e não grava nada. Charset, os tempos-limite e as demais linhas de um arquivo existente\n"
           "ficam como estavam.\n",
    .opcoes = {&kOpcoes},
    .confere =
        [](TLeitura& l) {
            // Catches a bad --porta while arguments are read, with the same wording LeLogin uses.
            if (l.a.porta && !PortaArgumento(*l.a.porta))
                throw EFiltro("Porta inválida: " + *l.a.porta + " (use um número de 1 a 65535).");
        },
    .semConexao = Executa,
};

} // namespace

// The whole text must be digits within 1..65535. "3306" gives 3306; "33a", " 3306", "-1", "0" and
// "70000" give nullopt.
std::optional<unsigned> PortaArgumento(const std::string& texto) {
    unsigned porta = 0;
    const char* fim = texto.data() + texto.size();
    const auto [p, erro] = std::from_chars(texto.data(), fim, porta);
    if (texto.empty() || erro != std::errc() || p != fim || porta < 1 || porta > 65535)
        return std::nullopt;
    return porta;
}

void RecusaLogin(const TArgumentos& a) {
    // Any login option given at all is refused, because these options apply only to configurar.
    if (a.servidor || a.porta || a.banco || a.usuario || a.senhaStdin)
        throw EArgumentos(
            "--servidor, --porta, --banco, --usuario e --senha-stdin só valem para configurar.");
}

const TComando& ComandoConfigurar() {
    return kComando;
}

} // namespace trondel
