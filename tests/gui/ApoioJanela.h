#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "app/CampoData.h"
#include "app/ColorGrid.h"
#include "app/Dialogos.h"
#include "app/FProgresso.h"
#include "app/FTrondel.h"
#include "app/GradeNotas.h"
#include "app/Idioma.h"
#include "app/InteracaoQt.h"
#include "db/DmGerente.h"
#include "fiscal/RegistroFiscal.h"
#include "sefaz/RegistroSefaz.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"
#include "settings/IdentificacaoServidor.h"
#include "settings/ProgramDir.h"

namespace trondel::test {

#ifdef _WIN32
// The desktop folder Windows gives the user (no variable moves it).
inline std::string AreaDeTrabalhoWindows() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}
#endif

// Runs f on the first modal dialog that opens, from inside its event loop.
inline void NoDialogo(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

// One application object for the whole test program (offscreen platform), under a locale that is
// not Portuguese, so whatever Qt draws in Portuguese comes from the program itself.
inline QApplication& Aplicacao() {
    static QApplication* app = [] {
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANG", "C.UTF-8");
        static int argc = 1;
        static char nome[] = "test_gui";
        static char* argv[] = {nome, nullptr};
        auto* a = new QApplication(argc, argv);
        IniciaIdioma();
        return a;
    }();
    return *app;
}

// The message boxes of the program, recorded; questions answered from a script (No once it runs out).
class CaixasGravadas : public TCaixasMensagem {
public:
    struct Caixa {
        std::string titulo, texto;
        MessageIcon icone;
        bool pergunta;
        bool simPadrao;
    };
    std::vector<Caixa> caixas;
    std::deque<bool> respostas;

    void Mensagem(const QString& titulo, const QString& texto, MessageIcon icone) override {
        caixas.push_back({titulo.toStdString(), texto.toStdString(), icone, false, false});
    }
    bool Pergunta(const QString& titulo, const QString& texto, MessageIcon icone, bool simPadrao) override {
        caixas.push_back({titulo.toStdString(), texto.toStdString(), icone, true, simPadrao});
        if (respostas.empty())
            return false;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    std::vector<std::string> Textos() const {
        std::vector<std::string> t;
        for (const auto& c : caixas)
            t.push_back(c.texto);
        return t;
    }
};

// The save dialog, answered from a script; an empty answer is a cancel.
class DialogoGravado : public TDialogoSalvar {
public:
    struct Pedido {
        std::string pasta, nome, filtro, titulo;
    };
    std::vector<Pedido> pedidos;
    std::deque<std::string> respostas;

    QString Escolher(QWidget*, const QString& pasta, const QString& nome, const QString& filtro,
                     const QString& titulo) override {
        pedidos.push_back(
            {pasta.toStdString(), nome.toStdString(), filtro.toStdString(), titulo.toStdString()});
        if (respostas.empty())
            throw std::runtime_error("save dialog shown more often than scripted");
        const std::string r = respostas.front();
        respostas.pop_front();
        return QString::fromStdString(r);
    }
};

// A test of the main window: its own database and program folder, the window's interaction with
// recorded boxes and dialog, every process-wide state forgotten before and after.
class JanelaTeste : public ::testing::Test {
protected:
    // A new folder of its own under the system's temporary folder, ending with '/'.
    static std::string PastaNova() {
        static std::random_device acaso;
        for (;;) {
            const auto p =
                std::filesystem::temp_directory_path() / ("trondel-gui-" + std::to_string(acaso()));
            if (std::filesystem::create_directory(p))
                return p.generic_string() + "/";
        }
    }

    void SetUp() override {
        Aplicacao();
        FPasta = PastaNova();
        db.WriteConnectionConf(FPasta);
        Grava("sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n");
        Esquece();
        SetProgramDir(FPasta);
        caixas = std::make_shared<CaixasGravadas>();
        dialogo = std::make_shared<DialogoGravado>();
        DefineCaixasMensagem(caixas);
        DefineDialogoSalvar(dialogo);
        SetUserInteraction(std::make_shared<TInteracaoQt>());
        // The window builds the installation branch's NFC-e service at start, as the program does.
        RegistrarEntidadesFiscais();
        RegistrarEntidadesSefaz();
    }

    void TearDown() override {
        janela.reset();
        TFProgresso::Ocultar(false);
        Esquece();
        DefineCaixasMensagem(nullptr);
        DefineDialogoSalvar(nullptr);
        SetUserInteraction(nullptr);
        SetProgramDir("");
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }

    static void Esquece() {
        DestruirDmGerente();
        TConnectionInfo::Reset();
        TIdentificacaoServidor::Reset();
        TConfigSistemaVEK::DefineLojasLeram("");
    }

    void Grava(const std::string& nome, const std::string& bytes) const {
        std::ofstream(FPasta + nome, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string& Pasta() const { return FPasta; }

    // What the start needs of the installation's branch (2) to build its NFC-e service: its row (an
    // office, so the branch list stays the test's own, when the test made none), its state's web-service
    // row and its NFC-e configuration. Rows the test wrote stay as they are.
    void FilialInstalacao() {
        db.Admin().Execute("insert ignore into nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce) "
                           "values ('SP', 'SP', 'SP')");
        db.Admin().Execute("insert ignore into filial (filial_id, nome, uf, cgc, escritorio) "
                           "values (2, 'Instalacao', 'SP', '12.345.678/0001-95', 'S')");
        db.Admin().Execute("update filial set uf = 'SP' where filial_id = 2 and coalesce(uf, '') = ''");
        db.Admin().Execute("insert ignore into filial_config_nfce (filial_id, ident_ambiente) values (2, 2)");
    }

    // Connected, shown and active, like the program after its start.
    TFTrondel& AbreJanela() {
        FilialInstalacao();
        janela = std::make_unique<TFTrondel>();
        EXPECT_TRUE(janela->FormCreate()) << (caixas->caixas.empty() ? "" : caixas->caixas.back().texto);
        janela->show();
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        return *janela;
    }

    // Chooses the branch by its id in the combo.
    void EscolheFilial(int filialId) {
        const int i = janela->DBFilial->findData(filialId);
        ASSERT_GE(i, 0) << "branch " << filialId << " not in the list";
        janela->DBFilial->setCurrentIndex(i);
    }
    void Periodo(const char* de, const char* ate) {
        janela->dtInicio->DefineTexto(de);
        janela->dtFim->DefineTexto(ate);
    }

    // Rows the test writes straight into the back office's tables.
    void Filial(int id, const std::string& nome, const std::string& cgc = "12.345.678/0001-95",
                const char* apagado = "N", const char* escritorio = "N") {
        db.Admin().Execute(
            "insert into filial (filial_id, nome, cgc, apagado, escritorio) values (?, ?, ?, ?, ?)",
            {Variant(id), Variant(nome), Variant(cgc), Variant(apagado), Variant(escritorio)});
    }
    // An own exit document with its authorised XML (and a cancellation XML when given).
    void NotaPropria(int filial, int id, const std::string& modelo, int numero, const std::string& data,
                     const std::string& chave, const std::string& razao, const std::string& xml,
                     const std::string& xmlCanc = "", const char* cancelada = "N") {
        db.Admin().Execute(
            "insert into nota_fiscal (filial_id, nota_fiscal_id, data_emissao, data_saida_entrada, "
            "entrada_saida, num_nota, modelo, razao_dest, conferida, chave, cancelada) "
            "values (?, ?, ?, ?, 'S', ?, ?, ?, 'S', ?, ?)",
            {Variant(filial), Variant(id), Variant(data), Variant(data), Variant(numero), Variant(modelo),
             Variant(razao), Variant(chave), Variant(cancelada)});
        if (!xml.empty())
            db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml) values (?, ?, ?)",
                               {Variant(filial), Variant(id), Variant(xml)});
        if (!xmlCanc.empty())
            db.Admin().Execute(
                "insert into xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) values (?, ?, ?)",
                {Variant(filial), Variant(id), Variant(xmlCanc)});
    }
    // A supplier's NF-e entered by the branch, with the supplier's XML.
    void NotaTerceiro(int filial, int id, int numero, const std::string& data, const std::string& chave,
                      const std::string& razao, const std::string& xml) {
        const int fornecedor = 900 + id;
        db.Admin().Execute(
            "insert into nota_fiscal (filial_id, nota_fiscal_id, data_emissao, data_saida_entrada, "
            "entrada_saida, num_nota, modelo, razao_dest, conferida, chave, fornece_id) "
            "values (?, ?, ?, ?, 'E', ?, '55', ?, 'S', '', ?)",
            {Variant(filial), Variant(id), Variant(data), Variant(data), Variant(numero), Variant(razao),
             Variant(fornecedor)});
        db.Admin().Execute(
            "insert into nfe_cab (nfe_cab_id, filfisica_id, fillogica_id, fornece_id, numnota, "
            "chave_nfe) values (?, ?, ?, ?, ?, ?)",
            {Variant(id), Variant(filial), Variant(filial), Variant(fornecedor), Variant(numero),
             Variant(chave)});
        db.Admin().Execute("insert into nfe_cab_xml (filfisica_id, nfe_cab_id, imagem_nfe) values (?, ?, ?)",
                           {Variant(filial), Variant(id), Variant(xml)});
    }
    // A CF-e-SAT coupon with its XML.
    void CupomSat(int filial, int id, int numero, const std::string& data, const std::string& chave,
                  const std::string& xml) {
        db.Admin().Execute(
            "insert into sat_cfe (sat_cfe_id, filial_id, chave_cfe, num_cfe, dt_emissao, nome_dest) "
            "values (?, ?, ?, ?, ?, '')",
            {Variant(id), Variant(filial), Variant(chave), Variant(numero), Variant(data)});
        db.Admin().Execute("insert into sat_cfe_xml (sat_cfe_id, arquivo_cfe) values (?, ?)",
                           {Variant(id), Variant(xml)});
    }

    // Keys of the listed rows, in grid order.
    std::vector<std::string> Chaves() const {
        std::vector<std::string> c;
        for (int i = 0; i < janela->Modelo()->rowCount(); ++i)
            c.push_back(janela->Modelo()->Linha(i).chave);
        return c;
    }

    // A key pressed in the grid, as the user does it.
    void Tecla(Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        janela->Grid->setFocus();
        QTest::keyClick(QApplication::focusWidget(), tecla, mod);
    }
    void ClicaTitulo(int coluna) {
        QHeaderView* h = janela->Grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + 5, 10));
    }

    // The widget that really takes the focus for w.
    static QWidget* Alvo(QWidget* w) { return w->focusProxy() ? w->focusProxy() : w; }

    TestDatabase db;
    std::unique_ptr<TFTrondel> janela;
    std::shared_ptr<CaixasGravadas> caixas;
    std::shared_ptr<DialogoGravado> dialogo;

private:
    std::string FPasta;
};

} // namespace trondel::test
