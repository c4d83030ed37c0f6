/*
 * Gives fixed colour pairs for rows. Marked rows are red, darker when selected. Other rows are
 * navy when selected, light blue on odd recNo, and the palette's Base colour on even ones.
 */
#include "app/ColorGrid.h"

#include <QGuiApplication>
#include <QPalette>

namespace trondel {

TCoresLinha TColorGrid::CorLinhaMarcada(bool selecionada) {
    if (selecionada)
        return {QColor(255, 85, 85), Qt::white};
    return {QColor(255, 128, 128), Qt::black};
}

TCoresLinha TColorGrid::CorLinhaZebrada(bool selecionada, int recNo) {
    if (selecionada)
        return {QColor(0, 0, 128), Qt::white};
    if (recNo % 2 != 0)
        return {QColor(186, 211, 254), Qt::black};
    return {CorJanela(), Qt::black};
}

QColor TColorGrid::CorJanela() {
    return QGuiApplication::palette().color(QPalette::Base);
}

} // namespace trondel
