// The export as the main window runs it: progress window, save dialog, final search.
#include "app/FTrondel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>

#include "app/CampoData.h"
#include "app/Dialogos.h"
#include "app/FProgresso.h"
#include "app/InteracaoQt.h"
#include "app/TextoBanco.h"
#include "contador/ContatoFilial.h"
#include "contador/EnvioEmail.h"
#include "export/FonteDfe.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Paths are bytes on this system; Qt holds them as text.
std::string Caminho(const QString& texto) {
    return QFile::encodeName(texto).toStdString();
}
QString Caminho(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A date of the last search as the texts show it ("01/11/2026").
std::string DataPesquisada(const std::string& texto) {
    return LeData(texto).value_or(TDateTime()).Format("dd/mm/yyyy");
}

// The mail can only go through the branch's own server, as its mailbox, to its accountant.
bool EnvioPossivel(const TContatoFilial& contato) {
    return !contato.emailContador.empty() && !contato.emailNFe.empty() && !contato.hostEmail.empty();
}

} // namespace

class TFTrondel::TFrente : public IFrenteExportacao {
public:
    explicit TFrente(TFTrondel& janela) : FJanela(janela) { FRelogio.start(); }

    void ExibeProgresso(const std::string& mensagem) override {
        TFProgresso::Exibir(mensagem);
        TFProgresso::BloqueiaAltF4();
        FJanela.Grid->setUpdatesEnabled(false);
    }

    void OcultaProgresso() override {
        FJanela.Grid->setUpdatesEnabled(true);
        TFProgresso::Ocultar(true);
        TFProgresso::LiberaAltF4();
    }

    void Andamento(int64_t, int64_t) override {
        // Keep the screen painting without paying for it on every row.
        if (FRelogio.elapsed() >= 40) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            FRelogio.restart();
        }
    }

    void Situacao(const std::string& texto) override {
        TFProgresso::DefineSituacao(texto);
        // Painted now: a wait or a long statement may follow.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        FRelogio.restart();
    }

    std::optional<std::string> EscolheArquivoZip(const std::string& nomeSugerido,
                                                 const std::string& pastaInicial) override {
        // The archive keeps its name whatever is typed: only the folder is asked for.
        const QString escolhido = DialogoSalvar().Escolher(
            &FJanela, Caminho(pastaInicial), Caminho(nomeSugerido), "Arquivos ZIP (*.zip)",
            QString::fromUtf8("Escolha a pasta para ") + Caminho(nomeSugerido));
        if (escolhido.isEmpty())
            return std::nullopt;
        return Caminho(escolhido);
    }

    std::string PastaDesktop() override {
        // Many Linux desktops have no such folder; the dialog then starts at home.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return Caminho(QDir(desktop).exists() ? desktop : QDir::homePath());
    }

    void RefazPesquisa() override { FJanela.btnPesquisarClick(); }

private:
    TFTrondel& FJanela;
    QElapsedTimer FRelogio;
};

void TFTrondel::btnExportarTodosClick() {
    if (!TemListagem())
        return;
    btnExportarTodos->setEnabled(false);
    GeraZip(false);
    // The final search may have found nothing; the buttons follow the listing.
    btnExportarTodos->setEnabled(FQtdeRegistros() > 0);
}

void TFTrondel::btnExportarSomenteMarcadosClick() {
    if (!TemListagem())
        return;
    if (FQtdeMarcados() == 0) {
        MensagemAlerta("Não existem notas marcadas.");
        return;
    }
    btnExportarSomenteMarcados->setEnabled(false);
    GeraZip(true);
    btnExportarSomenteMarcados->setEnabled(FQtdeRegistros() > 0);
}

void TFTrondel::GeraZip(bool somenteMarcados) {
    // A failed search leaves no listing table to read the documents from.
    if (!TemListagem())
        return;
    FOcupado = true;
    try {
        TFrente frente(*this);
        TExportacaoXml exportacao(*FPesquisa, frente, FRecupera);
        // The NF-e against the branch that the back office lacks go with the whole listing only.
        if (!somenteMarcados)
            exportacao.AcrescentaFonte(std::make_shared<TFonteDfe>(*FPesquisa));
        TExportacaoXml::Opcoes opcoes;
        // The period of the search that made the listing: the fields may have changed since.
        const TFiltrosPesquisa& pesquisada = FPesquisa->UltimosFiltros();
        opcoes.dataInicio = LeData(pesquisada.dataInicio).value_or(TDateTime());
        opcoes.dataFim = LeData(pesquisada.dataFim).value_or(TDateTime());
        opcoes.contaDocumentos = true;
        opcoes.semConsulta = chkSemConsulta->isChecked();
        // For accountants whose import tool takes nothing but the XML folders.
        opcoes.semRelatorio = TConfigSistemaVEK::LerBool("trondel", "sem_relatorio", false);
        const auto saida = exportacao.GeraZip(somenteMarcados, opcoes);
        if (saida.resultado == TResultadoExportacao::ArquivoGerado)
            OfereceEnvio(saida, frente);
    } catch (const std::exception& e) {
        FOcupado = false;
        ErroGeral(e);
        return;
    }
    FOcupado = false;
}

void TFTrondel::OfereceEnvio(const TSaidaExportacao& saida, IFrenteExportacao& frente) {
    const TContatoFilial contato = LeContatoFilial(FPesquisa->Conexao(), FPesquisa->FilialId());
    if (!EnvioPossivel(contato) ||
        !Confirma("Deseja enviar o arquivo para o contador (" + contato.emailContador + ")?", true,
                  "Confirmação"))
        return;
    TResultadoEnvio envio;
    frente.ExibeProgresso("Enviando o arquivo para " + contato.emailContador + "...");
    try {
        envio = EnviaParaContador(contato,
                                  {saida.destino, DataPesquisada(FPesquisa->UltimosFiltros().dataInicio),
                                   DataPesquisada(FPesquisa->UltimosFiltros().dataFim), saida.resumo},
                                  TConfigEmail::DoIni());
    } catch (const EEnvioEmail& e) {
        frente.OcultaProgresso();
        MensagemErro(std::string(e.what()) + "\r\nO arquivo continua em \"" + saida.destino + "\".");
        return;
    }
    frente.OcultaProgresso();
    MensagemInformacao(envio.mensagem);
}

} // namespace trondel
