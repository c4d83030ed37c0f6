/*
 * Looks up on the tax authority the missing cancellation of an own NF-e or NFC-e and records it.
 * Each export starts with IniciaExportacao, which clears the 656 block and the query limiter's
 * counts. For each row, SemConsulta may postpone it or leave it unqueried before any request.
 * Otherwise RecuperaCancelamento loads the document, asks either the NFC-e service or the NF-e
 * lookup, and sorts a missing answer into postponed, not queried, failed or not found. Grava
 * stores what was found. FBloqueada and the NFC-e service, which is built at most once, are shared
 * across every row of the export.
 */
#include "export/RecuperaCancelamentoSefaz.h"

#include <stdexcept>

#include "fiscal/CopiaCancelamento.h"
#include "fiscal/NotaFiscalExDao.h"
#include "sefaz/CancelamentoNFe.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/LimiteConsultas.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel {

namespace {

// The prefix of the reason for each document left unqueried, used both before the lookup and after
// it.
const std::string kNaoConsultada = std::string(kPrefixoNaoConsultada) + ": ";

const char* const kMotivo656 =
    "a SEFAZ respondeu 656 (consumo indevido): nenhuma outra nota é consultada nesta exportação";

// Names the document in error texts: model "65" reads as NFC-e and any other model as NF-e, so
// model "55" with number 123 gives "NF-e 123 (chave …)".
std::string Documento(const TLinhaRecuperacao& linha) {
    return std::string(linha.modelo == "65" ? "NFC-e " : "NF-e ") + std::to_string(linha.numero) +
           " (chave " + linha.chave + ")";
}

} // namespace

// With the service given here, FCriaServico stays empty and ServicoNFCe never builds one.
TRecuperaCancelamentoSefaz::TRecuperaCancelamentoSefaz(IServicosEmissaoDigitalPtr servicos,
                                                       IFilialNFCePtr filialNFCe)
    : FServico{std::move(servicos), std::move(filialNFCe)} {}

TRecuperaCancelamentoSefaz::TRecuperaCancelamentoSefaz(std::function<TServicoNFCe()> criaServico)
    : FCriaServico(std::move(criaServico)) {}

IServicosNFCePtr TRecuperaCancelamentoSefaz::ServicoNFCe() {
    // The factory runs only while there is no service, a factory exists and no earlier attempt
    // failed. A throwing factory leaves its message in FErroServico, so later NFC-e rows are not
    // tried again.
    if (!FServico.servicos && FCriaServico && FErroServico.empty()) {
        try {
            FServico = FCriaServico();
        } catch (const std::exception& e) {
            FErroServico = e.what();
        }
    }
    // A built service may still give no NFC-e interface. Then a generic reason is stored, unless a
    // factory error is already there.
    const IServicosNFCePtr nfce = FServico.servicos ? FServico.servicos->GetServicosNFCe() : nullptr;
    if (!nfce && FErroServico.empty())
        FErroServico = "O serviço de NFC-e da filial da instalação não foi criado.";
    return nfce;
}

// Must run at the start of each export, or a 656 from an earlier export would keep postponing
// every row.
void TRecuperaCancelamentoSefaz::IniciaExportacao() {
    FBloqueada = false;
    TLimiteConsultas::Reinicia();
}

std::optional<TRecuperacao> TRecuperaCancelamentoSefaz::SemConsulta(const TLinhaRecuperacao& linha) {
    // After a 656 every row is postponed with the limiter's block reason, even keys never queried.
    if (FBloqueada)
        return TRecuperacao{std::nullopt, TLimiteConsultas::MotivoBloqueio, TDesfechoRecuperacao::Adiada};
    std::string motivo;
    if (!TLimiteConsultas::Permitida(linha.chave, motivo))
        return TRecuperacao{std::nullopt, motivo, TDesfechoRecuperacao::Adiada};
    // Only NFC-e rows need the branch service; NF-e rows go on to the lookup without it.
    if (linha.modelo == "65" && !ServicoNFCe())
        return TRecuperacao{std::nullopt, kNaoConsultada + FErroServico, TDesfechoRecuperacao::NaoConsultada};
    return std::nullopt;
}

bool TRecuperaCancelamentoSefaz::ConsultaNFCe(const INotaFiscalExPtr& nota, std::string& protocolo,
                                              std::string& dataHora, std::string& xml, int& status,
                                              std::string& retorno) {
    const IServicosNFCePtr nfce = ServicoNFCe();
    // The generic catch in RecuperaCancelamento wraps this error with the document named.
    if (!nfce)
        throw std::runtime_error(FErroServico);
    return nfce->ConsultarCancelamentoNFCe(nota->GetAmbienteNfe(), nota->GetChave().Chave, protocolo,
                                           dataHora, xml, status, retorno);
}

