// Search, marking and the filter fields of the main window.
#include "app/FTrondel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "app/CampoData.h"
#include "app/FProgresso.h"
#include "app/GradeNotas.h"
#include "app/InteracaoQt.h"
#include "app/TextoBanco.h"
#include "framework/TextHelpers.h"

namespace trondel {

namespace {

struct CursorEspera {
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

// A date field holding text that is no date says so, with the form it takes; an empty one keeps the
// plain request for the date.
std::string AvisoFiltro(const TAvisoFiltro& aviso, const TFiltrosPesquisa& f) {
    const bool inicio = aviso.campo == TCampoFiltro::DataInicio;
    if (!inicio && aviso.campo != TCampoFiltro::DataFim)
        return aviso.texto;
    const std::string& texto = inicio ? f.dataInicio : f.dataFim;
    if (LeData(texto) || Trim(texto).empty())
        return aviso.texto;
    return std::string(inicio ? "Data inicial" : "Data final") + " inválida: " + texto + " (use DD/MM/AAAA)";
}

} // namespace

TFiltrosPesquisa TFTrondel::Filtros() const {
    TFiltrosPesquisa f;
    bool ok = false;
    const int filial = DBFilial->currentIndex() >= 0 ? DBFilial->currentData().toInt(&ok) : 0;
    f.filialId = ok ? filial : 0;
    f.dataInicio = Utf8(dtInicio->Texto());
    f.dataFim = Utf8(dtFim->Texto());
    f.consDatasEntrada =
        rdgConsDatasEntradaEmissao->isChecked() ? TConsDataEntrada::Emissao : TConsDataEntrada::Entrada;
    f.consDatasSaida =
        rdgConsDatasSaidaEmissao->isChecked() ? TConsDataSaida::Emissao : TConsDataSaida::Saida;
    f.emissaoPropria = chkEmissaoPropria->isChecked();
    f.emissaoTerceiro = chkEmissaoTerceiro->isChecked();
    f.tipoNFe = chkTipoDocNFe->isChecked();
    f.tipoNFCe = chkTipoDocNFCe->isChecked();
    f.tipoSAT = chkTipoDocSAT->isChecked();
    f.tipoNFeHabilitado = chkTipoDocNFe->isEnabled();
    return f;
}

void TFTrondel::FocaCampo(TCampoFiltro campo) {
    switch (campo) {
    case TCampoFiltro::Filial:
        DBFilial->setFocus();
        break;
    case TCampoFiltro::DataInicio:
        dtInicio->setFocus();
        break;
    case TCampoFiltro::DataFim:
        dtFim->setFocus();
        break;
    case TCampoFiltro::EmissaoPropria:
        chkEmissaoPropria->setFocus();
        break;
    case TCampoFiltro::TipoDocNFe:
        if (chkTipoDocNFe->isEnabled())
            chkTipoDocNFe->setFocus();
        break;
    case TCampoFiltro::Nenhum:
        break;
    }
}

void TFTrondel::btnPesquisarClick() {
    if (!FPesquisa)
        return;
    const TFiltrosPesquisa filtros = Filtros();
    if (const auto aviso = ValidaFiltros(filtros)) {
        MensagemAlerta(AvisoFiltro(*aviso, filtros));
        FocaCampo(aviso->campo);
        return;
    }
    btnPesquisar->setEnabled(false);
    bool refeita = false;
    try {
        CursorEspera espera;
        FPesquisa->Pesquisar(filtros);
        refeita = true;
        // An order chosen by title clicks before the first search stays; otherwise "dtemissao".
        std::string campo = FPesquisa->Ordem();
        if (const auto p = campo.find(' '); p != std::string::npos)
            campo.resize(p);
        DestacaTitulo(campo);
        AbreListagem();
        FListagemAberta = true;
        MostraContagem();
        MostraSemRegistro();
        btnExportarTodos->setEnabled(FQtdeRegistros() > 0);
        btnExportarSomenteMarcados->setEnabled(FQtdeRegistros() > 0);
        AjustaLinhas();
    } catch (const std::exception& e) {
        // The search drops the listing table before filling it again; once it has, the old rows would
        // mark, order and export a table that is no longer theirs.
        if (refeita || !FPesquisa->TemListagem())
            DescartaListagem();
        btnPesquisar->setEnabled(true);
        ErroGeral(e);
        return;
    }
    btnPesquisar->setEnabled(true);
    // The export's closing search repeats the user's filters; its losses were told at the search.
    if (FPesquisa->Perdas().Alguma() && !FOcupado)
        MensagemAlerta(AvisoPerdas(FPesquisa->Perdas()));
}

void TFTrondel::PesquisaInicial(const TSelecaoInicial& selecao) {
    if (!selecao.dataInicio.empty())
        dtInicio->DefineTexto(QString::fromStdString(selecao.dataInicio));
    if (!selecao.dataFim.empty())
        dtFim->DefineTexto(QString::fromStdString(selecao.dataFim));
    // Without a branch the search could only ask for one.
    if (selecao.filialId == 0)
        return;
    const int indice = DBFilial->findData(selecao.filialId);
    if (indice < 0) {
        MensagemAlerta("A filial " + std::to_string(selecao.filialId) + " não está na lista de filiais.");
        DBFilial->setCurrentIndex(-1);
        DBFilial->setFocus();
        return;
    }
    DBFilial->setCurrentIndex(indice);
    btnPesquisarClick();
}

void TFTrondel::AbreListagem() {
    CursorEspera espera;
    FModelo->DefineLinhas(FPesquisa->AbreListagem());
    if (FModelo->rowCount() > 0)
        Grid->setCurrentIndex(FModelo->index(0, 1));
}

void TFTrondel::DescartaListagem() {
    FListagemAberta = false;
    FModelo->DefineLinhas({});
    lblSemRegistro->hide();
    btnExportarTodos->setEnabled(false);
    btnExportarSomenteMarcados->setEnabled(false);
}

void TFTrondel::chkEmissaoPropriaClick() {
    const bool propria = chkEmissaoPropria->isChecked();
    for (QCheckBox* c : {chkTipoDocNFe, chkTipoDocNFCe, chkTipoDocSAT}) {
        c->setEnabled(propria);
        c->setChecked(propria);
    }
}

void TFTrondel::EditDataExit(TCampoData* campo) {
    // A valid date is rewritten in the field's own format; anything else stays for the search to reject.
    if (const auto data = LeData(Utf8(campo->Texto()))) {
        const auto p = data->Decode();
        campo->DefineData(QDate(p.year, p.month, p.day));
    }
}

void TFTrondel::MarcaDesmarcaAtual() {
    int linha = Grid->currentIndex().row();
    if (linha < 0)
        linha = 0;
    // The grid may hold fewer rows than the key assumes (an emptied listing): nothing to mark then.
    if (linha >= FModelo->rowCount())
        return;
    const TLinhaListagem& atual = FModelo->Linha(linha);
    const bool marcar = atual.marcado == "N";
    FPesquisa->DefineMarca(atual.chave, marcar);
    FModelo->DefineMarcado(linha, marcar);
}

void TFTrondel::MarcaTodos(bool marcado) {
    TFProgresso::Exibir("Selecionando registros...");
    TFProgresso::BloqueiaAltF4();
    const QModelIndex lembrado = Grid->currentIndex();
    Grid->setUpdatesEnabled(false);
    FOcupado = true;
    auto restaura = [&] {
        FOcupado = false;
        TFProgresso::Ocultar(true);
        TFProgresso::LiberaAltF4();
        if (lembrado.isValid())
            Grid->setCurrentIndex(lembrado);
        Grid->setUpdatesEnabled(true);
    };
    try {
        FPesquisa->MarcaTodos(marcado);
        FModelo->DefineTodosMarcados(marcado);
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
}

} // namespace trondel
