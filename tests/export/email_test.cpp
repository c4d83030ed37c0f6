/*
 * Tests sending an exported archive to the branch's accountant through EnviaParaContador, against
 * a local ServidorSmtp that records what it accepted. The fixture writes a 300 KiB random archive
 * and points the TLS check at the test CA; each test builds a TContatoFilial, sends, and checks
 * the message, the attachment bytes and that the archive is unchanged. Refused sends surface as
 * EEnvioEmail, whose text Erro returns.
 */
#include <filesystem>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../filial/CifraTeste.h"
#include "../settings/SettingsFolder.h"
#include "ApoioExportacao.h"
#include "ServidorSefaz.h"
#include "ServidorSmtp.h"
#include "contador/EnvioEmail.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kUsuario = "loja@farmacia.test";
const std::string kContador = "contador@escritorio.test";
// The server's password in UTF-8; the back office stores it in latin1.
const std::string kSenha = "maçã verde";
// The same password as latin1 bytes; the server is given kSenha, so a login only succeeds when the
// stored bytes are turned into UTF-8.
const std::string kSenhaLatin1 = "ma\xE7\xE3 verde";
const std::string kChave = "chave-de-teste";
const std::string kNomeArquivo = "XMLs_11222333000181_01052024_31052024.zip";

TContatoFilial Filial(int porta, bool sslTls) {
    TContatoFilial f;
    f.filialId = 2;
    f.nome = "Drogaria São João do Centro Histórico";
    f.cnpj = "11222333000181";
    f.nomeContador = "João Contábil";
    f.emailContador = kContador;
    f.emailNFe = kUsuario;
    f.hostEmail = "127.0.0.1";
    f.portaEmail = porta;
    f.senhaEmail = kSenhaLatin1;
    f.sslTls = sslTls;
    return f;
}

// Bytes no text handling would keep intact.
std::string Binario(std::size_t tamanho) {
    // A fixed seed keeps the bytes the same on every run.
    std::mt19937 gerador(7);
    std::string r(tamanho, '\0');
    for (char& c : r)
        c = static_cast<char>(gerador());
    // The count 7 is needed because the literal holds a NUL; it plants an SMTP end-of-data line, a
    // NUL and a bare LF at offset 100, which dot-stuffing or line-ending mistakes would alter.
    return r.replace(100, 7, "\r\n.\r\n\0\n", 7);
}

class Email : public ::testing::Test {
protected:
    Email() {
        envio.arquivo = pasta.Caminho() + kNomeArquivo;
        envio.inicio = "01/05/2024";
        envio.fim = "31/05/2024";
        envio.resumo = "Documentos exportados: 1.234\nCanceladas: 5\n";
        GravaArquivo(envio.arquivo, conteudo);
        // Without the test CA the server's certificate would not verify and every send would fail.
        config.cadeiaCa = ArquivoPki("ca.pem");
    }

    // Uses the fixture's envio and config, so a test may change either before calling.
    TResultadoEnvio Envia(const TContatoFilial& f) { return EnviaParaContador(f, envio, config); }

    // The message of the EEnvioEmail raised, empty when none was.
    std::string Erro(const TContatoFilial& f) {
        try {
            Envia(f);
        } catch (const EEnvioEmail& e) {
            return e.what();
        }
        return {};
    }

    PastaTemporaria pasta;
    const std::string conteudo = Binario(300 * 1024);
    TEnvioContador envio;
    TConfigEmail config;
};

TEST_F(Email, SettingsFromSistemaVekIni) {
    SettingsFolder ini;
    // Each row is an ini text and what TConfigEmail::DoIni must read: 20 MiB, no CA and 120 s when
    // the section is missing; limite_mb of 0 or below and a non-numeric or negative tempo_limite_s
    // fall back to those; sim and S count as enciphered; a relative cadeia_ca with a backslash
    // becomes ProgramDir() + "certs/ca.pem" while an absolute one is kept.
    const struct {
        const char* texto;
        bool senhaCifrada;
        uint64_t limiteBytes;
        std::string cadeiaCa;
        long tempoLimiteS;
    } casos[] = {
        {"", false, 20ull << 20, "", 120},
        {"[email]\r\nsenha_cifrada=sim\r\nlimite_mb=5\r\ncadeia_ca=certs\\ca.pem\r\ntempo_limite_s=30\r\n",
         true, 5ull << 20, ProgramDir() + "certs/ca.pem", 30},
        {"[email]\r\nsenha_cifrada=S\r\nlimite_mb=0\r\ncadeia_ca=/etc/ca.pem\r\ntempo_limite_s=abc\r\n", true,
         20ull << 20, "/etc/ca.pem", 120},
        {"[email]\r\nsenha_cifrada=nao\r\nlimite_mb=-3\r\ntempo_limite_s=-1\r\n", false, 20ull << 20, "",
         120},
    };
    for (const auto& c : casos) {
        ini.Write("sistema_vek.ini", c.texto);
        const TConfigEmail lido = TConfigEmail::DoIni();
        EXPECT_EQ(lido.senhaCifrada, c.senhaCifrada) << c.texto;
        EXPECT_EQ(lido.limiteBytes, c.limiteBytes) << c.texto;
        EXPECT_EQ(lido.cadeiaCa, c.cadeiaCa) << c.texto;
        EXPECT_EQ(lido.tempoLimiteS, c.tempoLimiteS) << c.texto;
    }
}