TRecuperacao TRecuperaCancelamentoSefaz::RecuperaCancelamento(const TLinhaRecuperacao& linha) {
    const bool nfce = linha.modelo == "65";
    std::string protocolo, dataHora, xml, retorno;
    int status = 0;
    INotaFiscalExPtr nota;
    bool achou = false;
    // The NF-e lookup keeps its failures to itself; the query log tells whether an answer came.
    int statusLog = 0;
    // The log count before the lookup, compared with the count afterwards, tells whether a request
    // went out. The NF-e lookup reports its failures only as false.
    const int antes = TLimiteConsultas::Consultas(linha.chave, statusLog);
    try {
        nota = TNotaFiscalExDao::GetNotaFiscal(static_cast<int>(linha.notaFiscalId), linha.filialId);
        if (!nota)
            throw std::runtime_error("a nota não está mais no banco de dados.");
        achou =
            nfce ? ConsultaNFCe(nota, protocolo, dataHora, xml, status, retorno)
                 : TCancelamentoNFe::ConsultarCancelamento(nota, protocolo, dataHora, xml, status, retorno);
    } catch (const EConsultaAdiada& e) {
        // Another run used up the key's queries meanwhile: postponed, not an error.
        return {std::nullopt, e.what(), TDesfechoRecuperacao::Adiada};
    } catch (const EComponenteFiscal& e) {
        // Refused before anything went out (our own checks of the row, the certificate, the address):
        // this document stays without its cancellation, the others are still looked up.
        if (e.Codigo() != EComponenteFiscal::kNaoEnviado)
            throw std::runtime_error("Erro ao consultar na SEFAZ o cancelamento da " + Documento(linha) +
                                     ".\r\nErro original: " + e.what());
        return {std::nullopt, kNaoConsultada + e.what(), TDesfechoRecuperacao::NaoConsultada};
    } catch (const std::exception& e) {
        throw std::runtime_error("Erro ao consultar na SEFAZ o cancelamento da " + Documento(linha) +
                                 ".\r\nErro original: " + e.what());
    }
    // Either a 656 status or the limiter's own block marks the export, so SemConsulta postpones
    // every later row.
    if (status == TLimiteConsultas::StatusBloqueio || TLimiteConsultas::Bloqueada())
        FBloqueada = true;
    if (!achou || xml.empty()) {
        if (FBloqueada)
            return {std::nullopt, kMotivo656, TDesfechoRecuperacao::Adiada};
        // The request went out only if the key's logged query count grew, and then the logged
        // status stands in for a missing one.
        const bool enviada = TLimiteConsultas::Consultas(linha.chave, statusLog) > antes;
        if (!status && enviada)
            status = statusLog;
        // The NF-e lookup turns a postponed query into a plain false.
        std::string adiada;
        // A request that was not sent but that the limiter now refuses is a postponement.
        if (!enviada && !TLimiteConsultas::Permitida(linha.chave, adiada))
            return {std::nullopt, adiada, TDesfechoRecuperacao::Adiada};
        // With no status, the row counts as failed if a request was sent and as not queried if
        // none was.
        if (!status) {
            if (!enviada)
                return {std::nullopt,
                        kNaoConsultada + (retorno.empty() ? "o pedido não foi enviado" : retorno),
                        TDesfechoRecuperacao::NaoConsultada};
            return {std::nullopt,
                    "a consulta à SEFAZ falhou: " + (retorno.empty() ? "não veio resposta válida" : retorno),
                    TDesfechoRecuperacao::Falhou};
        }
        // The authority answered, without a cancellation event.
        std::string motivo = "não encontrado na SEFAZ (" + std::to_string(status);
        // For example, status 42 with retorno "x" gives "não encontrado na SEFAZ (42 - x)", and
        // with an empty retorno it gives "não encontrado na SEFAZ (42)".
        if (!retorno.empty())
            motivo += " - " + retorno;
        return {std::nullopt, motivo + ")", TDesfechoRecuperacao::NaoEncontrada};
    }

    return Grava(nota, nfce, linha, protocolo, dataHora, xml);
}

// The cancellation found, recorded with its follow-ups.
TRecuperacao TRecuperaCancelamentoSefaz::Grava(const INotaFiscalExPtr& nota, bool nfce,
                                               const TLinhaRecuperacao& linha, const std::string& protocolo,
                                               const std::string& dataHora, const std::string& xml) {
    // Collects the follow-up notes of the save, which are returned as the result's warning.
    std::string pendencias;
    try {
        // The note is filled in memory first. GravarCancelamento then writes these fields.
        nota->SetProtoCancNFe(protocolo);
        nota->SetDataCancelamento(TNFeUtilHelper::ConverterDataHora(dataHora));
        nota->SetXmlCancNfe(xml);
        // A save that stored nothing (the document's row or branch is gone) is no recovery.
        if (!TNotaFiscalExDao::GravarCancelamento(nota, nfce, &pendencias))
            return {std::nullopt, "o cancelamento obtido na SEFAZ não foi gravado no banco de dados",
                    TDesfechoRecuperacao::Falhou};
        // The NFC-e copy uses the branch's backup path, or an empty path when no branch
        // configuration was given. The NF-e has its own helper.
        if (nfce)
            TNotaFiscalVendaConsumidorHelper::SalvarCopiaCancelamento(
                nota, FServico.filialNFCe ? FServico.filialNFCe->GetCaminhoCopiaSeguranca() : std::string());
        else
            TNotaFiscalExHelper::SalvarCopiaCancelamento(nota);
    } catch (const std::exception& e) {
        // An error here, from a copy as much as from the save, ends with the document named, even
        // when the row was already saved.
        throw std::runtime_error("Erro ao gravar o cancelamento obtido na SEFAZ da " + Documento(linha) +
                                 ".\r\nErro original: " + e.what());
    }
    // The XML is read back from the note, so the result carries what was set on it.
    TRecuperacao r{nota->GetXmlCancNfe(), "", TDesfechoRecuperacao::Recuperada};
    r.aviso = pendencias;
    return r;
}

} // namespace trondel
