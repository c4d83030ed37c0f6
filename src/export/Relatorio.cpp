/*
 * Defines the report and export formatting functions declared in export/Relatorio.h. As written,
 * each body ignores its arguments and returns an empty result: an empty string, or an empty vector
 * for CalculaNumeracao. Callers therefore get no text or numbering from them.
 */
#include "export/Relatorio.h"

namespace trondel {

const char* NomeTipo(TTipoDocumento) {
    return "";
}
const char* NomeSituacao(TSituacaoDocumento) {
    return "";
}
std::string CabecalhoCsv() {
    return "";
}
std::string LinhaCsv(const TLinhaArquivo&) {
    return "";
}
std::string LinhaManifesto(const std::array<uint8_t, 32>&, std::string_view) {
    return "";
}
std::vector<TNumeracao> CalculaNumeracao(const TNumerosListados&, const TConsultaEmitidos&) {
    return {};
}
std::string RelatorioHtml(const TDadosRelatorio&) {
    return "";
}
std::string ResumoRelatorio(const TDadosRelatorio&) {
    return "";
}
std::string ValorBrasileiro(int64_t, bool) {
    return "";
}
std::string DataBrasileira(int) {
    return "";
}
std::string Hexadecimal(const std::array<uint8_t, 32>&) {
    return "";
}

} // namespace trondel
