#pragma once

#include <QColor>

namespace trondel {

// Brush and font of one grid row.
struct TCoresLinha {
    QColor brush;
    QColor font;
};

// Row colours of the document grid: marked rows in red, the others striped.
class TColorGrid {
public:
    static TCoresLinha CorLinhaMarcada(bool selecionada);
    // recNo counts from 1 in the listing's current order; odd rows are striped.
    static TCoresLinha CorLinhaZebrada(bool selecionada, int recNo);
    // The system window colour (background of even rows, title font).
    static QColor CorJanela();
};

} // namespace trondel
