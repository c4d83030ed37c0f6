/*
 * Shows the document listing in the main window's grid. ColunasGrade fixes the column order, and
 * that order is what the model's column numbers in data(), headerData and ColunaDoCampo refer to.
 * TModeloListagem holds the listing rows, which DefineLinhas replaces as a whole. It answers each
 * cell's text and alignment and two extra roles, whether a row is marked and whether it is
 * cancelled, and it keeps one title colour per column. TCabecalhoGrade paints the titles in those
 * colours and a triangle on the current row. TDesenhoGrade paints each cell with marked or zebra
 * colours and the status icon in column 0.
 */
#include "app/GradeNotas.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPolygon>

#include "app/ColorGrid.h"
#include "app/TextoBanco.h"

namespace trondel {

namespace {

constexpr Qt::Alignment kEsquerda = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentro = Qt::AlignHCenter | Qt::AlignVCenter;

// An empty date gives an empty cell instead of a formatted empty value.
QString Data(TDateTime d) {
    if (d.IsEmpty())
        return {};
    return TextoUtf8(d.Format("dd/mm/yyyy"));
}

} // namespace

const std::vector<TColunaGrade>& ColunasGrade() {
    // Built once, on first use. Position here is the column index: data() reads columns 1 to 8 by
    // number, so reordering these entries also means changing that switch.
    static const std::vector<TColunaGrade> colunas = {
        {"img_status", " ", 23, kEsquerda, kEsquerda},
        {"numnota", "Número doc.", 80, kEsquerda, kEsquerda},
        {"modelo", "Tipo de doc.", 67, kEsquerda, kEsquerda},
        {"tipo_emissao", "Tipo emissão", 67, kEsquerda, kEsquerda},
        {"dtemissao", "Data emissão", 75, kCentro, kCentro},
        {"data_saida_entrada", "Data Ent/Sai", 75, kCentro, kCentro},
        {"entrada_saida", "E/S", 30, kCentro, kCentro},
        {"dest_razao", "Emitente/Destinatário", 173, kEsquerda, kEsquerda},
        {"chave", "Chave de acesso", 277, kEsquerda, kEsquerda},
    };
    return colunas;
}

TModeloListagem::TModeloListagem(QObject* parent) : QAbstractTableModel(parent) {
    // Column 0's title takes the same colour that TCabecalhoGrade fills the title cell with, so
    // its blank title never shows.
    FCoresTitulo.assign(ColunasGrade().size(), TColorGrid::CorJanela());
    FCoresTitulo[0] = CorCelulaFixa(); // the status column's title stays invisible
}

int TModeloListagem::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent index has no children.
    return parent.isValid() ? 0 : int(FLinhas.size());
}

int TModeloListagem::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColunasGrade().size());
}

QVariant TModeloListagem::data(const QModelIndex& index, int role) const {
    // A row outside the listing, such as a stale index after a reset, answers an empty value.
    if (!index.isValid() || size_t(index.row()) >= FLinhas.size())
        return {};
    const TLinhaListagem& l = FLinhas[size_t(index.row())];
    switch (role) {
    // Marks are kept as the text "S" or "N"; any value other than "S" reads as unmarked.
    case MarcadoRole:
        return l.marcado == "S";
    case CanceladaRole:
        return l.cancelada == "S";
    case Qt::TextAlignmentRole:
        return int(ColunasGrade()[size_t(index.column())].alinhamento);
    case Qt::ToolTipRole: // a name longer than its column
        // Only the name column, index 7, has a tooltip.
        return index.column() == 7 ? QVariant(TextoBanco(l.destRazao)) : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    // Column 0 has no text, so the default branch returns an empty string; the delegate draws the
    // status icon there.
    switch (index.column()) {
    case 1:
        return QString::number(l.numnota);
    case 2:
        return TextoBanco(ModeloGetText(l.modelo));
    case 3:
        return TextoBanco(l.tipoEmissao);
    case 4:
        return Data(l.dtemissao);
    case 5:
        return Data(l.dataSaidaEntrada);
    case 6:
        return TextoBanco(l.entradaSaida);
    case 7:
        return TextoBanco(l.destRazao);
    case 8:
        return TextoBanco(l.chave);
    default:
        return QString();
    }
}

QVariant TModeloListagem::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row titles stay empty; the vertical header paints the row indicator instead.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || size_t(section) >= ColunasGrade().size())
        return {};
    const TColunaGrade& c = ColunasGrade()[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return TextoUtf8(c.titulo);
    case Qt::ForegroundRole:
        return FCoresTitulo[size_t(section)];
    case Qt::TextAlignmentRole:
        return int(c.alinhamentoTitulo);
    default:
        return {};
    }
}

