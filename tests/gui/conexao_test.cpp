// The connection dialog: opened by a start that cannot log in, "Testar" naming what failed, the file
// written hex-encoded only for a login that works, the stored password never shown.
#include <QSpinBox>

#include "ApoioJanela.h"
#include "app/DialogoConexao.h"
#include "app/Programa.h"
#include "db/ModulosAdicionais.h"

namespace trondel::test {
namespace {

// The dialog as the start opens it: each reason recorded, answered by a script.
class ConexaoGravada : public TConfiguraConexao {
public:
    // One entry per Abrir call, holding the reason passed in; the window's own button passes an
    // empty reason.
    std::vector<std::string> motivos;
    // By default the dialog answers as cancelled.
    std::function<bool()> resposta = [] { return false; };
    bool Abrir(QWidget*, const std::string& motivo) override {
        motivos.push_back(motivo);
        // The scripted answer is the dialog's outcome; true after writing a good file lets the
        // start go on.
        return resposta();
    }
};

struct Login {
    std::string servidor;
    unsigned porta;
    std::string banco, usuario, senha;
};

class ConexaoJanela : public JanelaTeste {
protected:
    // The recorder is installed after the base setup, so a start that cannot log in opens it
    // instead of a real dialog.
    void SetUp() override {
        JanelaTeste::SetUp();
        conexao = std::make_shared<ConexaoGravada>();
        DefineConfiguraConexao(conexao);
    }
    void TearDown() override {
        // The recorder is removed and the modules are destroyed before the base forgets the rest
        // of the shared state.
        DefineConfiguraConexao(nullptr);
        DestruirModulos();
        JanelaTeste::TearDown();
    }

