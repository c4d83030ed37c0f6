#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

#include "export/PesquisaDocumentos.h"

namespace trondel {

// One column of the document grid.
struct TColunaGrade {
    const char* campo; // field name of the listing ("img_status" only carries the icon)
    const char* titulo;
    int largura;
    Qt::Alignment alinhamento;
    Qt::Alignment alinhamentoTitulo;
};

const std::vector<TColunaGrade>& ColunasGrade();

// The listing rows as the grid shows them (no XML bodies).
class TModeloListagem : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Papel { MarcadoRole = Qt::UserRole + 1, CanceladaRole };

    explicit TModeloListagem(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void DefineLinhas(std::vector<TLinhaListagem> linhas);
    const TLinhaListagem& Linha(int row) const { return FLinhas.at(size_t(row)); }
    void DefineMarcado(int row, bool marcado);
    void DefineTodosMarcados(bool marcado);

    QColor CorTitulo(int coluna) const { return FCoresTitulo.at(size_t(coluna)); }
    void DefineCorTitulo(int coluna, const QColor& cor);
    // Column index of a field name, -1 when the grid has none.
    static int ColunaDoCampo(const std::string& campo);

private:
    std::vector<TLinhaListagem> FLinhas;
    std::vector<QColor> FCoresTitulo;
};

// Title row and row indicator: dark blue cells; titles in their own colour.
class TCabecalhoGrade : public QHeaderView {
    Q_OBJECT
public:
    TCabecalhoGrade(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Every data cell is drawn here: row colour, text, and the status icon in the first column.
class TDesenhoGrade : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDesenhoGrade(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    QPixmap ImageAutorizada;
    QPixmap ImageCancelada;
};

// Fixed cells colour of the grid.
inline QColor CorCelulaFixa() {
    return QColor(0, 64, 128);
}

} // namespace trondel
