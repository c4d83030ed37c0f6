/*
 * Builds and runs the main search-and-export window. Filters, a listing grid and export buttons
 * sit at fixed coordinates inside a client area that grows with the window through a list of
 * anchored controls. FormCreate opens the database, loads the branches and sets up the emission
 * services used for cancellation lookups; until it succeeds, FPesquisa is null and every count
 * reads zero. The grid's model drives the rest: a reset remeasures and refits the columns and
 * retitles the grid box with the counts, and header clicks reorder the listing. An
 * application-wide event filter handles Esc and F5–F7 ahead of the focused control and refits the
 * columns when the grid viewport resizes. FOcupado blocks keys and closing while long work runs.
 */
#include "app/FTrondel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QResizeEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

#include "app/BancoJanela.h"
#include "app/CampoData.h"
#include "app/ColorGrid.h"
#include "app/Dialogos.h"
#include "app/GradeNotas.h"
#include "app/InteracaoQt.h"
#include "app/TextoBanco.h"
#include "export/FonteDfe.h"
#include "export/RecuperaCancelamentoSefaz.h"
#include "framework/TextHelpers.h"
#include "settings/ConfigSistemaVEK.h"

// Q_INIT_RESOURCE must be used outside any namespace, hence this free function. It registers the
// :/trondel images used by the grid and the legend.
static void IniciaRecursos() {
    Q_INIT_RESOURCE(trondel);
}

