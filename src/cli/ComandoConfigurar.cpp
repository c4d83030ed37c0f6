#include "cli/ComandoConfigurar.h"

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

std::string Apara(const std::string& t) {
    const auto b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// One line typed at the terminal without showing it.
bool LeSemEco(std::istream& in, std::string& linha) {
    const TEcoDesligado semEco;
    return static_cast<bool>(std::getline(in, linha));
}

} // namespace

int ExecutaConfigurar(const TArgumentos& a, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string arquivo = TConnectionInfo::ConfFileName();
    std::string atual;
    try {
        atual = TConnectionInfo::TextoAtual(arquivo);
    } catch (const std::exception& e) {
        err << LinhasTerminal(e.what()) << std::endl;
        return SaidaErro;
    }
    // The current file's values are the defaults, even when some other value of it is unusable.
    const TIniFile ini(arquivo, atual);
    auto atualDe = [&](const char* chave) {
        return TConnectionInfo::HexDecode(ini.ReadString("connection", chave, ""));
    };
    // With the password on stdin, nothing else is read from there.
    const bool pergunta = EhTerminal(EFluxo::Entrada) && !a.senhaStdin;

    try {
        auto valor = [&](const char* rotulo, const char* opcao, const std::optional<std::string>& dado,
                         const std::string& padrao) {
            if (dado)
                return Apara(*dado);
            if (!pergunta) {
                if (padrao.empty())
                    throw EFaltaValor(std::string("Informe ") + opcao +
                                      " (ou rode configurar num terminal).");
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
        login.servidor = valor("Servidor", "--servidor", a.servidor, atualDe("DatabaseIP"));
        const std::string portaAtual = atualDe("Porta");
        const std::string porta =
            valor("Porta", "--porta", a.porta, portaAtual.empty() ? "3306" : portaAtual);
        login.banco = valor("Banco de dados", "--banco", a.banco, atualDe("Databasename"));
        login.usuario = valor("Usuário", "--usuario", a.usuario, atualDe("Usuario"));
        if (login.servidor.empty() || login.banco.empty() || login.usuario.empty())
            throw EFaltaValor("Servidor, banco de dados e usuário não podem ficar vazios.");
        const auto numero = PortaArgumento(porta);
        if (!numero)
            throw EFaltaValor("Porta inválida: " + porta + " (use um número de 1 a 65535).");
        login.porta = *numero;

        if (const auto senha = VariavelAmbiente("TRONDEL_SENHA")) {
            login.senha = *senha;
        } else if (a.senhaStdin) {
            if (!std::getline(in, login.senha))
                throw EFaltaValor("--senha-stdin: a entrada padrão não trouxe a senha.");
            if (!login.senha.empty() && login.senha.back() == '\r')
                login.senha.pop_back();
        } else if (pergunta) {
            const bool temAtual = ini.ValueExists("connection", "Senha");
            err << (temAtual ? "Senha (Enter mantém a atual): " : "Senha: ") << std::flush;
            const bool lida = LeSemEco(in, login.senha);
            err << std::endl;
            if (!lida)
                throw EFaltaValor("Informe a senha.");
            if (login.senha.empty() && temAtual)
                login.senha = atualDe("Senha");
        } else {
            throw EFaltaValor("Informe a senha: em TRONDEL_SENHA, com --senha-stdin ou num terminal.");
        }

        // Read back as the program will read it, then tried as the program will log in.
        const std::string texto = TConnectionInfo::TextoComLogin(atual, login);
        std::unique_ptr<TConnectionInfo> novo;
        try {
            novo = TConnectionInfo::FromText(arquivo, texto);
        } catch (const std::exception& e) {
            err << LinhasTerminal(e.what()) << "\nNada foi gravado." << std::endl;
            return SaidaErro;
        }
        try {
            SqlConnection conexao(novo->ParamsModuloDados());
        } catch (const std::exception& e) {
            err << "Erro ao conectar ao banco de dados.\n"
                << LinhasTerminal(e.what()) << "\nNada foi gravado em " << arquivo << "." << std::endl;
            return SaidaErro;
        }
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

} // namespace trondel