void TModeloListagem::DefineLinhas(std::vector<TLinhaListagem> linhas) {
    // A reset makes views drop their current index and selection, so callers set the current cell
    // again afterwards.
    beginResetModel();
    FLinhas = std::move(linhas);
    endResetModel();
}

void TModeloListagem::DefineMarcado(int row, bool marcado) {
    // at() throws on a row outside the listing. The whole row is reported because the delegate
    // recolours every cell of a marked row.
    FLinhas.at(size_t(row)).marcado = marcado ? "S" : "N";
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TModeloListagem::DefineTodosMarcados(bool marcado) {
    for (auto& l : FLinhas)
        l.marcado = marcado ? "S" : "N";
    // A single change signal covers every row; it is skipped for an empty listing, where
    // rowCount() - 1 would give an invalid index.
    if (!FLinhas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TModeloListagem::DefineCorTitulo(int coluna, const QColor& cor) {
    FCoresTitulo.at(size_t(coluna)) = cor;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

// A linear search by field name. It answers -1 when no column shows that field, for example an
// order on a field the grid lacks.
int TModeloListagem::ColunaDoCampo(const std::string& campo) {
    const auto& colunas = ColunasGrade();
    for (size_t i = 0; i < colunas.size(); ++i)
        if (campo == colunas[i].campo)
            return int(i);
    return -1;
}

TCabecalhoGrade::TCabecalhoGrade(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    // Only the column titles take clicks, which the window uses to choose the order.
    setSectionsClickable(orientation == Qt::Horizontal);
    setHighlightSections(false);
}

void TCabecalhoGrade::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Paints the cell itself instead of using the style: a light edge on the top and left and a
    // dark one on the bottom and right give the raised look.
    painter->save();
    painter->fillRect(rect, CorCelulaFixa());
    // A raised cell, like the fixed cells of a classic grid.
    painter->setPen(CorCelulaFixa().lighter(170));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(CorCelulaFixa().darker(180));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    if (orientation() == Qt::Horizontal) {
        const QColor cor =
            model()->headerData(logicalIndex, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
        const int alinhamento =
            model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        painter->setPen(cor);
        painter->setFont(font());
        painter->drawText(rect.adjusted(3, 0, -3, 0), alinhamento,
                          model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString());
    } else if (selectionModel() && selectionModel()->currentIndex().row() == logicalIndex) {
        // The row indicator: a small triangle on the current row.
        const QPoint c = rect.center();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawPolygon(
            QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)}));
    }
    painter->restore();
}

TDesenhoGrade::TDesenhoGrade(QObject* parent) : QStyledItemDelegate(parent) {}

void TDesenhoGrade::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const bool selecionada = option.state & QStyle::State_Selected;
    // Marked rows take the marked colours whether or not they are zebra rows; the zebra colours
    // get the row number counted from 1 (row 0 passes 1).
    const TCoresLinha cores = index.data(TModeloListagem::MarcadoRole).toBool()
                                  ? TColorGrid::CorLinhaMarcada(selecionada)
                                  : TColorGrid::CorLinhaZebrada(selecionada, index.row() + 1);
    painter->save();
    painter->fillRect(option.rect, cores.brush);
    painter->setPen(cores.font);
    painter->setFont(option.font);
    // Clipping keeps a long text, such as a long name, inside its own cell.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), index.data(Qt::TextAlignmentRole).toInt(),
                      index.data(Qt::DisplayRole).toString());
    // The icon is drawn over column 0 after its text, which is always empty.
    if (index.column() == 0 && index.model()->rowCount() > 0) {
        const QPixmap& icone =
            index.data(TModeloListagem::CanceladaRole).toBool() ? ImageCancelada : ImageAutorizada;
        painter->drawPixmap(option.rect.topLeft() + QPoint(1, 1), icone);
    }
    painter->restore();
}

} // namespace trondel
