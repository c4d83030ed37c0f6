// Placeholder so the layer links while this piece is written; replaced by it.
#include "sefaz/NFeUtilHelper.h"

namespace trondel {

std::string TNFeUtilHelper::GetCertificado() {
    return "";
}
std::string TNFeUtilHelper::GetCertificadoBanco() {
    return "";
}
std::string TNFeUtilHelper::GetCertificadoComponente() {
    return "";
}
TDateTime TNFeUtilHelper::GetValidadeCertificado(const std::string&) {
    return {};
}
TTipoWSNFe TNFeUtilHelper::GetTipoWS(const IFilialConfigNFePtr&, TTipoWSNFe Tipo) {
    return Tipo;
}
std::string TNFeUtilHelper::GetSiglaWS(const IFilialConfigNFePtr&, TTipoWSNFe, const std::string&) {
    return "";
}
bool TNFeUtilHelper::ExtrairEventoCancelamento(const std::string&, std::string&, std::string&, std::string&) {
    return false;
}
TDateTime TNFeUtilHelper::ConverterDataHora(const std::string&) {
    return {};
}

} // namespace trondel