TEST_F(Email, SendsTheArchiveOverStartTlsAndImplicitTls) {
    SettingsFolder ini;
    // cadeia_ca=ca.pem below is relative, so the CA is copied into the settings folder for it to
    // be found.
    fs::copy_file(ArquivoPki("ca.pem"), ini.Path() + "/ca.pem");
    const struct {
        const char* nome;
        ModoSmtp modo;
        bool sslTls, cifrada;
    } casos[] = {
        {"STARTTLS, password as stored", ModoSmtp::StartTls, false, false},
        {"implicit TLS, password enciphered", ModoSmtp::Tls, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ini.Write("sistema_vek.ini",
                  std::string("[cifra]\r\nchave=") + kChave +
                      "\r\n[email]\r\ncadeia_ca=ca.pem\r\nsenha_cifrada=" + (c.cifrada ? "1" : "0") + "\r\n");
        config = TConfigEmail::DoIni();
        ServidorSmtp servidor(c.modo, kUsuario, kSenha);
        TContatoFilial f = Filial(servidor.Porta(), c.sslTls);
        // The enciphered form of the latin1 bytes under the key written to [cifra] chave.
        if (c.cifrada)
            f.senhaEmail = Cifrar(kSenhaLatin1, kChave, 77);

        const TResultadoEnvio r = Envia(f);
        EXPECT_TRUE(r.anexado);
        EXPECT_THAT(r.mensagem, AllOf(HasSubstr(kContador), HasSubstr(kNomeArquivo)));

        const auto mensagens = servidor.Mensagens();
        ASSERT_EQ(mensagens.size(), 1u);
        const MensagemSmtp& m = mensagens[0];
        EXPECT_EQ(m.mailFrom, kUsuario);
        EXPECT_EQ(m.rcptTos, std::vector<std::string>{kContador});
        // The CNPJ is shown formatted, 11222333000181 as 11.222.333/0001-81, and the subject names
        // the period.
        EXPECT_EQ(m.subject, "XMLs fiscais Drogaria São João do Centro Histórico (CNPJ 11.222.333/0001-81) - "
                             "01/05/2024 a 31/05/2024");
        EXPECT_EQ(m.to, "João Contábil <" + kContador + ">");
        EXPECT_THAT(m.from, HasSubstr("<" + kUsuario + ">"));
        EXPECT_THAT(m.cabecalhos,
                    IsSupersetOf({"Date", "Message-ID", "MIME-Version", "From", "To", "Subject"}));
        EXPECT_THAT(m.body, StartsWith("Prezado(a) João Contábil,\n"));
        EXPECT_THAT(m.body,
                    AllOf(HasSubstr(kNomeArquivo), HasSubstr("2 - Drogaria São João do Centro Histórico"),
                          HasSubstr("01/05/2024 a 31/05/2024"),
                          HasSubstr("\nDocumentos exportados: 1.234\nCanceladas: 5\n"),
                          EndsWith("\nEnviado pelo Trondel\n")));
        ASSERT_TRUE(m.temAnexo);
        EXPECT_EQ(m.anexoNome, kNomeArquivo);
        EXPECT_EQ(m.anexoTipo, "application/zip");
        // Compared as a boolean, so a failure prints the note rather than both 300 KiB strings.
        EXPECT_TRUE(m.anexo == conteudo) << "the attachment differs from the archive";
        EXPECT_TRUE(LeArquivo(envio.arquivo) == conteudo) << "the archive was changed";
    }
}

TEST_F(Email, WithoutAccountantNameTheGreetingIsGeneric) {
    ServidorSmtp servidor(ModoSmtp::StartTls, kUsuario, kSenha);
    TContatoFilial f = Filial(servidor.Porta(), false);
    f.nomeContador.clear();
    Envia(f);
    const auto mensagens = servidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    // With nomeContador empty the greeting is generic and To carries the bare address.
    EXPECT_THAT(mensagens[0].body, StartsWith("Prezado(a) contador(a),\n"));
    EXPECT_EQ(mensagens[0].to, kContador);
}

TEST_F(Email, ArchiveOverTheLimitGoesAsItsPathOnly) {
    ServidorSmtp servidor(ModoSmtp::StartTls, kUsuario, kSenha);
    // 1600000 bytes against a 1 MiB limit: 1600000 / 1048576 is about 1.53, which the body rounds
    // to one decimal with a comma as 1,6 MB.
    GravaArquivo(envio.arquivo, Binario(1600000)); // 1,53 MB
    config.limiteBytes = 1 << 20;

    const TResultadoEnvio r = Envia(Filial(servidor.Porta(), false));
    // The message still goes, without the attachment but with the archive's path and the summary.
    EXPECT_FALSE(r.anexado);
    EXPECT_THAT(r.mensagem, AllOf(HasSubstr("sem o arquivo " + kNomeArquivo), HasSubstr(envio.arquivo)));
    const auto mensagens = servidor.Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_FALSE(mensagens[0].temAnexo);
    EXPECT_THAT(mensagens[0].body,
                HasSubstr("O arquivo " + kNomeArquivo +
                          " (1,6 MB) passa do limite de 1 MB para anexos e não foi anexado; "
                          "ele está em " +
                          envio.arquivo + "."));
    EXPECT_THAT(mensagens[0].body, HasSubstr("Documentos exportados: 1.234"));
}

TEST_F(Email, ServerFailuresAreClearAndNeverShowThePassword) {
    ServidorSmtp servidor(ModoSmtp::StartTls, kUsuario, kSenha);
    const std::string servidorPorta = "127.0.0.1:" + std::to_string(servidor.Porta());

    TContatoFilial errada = Filial(servidor.Porta(), false);
    errada.senhaEmail = "senha-errada-987";
    // A wrong password is reported with the server and the user, and the text must not echo it.
    const std::string recusada = Erro(errada);
    EXPECT_THAT(recusada, AllOf(HasSubstr("O servidor de e-mail " + servidorPorta +
                                          " recusou o usuário ou a senha de " + kUsuario),
                                Not(HasSubstr("senha-errada-987"))));

    // With no CA configured the server's certificate is not trusted, and the error points at the
    // [email] cadeia_ca setting.
    config.cadeiaCa.clear();
    const std::string naoConfiavel = Erro(Filial(servidor.Porta(), false));
    EXPECT_THAT(naoConfiavel,
                AllOf(HasSubstr("O certificado do servidor de e-mail " + servidorPorta + " não é confiável"),
                      HasSubstr("[email] cadeia_ca"), Not(HasSubstr(kSenha))));

    // Neither failure delivers a message.
    EXPECT_TRUE(servidor.Mensagens().empty());
    EXPECT_TRUE(LeArquivo(envio.arquivo) == conteudo) << "the archive was changed";
}

TEST_F(Email, BadBranchDataIsRefusedBeforeConnecting) {
    // nothing listens on port 9: a connection attempt would fail with another message
    const auto com = [](auto muda) {
        TContatoFilial f = Filial(9, false);
        f.nome = "Centro";
        muda(f);
        return f;
    };
    // Each case breaks one field and expects a message naming its column; addresses with line
    // breaks, a second recipient, a display name, blanks or no @ are refused, and the host must
    // carry no user or path.
    const struct {
        const char* nome;
        TContatoFilial filial;
        std::string mensagem;
    } casos[] = {
        {"no accountant e-mail", com([](auto& f) { f.emailContador.clear(); }),
         "A filial 2 - Centro não tem e-mail do contador cadastrado (email_cont); o arquivo não foi "
         "enviado."},
        {"no mail server", com([](auto& f) { f.hostEmail.clear(); }), "(host_email_nfe)"},
        {"no sender", com([](auto& f) { f.emailNFe.clear(); }), "(email_nfe)"},
        {"header line injected", com([](auto& f) { f.emailContador = kContador + "\r\nBcc: outro@x.test"; }),
         "(email_cont) não é um endereço simples"},
        {"second recipient", com([](auto& f) { f.emailContador = kContador + ",outro@x.test"; }),
         "(email_cont) não é um endereço simples"},
        {"name and address", com([](auto& f) { f.emailContador = "Contador <" + kContador + ">"; }),
         "(email_cont) não é um endereço simples"},
        {"blank inside", com([](auto& f) { f.emailContador = "contador @escritorio.test"; }),
         "(email_cont) não é um endereço simples"},
        {"no @", com([](auto& f) { f.emailContador = "contador.escritorio.test"; }),
         "(email_cont) não é um endereço simples"},
        {"envelope command injected",
         com([](auto& f) { f.emailNFe = kUsuario + "\nRCPT TO:<outro@x.test>"; }),
         "(email_nfe) não é um endereço simples"},
        {"host with credentials", com([](auto& f) { f.hostEmail = "usuario@127.0.0.1"; }),
         "(host_email_nfe)"},
        {"host with a path", com([](auto& f) { f.hostEmail = "127.0.0.1/x"; }), "(host_email_nfe)"},
    };
    // Every refusal also says the archive was not sent.
    for (const auto& c : casos)
        EXPECT_THAT(Erro(c.filial), AllOf(HasSubstr(c.mensagem), HasSubstr("não foi enviado"))) << c.nome;

    // A missing archive is refused too, with its path in the message.
    envio.arquivo = pasta.Caminho() + "falta.zip";
    EXPECT_THAT(Erro(com([](auto&) {})), HasSubstr("O arquivo " + envio.arquivo + " não existe"));
}

} // namespace
} // namespace trondel::test