namespace trondel {

namespace {

// Gap between the window edge and the client area on every side.
constexpr int kBorda = 5;
// Designed client size. All child coordinates below are relative to it, and resizeEvent only ever
// adds to it.
constexpr int kLarguraCliente = 930;
constexpr int kAlturaCliente = 512;
constexpr int kAlturaLinha = 21;

QFont Arial(int pixels, bool negrito = false) {
    QFont f("Arial");
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

// Creates W with the given constructor arguments followed by the parent, then places it. For
// example, Cria<QCheckBox>(box, 13, 18, 84, 17, text) calls new QCheckBox(text, box).
template <class W, class... A> W* Cria(QWidget* pai, int x, int y, int w, int h, A&&... args) {
    auto* widget = new W(std::forward<A>(args)..., pai);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A label sized to its text at a fixed point. Labels not kept in a member stay alive as children
// of the parent.
QLabel* Rotulo(QWidget* pai, const char* texto, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(texto), pai);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TFTrondel::TFTrondel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      FModelo(new TModeloListagem(this)), FDesenho(new TDesenhoGrade(this)),
      FRecupera(std::make_shared<TRecuperaCancelamentoIndisponivel>()) {
    IniciaRecursos();
    setWindowTitle("Trondel");
    setFont(Arial(11));
    // The designed size is where it starts and the least it takes; more room goes to the grid.
    setMinimumSize(kLarguraCliente + 2 * kBorda, kAlturaCliente + 2 * kBorda);
    // Starts at 940 by 522: the 930 by 512 client area plus a 5-pixel border on each side.
    resize(minimumSize());
    // Captions sit on the frame line, so the controls' places inside the boxes keep their meaning.
    // A style sheet decides the fonts of everything under it, so they are named here too.
    setStyleSheet(
        "QWidget { font-family: Arial; font-size: 11px; }"
        "QCheckBox, QRadioButton { spacing: 3px; }"
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; }");
    CriaControles();
    DefineOrdemTab();
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
}

TFTrondel::~TFTrondel() {
    // The filter was installed on the application object, so it has to be removed there when the
    // window goes.
    qApp->removeEventFilter(this);
}

void TFTrondel::CriaControles() {
    auto* cliente = Cria<QWidget>(this, kBorda, kBorda, kLarguraCliente, kAlturaCliente);
    cliente->setObjectName("cliente");
    FCliente = cliente;

    Label4 = Rotulo(cliente, "Trondel", 1, 22);
    Label4->setStyleSheet("font-size: 19px; font-weight: bold;");
    // The window's style sheet fixes 11-pixel text for every widget, so the bold 19-pixel title
    // needs a style sheet of its own. adjustSize then fits the label to the larger font.
    Label4->setFont(Arial(19, true));
    Label4->adjustSize();

    grbFilial = Cria<QGroupBox>(cliente, 0, 70, 817, 58, QString(" Selecione a filial desejada:  "));
    DBFilial = Cria<QComboBox>(grbFilial, 8, 23, 802, 21);
    DBFilial->setPlaceholderText("<<Selecione a Filial>>");
    DBFilial->setMaxVisibleItems(8);
    // No branch is chosen at start, so the placeholder shows.
    DBFilial->setCurrentIndex(-1);

    rdgConsDatasEntrada =
        Cria<QGroupBox>(cliente, 0, 130, 140, 58, QString::fromUtf8(" Considerar nas entradas "));
    rdgConsDatasEntradaEmissao =
        Cria<QRadioButton>(rdgConsDatasEntrada, 8, 17, 126, 17, QString::fromUtf8("Data da emissão"));
    rdgConsDatasEntradaEntrada =
        Cria<QRadioButton>(rdgConsDatasEntrada, 8, 35, 126, 17, QString("Data da entrada"));
    rdgConsDatasEntradaEmissao->setChecked(true);

    rdgConsDatasSaida =
        Cria<QGroupBox>(cliente, 144, 130, 140, 58, QString::fromUtf8(" Considerar nas saídas "));
    rdgConsDatasSaidaEmissao =
        Cria<QRadioButton>(rdgConsDatasSaida, 8, 17, 126, 17, QString::fromUtf8("Data da emissão"));
    rdgConsDatasSaidaSaida =
        Cria<QRadioButton>(rdgConsDatasSaida, 8, 35, 126, 17, QString::fromUtf8("Data da saída"));
    rdgConsDatasSaidaEmissao->setChecked(true);

    grbPeriodo = Cria<QGroupBox>(cliente, 289, 130, 205, 58, QString(" Período "));
    Rotulo(grbPeriodo, "De", 11, 15);
    Rotulo(grbPeriodo, "Até", 106, 15);
    dtInicio = Cria<TCampoData>(grbPeriodo, 11, 30, 90, 22, QString::fromUtf8("Selecione a data \"De:\""));
    dtFim = Cria<TCampoData>(grbPeriodo, 106, 30, 90, 22, QString::fromUtf8("Selecione a data \"Até:\""));
    for (TCampoData* campo : {dtInicio, dtFim}) {
        campo->Editor()->setGeometry(0, 0, 90 - 20, 22);
        campo->Botao()->setGeometry(90 - 20, 0, 20, 22);
        // Each date field reports leaving through Saiu, which is handled by EditDataExit with the
        // field that left.
        connect(campo, &TCampoData::Saiu, this, [this, campo] { EditDataExit(campo); });
    }

    grbTipoEmissao = Cria<QGroupBox>(cliente, 499, 130, 140, 58, QString::fromUtf8(" Emissão do documento "));
    chkEmissaoPropria = Cria<QCheckBox>(grbTipoEmissao, 13, 18, 84, 17, QString::fromUtf8("Própria"));
    chkEmissaoTerceiro = Cria<QCheckBox>(grbTipoEmissao, 13, 35, 84, 17, QString("Terceiro"));

    grbTipoDoc = Cria<QGroupBox>(cliente, 644, 130, 173, 58, QString(" Tipo do documento "));
    chkTipoDocNFe = Cria<QCheckBox>(grbTipoDoc, 13, 18, 56, 17, QString("NF-e"));
    chkTipoDocNFCe = Cria<QCheckBox>(grbTipoDoc, 13, 35, 56, 17, QString("NFC-e"));
    chkTipoDocSAT = Cria<QCheckBox>(grbTipoDoc, 92, 18, 65, 17, QString("CF-e-SAT"));
    for (QCheckBox* c : {chkEmissaoPropria, chkEmissaoTerceiro, chkTipoDocNFe, chkTipoDocNFCe, chkTipoDocSAT})
        c->setChecked(true);
    connect(chkEmissaoPropria, &QCheckBox::clicked, this, &TFTrondel::chkEmissaoPropriaClick);

    grbOpcoes = Cria<QGroupBox>(cliente, 822, 70, 107, 118);
    btnPesquisar = Cria<QPushButton>(grbOpcoes, 7, 49, 91, 25, QString("&Pesquisar"));
    connect(btnPesquisar, &QPushButton::clicked, this, &TFTrondel::btnPesquisarClick);
    btnConexao = Cria<QPushButton>(grbOpcoes, 7, 82, 91, 25, QString::fromUtf8("Co&nexão…"));
    btnConexao->setToolTip(QString::fromUtf8("Configurar conexão com o banco de dados"));
    connect(btnConexao, &QPushButton::clicked, this, &TFTrondel::btnConexaoClick);

    CriaGrade(cliente);
    CriaLegenda(cliente);

    btnExportarTodos = Cria<QPushButton>(cliente, 0, 486, 145, 25, QString("Exportar &todos"));
    btnExportarSomenteMarcados =
        Cria<QPushButton>(cliente, 152, 486, 145, 25, QString("Exportar somente &marcados"));
    chkSemConsulta = Cria<QCheckBox>(cliente, 305, 490, 190, 17, QString("Exportar sem consultar a SEFAZ"));
    chkSemConsulta->setToolTip(QString::fromUtf8(
        "Para quando a SEFAZ está fora do ar: exporta já, sem a espera e sem a consulta das notas "
        "canceladas sem o XML do cancelamento, e lista essas notas no fim."));
    lblSemRegistro = Cria<QLabel>(cliente, 500, 490, 330, 17);
    lblSemRegistro->hide();
    btnFechar = Cria<QPushButton>(cliente, 835, 486, 95, 25, QString("Fechar (Esc)"));
    // Exporting stays off until a listing exists.
    btnExportarTodos->setEnabled(false);
    btnExportarSomenteMarcados->setEnabled(false);
    for (QPushButton* b : {btnPesquisar, btnConexao, btnExportarTodos, btnExportarSomenteMarcados, btnFechar})
        b->setAutoDefault(false);
    connect(btnExportarTodos, &QPushButton::clicked, this, &TFTrondel::btnExportarTodosClick);
    connect(btnExportarSomenteMarcados, &QPushButton::clicked, this,
            &TFTrondel::btnExportarSomenteMarcadosClick);
    connect(btnFechar, &QPushButton::clicked, this, &TFTrondel::btnFecharClick);

    // Each anchor records the control's current geometry, so anchoring has to follow the placement
    // of every control. resizeEvent recomputes every position from these records.
    Ancora(grbFilial, EsticaLargura);
    Ancora(DBFilial, EsticaLargura);
    Ancora(grbOpcoes, SegueDireita);
    Ancora(pnlLegenda, SegueDireita);
    Ancora(grpGrade, EsticaLargura | EsticaAltura);
    Ancora(Grid, EsticaLargura | EsticaAltura);
    Ancora(btnExportarTodos, SegueBaixo);
    Ancora(btnExportarSomenteMarcados, SegueBaixo);
    Ancora(chkSemConsulta, SegueBaixo);
    Ancora(lblSemRegistro, SegueBaixo);
    Ancora(btnFechar, SegueDireita | SegueBaixo);
}

void TFTrondel::Ancora(QWidget* controle, int ancoras) {
    // The stored geometry is the reference that resizeEvent always starts from, so repeated
    // resizes never accumulate offsets.
    FAncorados.push_back({controle, controle->geometry(), ancoras});
}

void TFTrondel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Nothing to lay out before CriaControles has set the client area.
    if (!FCliente)
        return;
    // Growth beyond the designed client size, never negative. A 1200 by 700 window gives dx = 1200
    // - 10 - 930 = 260 and dy = 700 - 10 - 512 = 178.
    const int dx = std::max(0, width() - 2 * kBorda - kLarguraCliente);
    const int dy = std::max(0, height() - 2 * kBorda - kAlturaCliente);
    FCliente->setGeometry(kBorda, kBorda, kLarguraCliente + dx, kAlturaCliente + dy);
    // Followers move by the growth and stretchers grow by it. With dx = 260 the grid box, which
    // stretches, goes from 930 to 1190 wide, and the options box moves 260 to the right.
    for (const TAncorado& a : FAncorados) {
        QRect r = a.lugar;
        if (a.ancoras & SegueDireita)
            r.translate(dx, 0);
        if (a.ancoras & EsticaLargura)
            r.setWidth(r.width() + dx);
        if (a.ancoras & SegueBaixo)
            r.translate(0, dy);
        if (a.ancoras & EsticaAltura)
            r.setHeight(r.height() + dy);
        a.controle->setGeometry(r);
    }
}

void TFTrondel::CriaGrade(QWidget* cliente) {
    grpGrade = Cria<QGroupBox>(cliente, 0, 190, 930, 291, QString("Documento fiscal "));
    Grid = Cria<QTableView>(grpGrade, 8, 21, 914, 262);
    Grid->setHorizontalHeader(new TCabecalhoGrade(Qt::Horizontal, Grid));
    Grid->setVerticalHeader(new TCabecalhoGrade(Qt::Vertical, Grid));
    Grid->setModel(FModelo);
    Grid->setItemDelegate(FDesenho);
    // The grid is read-only and selects one whole row at a time; marking goes through F5–F7.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setTabKeyNavigation(false); // Tab leaves the grid
    Grid->setWordWrap(false);
    Grid->setShowGrid(true);
    Grid->setStyleSheet(
        "QTableCornerButton::section { background: rgb(0,64,128); border: 1px solid rgb(0,40,80); }");
    // The row header is a narrow fixed strip; AjustaLinhas sets the row heights.
    Grid->verticalHeader()->setFixedWidth(12);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setStretchLastSection(false);
    // Widths come from the column definitions, the titles and whatever rows the model holds now.
    MedeColunas();
    FDesenho->ImageAutorizada = QPixmap(":/trondel/autorizada.png");
    FDesenho->ImageCancelada = QPixmap(":/trondel/cancelada.png");
    // A title click reorders the listing by that column.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFTrondel::GridTitleClick);
    // MyNotasAfterScroll and dsMyNotasDataChange.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        AjustaLinhas();
        Grid->verticalHeader()->viewport()->update();
    });
    connect(FModelo, &QAbstractItemModel::dataChanged, this, [this] {
        AjustaLinhas();
        MostraContagem();
    });
    // A new listing can change every column's content, so the widths are measured again before
    // they are fitted to the viewport.
    connect(FModelo, &QAbstractItemModel::modelReset, this, [this] {
        MedeColunas();
        AjustaColunas();
        AjustaLinhas();
        MostraContagem();
    });
}

void TFTrondel::CriaLegenda(QWidget* cliente) {
    pnlLegenda = Cria<QGroupBox>(cliente, 688, 0, 241, 69, QString(" Legenda "));
    ImageAutorizada = Cria<QLabel>(pnlLegenda, 13, 18, 20, 20);
    ImageAutorizada->setPixmap(QPixmap(":/trondel/autorizada.png"));
    Rotulo(pnlLegenda, "Autorizada", 36, 21);
    ImageCancelada = Cria<QLabel>(pnlLegenda, 13, 42, 20, 20);
    ImageCancelada->setPixmap(QPixmap(":/trondel/cancelada.png"));
    Rotulo(pnlLegenda, "Cancelada", 36, 45);
    auto* linha = Cria<QFrame>(pnlLegenda, 105, 15, 2, 45);
    linha->setFrameShape(QFrame::VLine);
    linha->setFrameShadow(QFrame::Sunken);
    Rotulo(pnlLegenda, "F5 - Marca/Desmarca", 122, 14);
    Rotulo(pnlLegenda, "F6 - Marca todos", 122, 30);
    Rotulo(pnlLegenda, "F7 - Desmarca todos", 122, 46);
}

void TFTrondel::DefineOrdemTab() {
    QWidget* ordem[] = {DBFilial,
                        rdgConsDatasEntradaEmissao,
                        rdgConsDatasEntradaEntrada,
                        rdgConsDatasSaidaEmissao,
                        rdgConsDatasSaidaSaida,
                        dtInicio,
                        dtFim,
                        chkEmissaoPropria,
                        chkEmissaoTerceiro,
                        chkTipoDocNFe,
                        chkTipoDocNFCe,
                        chkTipoDocSAT,
                        btnPesquisar,
                        btnConexao,
                        Grid,
                        btnExportarTodos,
                        btnExportarSomenteMarcados,
                        chkSemConsulta,
                        btnFechar};
    // Links each control in the array to the next one, so Tab follows the listed order.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
}

bool TFTrondel::FormCreate() {
    // A failed earlier attempt leaves nothing behind: the old search object is dropped before a
    // new connection is tried.
    FPesquisa.reset();
    try {
        FPesquisa = std::make_unique<TPesquisaDocumentos>(ConectaBancoDeDados());
        CarregaFiliais();
        // Order matters here. The branches need FPesquisa's connection, and the emission services
        // are built only after both earlier steps succeeded.
        CriaServicosEmissao();
    } catch (const std::exception& e) {
        // On any failure all three are cleared, the error is shown, and the caller gets false.
        FPesquisa.reset();
        FFilialNFCe.reset();
        FServicosEmissao.reset();
        MensagemErro(std::string("Erro ao conectar ao banco de dados.\r\n") + e.what());
        return false;
    }
    return true;
}

void TFTrondel::CriaServicosEmissao() {
    // The installation's branch, whatever branch is later listed: the lookups go out with its certificate.
    FFilialNFCe = TFilialNFCeDao::GetFilialNFCe(StrToInt(TConfigSistemaVEK::CodigoFilial()));
    FServicosEmissao = TServicosEmissaoDigitalFactory::CriarServicos(FFilialNFCe);
    FRecupera = std::make_shared<TRecuperaCancelamentoSefaz>(FServicosEmissao, FFilialNFCe);
}

void TFTrondel::CarregaFiliais() {
    DBFilial->clear();
    for (const TFilialLista& f : MyFilial(FPesquisa->Conexao()))
        DBFilial->addItem(TextoBanco(f.nome), f.filialId);
    // Reloading also clears the choice, so a branch must be picked again.
    DBFilial->setCurrentIndex(-1);
}

void TFTrondel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) // not a restore from the task bar
        FormShow();
}