    // The login that works: the test database's own parameters.
    Login Certo() const {
        const ConnectParams p = db.Params();
        return {p.host, p.port, p.database, p.user, p.password};
    }
    // Every value, the port included as decimal text, goes through HexOf; UsuarioPadrao gets the
    // same user.
    void GravaConf(const Login& l) const {
        Grava("connection.conf",
              "[connection]\r\nDatabaseIP=" + HexOf(l.servidor) +
                  "\r\nPorta=" + HexOf(std::to_string(l.porta)) + "\r\nDatabasename=" + HexOf(l.banco) +
                  "\r\nUsuario=" + HexOf(l.usuario) + "\r\nUsuarioPadrao=" + HexOf(l.usuario) +
                  "\r\nSenha=" + HexOf(l.senha) + "\r\n");
    }
    // Read in binary, so the CRLF line ends stay as written.
    std::string LeConf() const {
        std::ifstream in(Pasta() + "connection.conf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The ways a login fails, each with the words that must name it.
    struct Falha {
        const char* nome;
        std::function<void(Login&)> estraga;
        const char* trecho;
    };
    // Each entry breaks one field of the working login: port 1, an extra character in the
    // password, or a suffix on the database name.
    static std::vector<Falha> Falhas() {
        return {
            {"servidor fora do ar", [](Login& l) { l.porta = 1; }, "fora do ar ou não pode ser alcançado"},
            {"senha errada", [](Login& l) { l.senha += "x"; }, "recusou o usuário ou a senha"},
            {"banco inexistente", [](Login& l) { l.banco += "_nao_existe"; },
             "O banco de dados não existe nesse servidor"},
        };
    }

    std::shared_ptr<ConexaoGravada> conexao;
};

TEST_F(ConexaoJanela, AStartThatCannotLogInOpensTheDialogSayingWhyAndEndsWhenItIsCancelled) {
    auto casos = Falhas();
    // A fourth case removes the file instead of spoiling it; its null estraga takes that branch.
    casos.push_back({"sem connection.conf", nullptr, "connection.conf\" não existe"});
    for (const Falha& f : casos) {
        SCOPED_TRACE(f.nome);
        conexao->motivos.clear();
        Login l = Certo();
        if (f.estraga) {
            f.estraga(l);
            GravaConf(l);
        } else {
            std::filesystem::remove(Pasta() + "connection.conf");
        }
        // The default answer cancels the dialog, so the start must report failure.
        EXPECT_FALSE(PreparaInicio());
        ASSERT_EQ(conexao->motivos.size(), 1u);
        // rfind at position 0 checks that the reason begins with the general line, before the
        // specific words.
        EXPECT_EQ(conexao->motivos[0].rfind("Erro ao conectar ao banco de dados.\r\n", 0), 0u);
        EXPECT_NE(conexao->motivos[0].find(f.trecho), std::string::npos) << conexao->motivos[0];
        // The failure must reach only the dialog, never a message box.
        EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
        // Clears the cached connection state, so the next case reads the file again.
        Esquece();
    }
}

TEST_F(ConexaoJanela, WhatTheDialogSavesIsReadAgainAndTheStartGoesOn) {
    std::filesystem::remove(Pasta() + "connection.conf");
    // The answer writes a good file and reports it as saved, so the start reads it again and
    // succeeds after a single dialog.
    conexao->resposta = [this] {
        GravaConf(Certo());
        return true;
    };
    EXPECT_TRUE(PreparaInicio());
    EXPECT_EQ(conexao->motivos.size(), 1u);
    EXPECT_EQ(TConnectionInfo::Instance().Databasename(), db.Params().database);
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
}

// Fills every field of the dialog from the login, as a user would type it.
void Preenche(TDialogoConexao& d, const Login& l) {
    d.edtServidor->setText(QString::fromStdString(l.servidor));
    d.edtPorta->setValue(int(l.porta));
    d.edtBanco->setText(QString::fromStdString(l.banco));
    d.edtUsuario->setText(QString::fromStdString(l.usuario));
    d.edtSenha->setText(QString::fromStdString(l.senha));
}

TEST_F(ConexaoJanela, TestarNamesWhatFailedAndGravarWritesNothingThen) {
    std::filesystem::remove(Pasta() + "connection.conf");
    for (const Falha& f : Falhas()) {
        SCOPED_TRACE(f.nome);
        TDialogoConexao d;
        Login l = Certo();
        f.estraga(l);
        Preenche(d, l);
        QTest::mouseClick(d.btnTestar, Qt::LeftButton);
        EXPECT_NE(d.lblResultado->text().toStdString().find(f.trecho), std::string::npos)
            << d.lblResultado->text().toStdString();
        // Gravar tests the login first: a failing one keeps the same reason, leaves the dialog not
        // accepted and creates no file.
        QTest::mouseClick(d.btnGravar, Qt::LeftButton);
        EXPECT_NE(d.lblResultado->text().toStdString().find(f.trecho), std::string::npos);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_FALSE(std::filesystem::exists(Pasta() + "connection.conf"));
    }
    TDialogoConexao d;
    // An empty server is refused before any connection is tried.
    Preenche(d, {"", 3306, "banco", "usuario", "s"});
    QTest::mouseClick(d.btnTestar, Qt::LeftButton);
    EXPECT_EQ(d.lblResultado->text().toStdString(),
              "Servidor, banco de dados e usuário não podem ficar vazios.");
}

TEST_F(ConexaoJanela, GravarWritesTheLoginHexEncodedKeepingTheOtherLinesAndNeverShowsThePassword) {
    const Login l = Certo();
    // The file points at a wrong server but keeps the working password and an unrelated
    // TempoConexao entry.
    Grava("connection.conf", "[connection]\r\nDatabaseIP=" + HexOf("outro") + "\r\nSenha=" + HexOf(l.senha) +
                                 "\r\nTempoConexao=" + HexOf("7") + "\r\n");
    TDialogoConexao d;
    EXPECT_EQ(d.edtServidor->text().toStdString(), "outro");
    // The stored password is not put in the field: the field starts empty, with a placeholder and
    // masked echo.
    EXPECT_TRUE(d.edtSenha->text().isEmpty());
    EXPECT_FALSE(d.edtSenha->placeholderText().isEmpty());
    EXPECT_EQ(d.edtSenha->echoMode(), QLineEdit::Password);
    // The password left empty keeps the stored one, which logs in.
    Login semSenha = l;
    semSenha.senha.clear();
    Preenche(d, semSenha);
    QTest::mouseClick(d.btnGravar, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted) << d.lblResultado->text().toStdString();

    const std::string conf = LeConf();
    // Each saved entry must appear as its own CRLF-ended line, and the unrelated TempoConexao line
    // must survive.
    for (const auto& linha : {"DatabaseIP=" + HexOf(l.servidor), "Porta=" + HexOf(std::to_string(l.porta)),
                              "Databasename=" + HexOf(l.banco), "Usuario=" + HexOf(l.usuario),
                              "Senha=" + HexOf(l.senha), std::string("TempoConexao=") + HexOf("7")})
        EXPECT_NE(conf.find(linha + "\r\n"), std::string::npos) << linha << "\n" << conf;
    // The database name must not appear unencoded anywhere in the file.
    EXPECT_EQ(conf.find(l.banco), std::string::npos) << "a value in the clear";
    // The saved login is loaded into TConnectionInfo at once.
    EXPECT_EQ(TConnectionInfo::Instance().Databasename(), l.banco);
}

TEST_F(ConexaoJanela, TheWindowOpensTheDialogAndSaysTheNewLoginCountsFromTheNextStart) {
    TFTrondel& j = AbreJanela();
    conexao->resposta = [] { return true; };
    QTest::mouseClick(j.btnConexao, Qt::LeftButton);
    // The window passes an empty reason, unlike the start.
    ASSERT_EQ(conexao->motivos, std::vector<std::string>{""});
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].texto,
              "Conexão gravada. Ela vale a partir da próxima vez que o Trondel for aberto.");
}

} // namespace
} // namespace trondel::test
