#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/SelecaoInicial.h"
#include "export/ExportacaoXml.h"
#include "export/PesquisaDocumentos.h"
#include "fiscal/FilialNFCe.h"
#include "sefaz/ServicosNFCe.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

namespace trondel {

class TCampoData;
class TCabecalhoGrade;
class TDesenhoGrade;
class TModeloListagem;

// The main window: branch, period and document filters, the document grid, marking and export.
class TFTrondel : public QWidget {
    Q_OBJECT
public:
    explicit TFTrondel(QWidget* parent = nullptr);
    ~TFTrondel() override;

    // Connects, opens the branch list and builds the installation branch's NFC-e service. On failure
    // shows "Erro ao conectar ao banco de dados." with the error and answers false: the program then ends.
    bool FormCreate();

    // Window state.
    int FFilialId() const;
    int FQtdeMarcados() const;
    int FQtdeRegistros() const;
    std::string FOrdem() const;
    // The grid shows the rows of the listing table: only then do marks, orders and exports have rows
    // to act on. A failed search drops the table first, so it leaves no listing behind.
    bool TemListagem() const;
    TModeloListagem* Modelo() const { return FModelo; }
    // The branch and period of the command line: chosen, then searched once when a branch was given.
    // A branch the list lacks is warned about and leaves the combo empty (and nothing is searched).
    void PesquisaInicial(const TSelecaoInicial& selecao);
    // The installation branch's NFC-e configuration and service, made at start, released at close.
    IFilialNFCePtr FilialNFCe() const { return FFilialNFCe; }
    IServicosEmissaoDigitalPtr ServicosEmissao() const { return FServicosEmissao; }
    // The recovery of missing cancellation XMLs the export uses: the tax authority's, made at start
    // (tests put a recorder here).
    void DefineRecuperaCancelamento(std::shared_ptr<IRecuperaCancelamento> recupera);

    // Controls, in tab order.
    QLabel* Label4;
    QGroupBox* grbFilial;
    QComboBox* DBFilial;
    QGroupBox* rdgConsDatasEntrada;
    QRadioButton* rdgConsDatasEntradaEmissao;
    QRadioButton* rdgConsDatasEntradaEntrada;
    QGroupBox* rdgConsDatasSaida;
    QRadioButton* rdgConsDatasSaidaEmissao;
    QRadioButton* rdgConsDatasSaidaSaida;
    QGroupBox* grbPeriodo;
    TCampoData* dtInicio;
    TCampoData* dtFim;
    QGroupBox* grbTipoEmissao;
    QCheckBox* chkEmissaoPropria;
    QCheckBox* chkEmissaoTerceiro;
    QGroupBox* grbTipoDoc;
    QCheckBox* chkTipoDocNFe;
    QCheckBox* chkTipoDocNFCe;
    QCheckBox* chkTipoDocSAT;
    QGroupBox* grbOpcoes;
    QPushButton* btnPesquisar;
    QPushButton* btnConexao; // the connection dialog, for the next start
    QGroupBox* grpGrade;
    QTableView* Grid;
    QGroupBox* pnlLegenda;
    QLabel* ImageAutorizada;
    QLabel* ImageCancelada;
    QPushButton* btnExportarTodos;
    QPushButton* btnExportarSomenteMarcados;
    QCheckBox* chkSemConsulta; // export without asking the tax authority (off at start)
    QLabel* lblSemRegistro;    // NF-e against the branch that the back office lacks, after a search
    QPushButton* btnFechar;

public slots:
    void btnPesquisarClick();
    void btnConexaoClick();
    void btnFecharClick();
    void btnExportarTodosClick();
    void btnExportarSomenteMarcadosClick();
    void chkEmissaoPropriaClick();
    void GridTitleClick(int coluna);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class TFrente;
    // How a control follows the window's edges when it grows (it never shrinks below its design).
    enum Ancora { SegueDireita = 1, EsticaLargura = 2, SegueBaixo = 4, EsticaAltura = 8 };
    struct TAncorado {
        QWidget* controle;
        QRect lugar; // as designed
        int ancoras;
    };
    void Ancora(QWidget* controle, int ancoras);

    void CriaControles();
    void CriaLegenda(QWidget* cliente);
    void CriaGrade(QWidget* cliente);
    void DefineOrdemTab();

    void FormShow();
    void FormClose();
    // Answers whether the key was one of the window's commands.
    bool FormKeyDown(int key);
    void MarcaDesmarcaAtual();
    void MarcaTodos(bool marcado);
    void EditDataExit(TCampoData* campo);

    TFiltrosPesquisa Filtros() const;
    void FocaCampo(TCampoFiltro campo);
    void CarregaFiliais();
    void CriaServicosEmissao();
    void AbreListagem();
    void DescartaListagem();
    void DestacaTitulo(const std::string& campo);
    void AjustaLinhas();
    // Column widths: each as wide as its title and its longest text (never below its design); the
    // names take whatever the grid has left, so a wider window shows more of them and the key stays whole.
    void MedeColunas();
    void AjustaColunas();
    void MostraContagem();
    // Hidden when the export leaves those NF-e out ([dfe] of sistema_vek.ini) or none were fetched.
    void MostraSemRegistro();
    void GeraZip(bool somenteMarcados);
    // After an archive was made: when the branch has an accountant e-mail, asks whether to mail it.
    void OfereceEnvio(const TSaidaExportacao& saida, IFrenteExportacao& frente);

    TModeloListagem* FModelo;
    TDesenhoGrade* FDesenho;
    std::unique_ptr<TPesquisaDocumentos> FPesquisa;
    std::shared_ptr<IRecuperaCancelamento> FRecupera;
    IFilialNFCePtr FFilialNFCe;
    IServicosEmissaoDigitalPtr FServicosEmissao;
    QWidget* FCliente = nullptr;
    std::vector<TAncorado> FAncorados;
    std::vector<int> FLargurasConteudo; // per grid column, from the last listing
    bool FOcupado = false;              // an export or bulk marking is running
    bool FListagemAberta = false;       // the grid holds the rows of the last successful search
};

} // namespace trondel