void TFTrondel::FormShow() {
    const QDate hoje = QDate::currentDate();
    // Both dates are reset to today each time the program shows the window.
    dtInicio->DefineData(hoje);
    dtFim->DefineData(hoje);
    AjustaLinhas();
}

void TFTrondel::closeEvent(QCloseEvent* event) {
    // The export and bulk marking run inside this window's call stack; they must finish first.
    if (FOcupado) {
        // While FOcupado is set, the close button and Esc do nothing.
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TFTrondel::FormClose() {
    // Drops the lookup object together with the emission services and branch it was built from,
    // and puts the Indisponivel one in their place.
    FRecupera = std::make_shared<TRecuperaCancelamentoIndisponivel>();
    FServicosEmissao.reset();
    FFilialNFCe.reset();
}

void TFTrondel::btnConexaoClick() {
    // This run keeps the connection it has; the data module reads the file when the program starts.
    if (ConfiguraConexao().Abrir(this, {}))
        MensagemInformacao("Conexão gravada. Ela vale a partir da próxima vez que o Trondel for aberto.");
}

void TFTrondel::btnFecharClick() {
    close();
}

bool TFTrondel::eventFilter(QObject* watched, QEvent* event) {
    // The grid's room changes with the window and with its scroll bars.
    if (event->type() == QEvent::Resize && Grid && watched == Grid->viewport())
        AjustaColunas();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only the first delivery (to the focused control, or the window itself); propagation to the
        // parents passes here again and must not repeat the command.
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        // The key must belong to this window, not to a dialog or the progress window, and no long
        // work may be running.
        if (w == alvo && w->window() == this && !FOcupado)
            FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event); // the key goes on to the control
}

bool TFTrondel::FormKeyDown(int key) {
    try {
        switch (key) {
        case Qt::Key_Escape:
            // Esc goes through the Fechar button, so it closes the window exactly as a click
            // would.
            btnFechar->click();
            return true;
        case Qt::Key_F5:
            // F5–F7 do nothing when there are no rows, but the key still counts as handled.
            if (FQtdeRegistros() > 0)
                MarcaDesmarcaAtual();
            return true;
        case Qt::Key_F6:
        case Qt::Key_F7:
            if (FQtdeRegistros() > 0)
                MarcaTodos(key == Qt::Key_F6);
            return true;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        // A failure is reported, and the key is treated as handled.
        ErroGeral(e);
        return true;
    }
}

void TFTrondel::GridTitleClick(int coluna) {
    // The status column has no field in the listing: nothing to order by.
    if (coluna <= 0 || size_t(coluna) >= ColunasGrade().size() || !FPesquisa)
        return;
    try {
        const std::string campo = ColunasGrade()[size_t(coluna)].campo;
        // The search object changes its order first. The listing is reopened only when it has
        // rows, so an empty listing stays as it is.
        FPesquisa->OrdenaPorColuna(campo);
        DestacaTitulo(campo);
        if (FQtdeRegistros() > 0)
            AbreListagem();
        AjustaLinhas();
    } catch (const std::exception& e) {
        ErroGeral(e);
    }
}

void TFTrondel::DestacaTitulo(const std::string& campo) {
    const auto& colunas = ColunasGrade();
    // Only the ordered column's title turns yellow; every other title goes back to the window
    // colour.
    for (size_t i = 0; i < colunas.size(); ++i)
        FModelo->DefineCorTitulo(int(i),
                                 campo == colunas[i].campo ? QColor(255, 255, 0) : TColorGrid::CorJanela());
}

void TFTrondel::AjustaLinhas() {
    // Every row and the header are kept 21 pixels high. This is applied again after each listing
    // change and each row move.
    Grid->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    Grid->verticalHeader()->setMinimumSectionSize(kAlturaLinha);
    Grid->horizontalHeader()->setFixedHeight(kAlturaLinha);
}

void TFTrondel::MedeColunas() {
    const auto& colunas = ColunasGrade();
    const QFontMetrics titulo(Grid->horizontalHeader()->font());
    const QFontMetrics celula(Grid->font());
    // The header draws its text 3 pixels in from each side, a cell 2; one more for the grid line.
    constexpr int kFolgaTitulo = 7, kFolgaCelula = 5;
    // Each column starts from its designed width and only ever widens. For example, a designed 60
    // with a title 80 pixels wide becomes 87.
    FLargurasConteudo.assign(colunas.size(), 0);
    for (size_t c = 0; c < colunas.size(); ++c) {
        FLargurasConteudo[c] = colunas[c].largura;
        if (c > 0) // the status column's title is a blank under its icon
            FLargurasConteudo[c] = std::max(
                FLargurasConteudo[c], titulo.horizontalAdvance(TextoUtf8(colunas[c].titulo)) + kFolgaTitulo);
    }
    // Tens of thousands of rows: most columns repeat a handful of texts, so each distinct text is
    // measured once. Names take the room left instead (a cut one shows whole in its tip), so the key
    // always fits.
    const size_t nomes = size_t(TModeloListagem::ColunaDoCampo("dest_razao"));
    // One set per column, holding the texts already measured.
    std::vector<QSet<QString>> medidos(colunas.size());
    // Column 0, the status column, is skipped along with the name column, so both keep the widths
    // set above.
    for (int r = 0; r < FModelo->rowCount(); ++r)
        for (size_t c = 1; c < colunas.size(); ++c) {
            if (c == nomes)
                continue;
            const QString texto = FModelo->data(FModelo->index(r, int(c)), Qt::DisplayRole).toString();
            if (medidos[c].contains(texto))
                continue;
            medidos[c].insert(texto);
            FLargurasConteudo[c] =
                std::max(FLargurasConteudo[c], celula.horizontalAdvance(texto) + kFolgaCelula);
        }
}

void TFTrondel::AjustaColunas() {
    const int nomes = TModeloListagem::ColunaDoCampo("dest_razao");
    int ocupado = 0;
    // Every column except the name column gets its measured width, and the sum of those widths is
    // the room the name column has to leave.
    for (int c = 0; c < int(FLargurasConteudo.size()); ++c)
        if (c != nomes) {
            Grid->setColumnWidth(c, FLargurasConteudo[size_t(c)]);
            ocupado += FLargurasConteudo[size_t(c)];
        }
    // The name column takes the rest of the viewport, but never less than its measured width. A
    // 900-pixel viewport with 700 used gives it 200, or its measured 250 if that is larger, and
    // the grid then scrolls sideways.
    Grid->setColumnWidth(nomes,
                         std::max(FLargurasConteudo[size_t(nomes)], Grid->viewport()->width() - ocupado));
}

void TFTrondel::MostraContagem() {
    // Every listing (also an emptied one) passes through the model; the window starts with the
    // designed title.
    const QLocale local;
    // Both counts read 0 when no listing is open.
    const int registros = FQtdeRegistros(), marcados = FQtdeMarcados();
    // Numbers use the locale's digit grouping, and the singular words appear only for exactly 1: 1
    // row and 0 marked give "Documento fiscal (1 documento, 0 marcados) ".
    grpGrade->setTitle(QString("Documento fiscal (%1 %2, %3 %4) ")
                           .arg(local.toString(registros), registros == 1 ? "documento" : "documentos",
                                local.toString(marcados), marcados == 1 ? "marcado" : "marcados"));
}

void TFTrondel::MostraSemRegistro() {
    std::optional<TContagemSemRegistro> contagem;
    try {
        // The count runs on the current search and may throw; the listing is kept either way.
        contagem = ContaNotasSemRegistro(*FPesquisa);
    } catch (const std::exception& e) {
        // The listing stands without it; the export will say what is wrong.
        lblSemRegistro->setText(
            QString::fromUtf8("NF-e contra a filial sem registro: não foi possível contar"));
        lblSemRegistro->setToolTip(QString::fromUtf8(e.what()));
        lblSemRegistro->show();
        return;
    }
    // With no count to show, the line is hidden.
    if (!contagem) {
        lblSemRegistro->hide();
        return;
    }
    const QLocale local;
    lblSemRegistro->setToolTip(QString::fromUtf8(
        "NF-e que a SEFAZ mostra emitidas contra o CNPJ da filial no período e que a entrada de notas não "
        "registrou (baixadas com trondel-cli dfe baixar). Exportar todos as leva: o XML das que o têm vai "
        "para a pasta de entrada de fornecedor, e todas vão para o relatório."));
    lblSemRegistro->setText(
        QString::fromUtf8("NF-e contra a filial sem registro: %1 (%2 com XML)")
            .arg(local.toString(qlonglong(contagem->notas)), local.toString(qlonglong(contagem->comXml))));
    lblSemRegistro->show();
}

int TFTrondel::FFilialId() const {
    // 0 while there is no search object, that is, until FormCreate succeeds.
    return FPesquisa ? FPesquisa->FilialId() : 0;
}
int TFTrondel::FQtdeMarcados() const {
    return TemListagem() ? FPesquisa->QtdeMarcados() : 0;
}
int TFTrondel::FQtdeRegistros() const {
    return TemListagem() ? FPesquisa->QtdeRegistros() : 0;
}
bool TFTrondel::TemListagem() const {
    // A listing counts only when this window opened one and the search object still holds it.
    return FListagemAberta && FPesquisa && FPesquisa->TemListagem();
}
std::string TFTrondel::FOrdem() const {
    return FPesquisa ? FPesquisa->Ordem() : std::string();
}

void TFTrondel::DefineRecuperaCancelamento(std::shared_ptr<IRecuperaCancelamento> recupera) {
    // Null puts the unavailable implementation back, so FRecupera is never empty.
    FRecupera = recupera ? std::move(recupera) : std::make_shared<TRecuperaCancelamentoIndisponivel>();
}

} // namespace trondel
