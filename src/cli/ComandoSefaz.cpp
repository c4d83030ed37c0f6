#include "cli/Comandos.h"

#include <algorithm>
#include <memory>

#include "cli/Terminal.h"
#include "fiscal/ChaveNFe.h"
#include "fiscal/FilialIntf.h"
#include "fiscal/FilialNFCe.h"
#include "framework/TextHelpers.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/Enderecos.h"
#include "sefaz/LimiteConsultas.h"
#include "sefaz/NFeUtilHelper.h"
#include "sefaz/ServicosNFCe.h"
#include "sefaz/ServicosNFCeFlexDocs.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// The authority could not be asked or its answer not read: an error, not an answer.
bool SemResposta(TTipoRetornoEmissaoFiscal tipo) {
    return tipo == treSolicitacaoNaoEncaminhada || tipo == treSolicitacaoSemRespostaDoProcessamento ||
           tipo == treProblemaNaResposta || tipo == treFalhaNoTratamentoDaResposta;
}
bool SemResposta(int codigo) {
    return codigo == EComponenteFiscal::kNaoEnviado || codigo == EComponenteFiscal::kTempoEsgotado ||
           codigo == EComponenteFiscal::kSemResposta || codigo == EComponenteFiscal::kRespostaIlegivel;
}

std::string Ambiente(int ambiente) {
    return std::to_string(ambiente) + (ambiente == 2 ? " (homologação)" : " (produção)");
}

// The authority's date and time ("2022-09-29T10:28:09-03:00") as every other date is shown:
// dd/mm/aaaa hh:mm. Anything else is shown as it came.
std::string DataHora(const std::string& sefaz) {
    const bool forma = sefaz.size() >= 16 && sefaz[4] == '-' && sefaz[7] == '-' && sefaz[10] == 'T' &&
                       sefaz[13] == ':' && std::all_of(sefaz.begin(), sefaz.begin() + 16, [](char c) {
                           return (c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':';
                       });
    if (!forma)
        return sefaz;
    return sefaz.substr(8, 2) + "/" + sefaz.substr(5, 2) + "/" + sefaz.substr(0, 4) + " " +
           sefaz.substr(11, 5);
}

// "Rótulo:" then the value, the values aligned.
void Linha(std::ostream& out, const std::string& rotulo, const std::string& valor) {
    size_t largura = 0;
    for (char c : rotulo)
        largura += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    out << rotulo << std::string(largura < 13 ? 13 - largura : 1, ' ') << SemControle(valor) << "\n";
}

// The installation branch's NFC-e service, as exportar builds it.
IServicosEmissaoDigitalPtr ServicosDaInstalacao() {
    return TServicosEmissaoDigitalFactory::CriarServicos(
        TFilialNFCeDao::GetFilialNFCe(StrToInt(TConfigSistemaVEK::CodigoFilial())));
}
IConfigEmissaoDigitalFlexDocsPtr Config(const IServicosEmissaoDigitalPtr& servicos) {
    return std::dynamic_pointer_cast<TServicosEmissaoDigitalFlexDocs>(servicos)->GetConfig();
}

int Status(std::ostream& out, std::ostream& err) {
    const auto servicos = ServicosDaInstalacao();
    const auto config = Config(servicos);
    const auto r = servicos->GetServicosNFCe()->ConsultarStatusServico();
    if (SemResposta(r->GetTipoRetorno()) || SemResposta(r->GetCodigo())) {
        err << "Sem resposta da SEFAZ (" << r->GetCodigo()
            << "): " << SemControle(LinhasTerminal(r->GetMensagem())) << std::endl;
        return SaidaErro;
    }
    Linha(out, "Autorizador:", TEnderecos::NormalizaAutorizador(config->GetSiglaWS()));
    Linha(out, "Ambiente:", Ambiente(config->GetConfigNFCe()->GetAmbiente()));
    Linha(out, "cStat:", std::to_string(r->GetCodigo()));
    Linha(out, "xMotivo:", r->GetMensagem());
    return r->GetTipoRetorno() == treSucesso ? SaidaOk : SaidaRecusada;
}

// What a query of one document printed: its state is told only when the authority knows it, and
// only as far as the reply proves it of that key and environment.
int ImprimeSituacao(std::ostream& out, const std::string& chave, const std::string& modelo,
                    const std::string& sigla, int ambiente, int status, const std::string& motivo,
                    const TSituacaoNFe& s) {
    const bool recusada = !s.Recusa.empty();
    const bool autorizada = !recusada && (status == 100 || status == 150);
    const bool denegada = !recusada && (status == 110 || status == 301 || status == 302 || status == 303);
    Linha(out, "Chave:", chave);
    Linha(out, "Modelo:", modelo == "65" ? "65 (NFC-e)" : "55 (NF-e)");
    // The authority as the tables name it ("SP"), not the internal identifier ("SP3").
    Linha(out, "Autorizador:", TEnderecos::NormalizaAutorizador(sigla));
    Linha(out, "Ambiente:", Ambiente(ambiente));
    Linha(out, "cStat:", std::to_string(status));
    Linha(out, "xMotivo:", motivo);
    Linha(out, "Situação:",
          recusada      ? "Resposta não confere: " + s.Recusa
          : s.Cancelada ? "Cancelada"
          : autorizada  ? "Autorizada"
          : denegada    ? "Denegada"
                        : "Sem autorização na SEFAZ");
    if (s.Cancelada || autorizada || denegada) {
        Linha(out, "Protocolo:", s.Protocolo);
        Linha(out, "Data:", DataHora(s.DataHora));
    }
    return s.Cancelada || autorizada ? SaidaOk : SaidaRecusada;
}

int Consultar(const std::string& chave, std::ostream& out, std::ostream& err) {
    const std::string modelo = chave.substr(20, 2);
    std::string sigla, resposta, mensagem;
    int ambiente = 0, status = 0;
    try {
        if (modelo == "65") {
            const auto servicos = ServicosDaInstalacao();
            const auto config = Config(servicos);
            sigla = config->GetSiglaWS();
            ambiente = config->GetConfigNFCe()->GetAmbiente();
            // The query itself, not its result object: an outcome forced by the settings ([venda]) must
            // not stand for what came back.
            const auto nfce = std::dynamic_pointer_cast<TServicosNFCeFlexDocs>(servicos->GetServicosNFCe());
            status = nfce->ConsultarChave(ambiente, chave, resposta, mensagem);
        } else {
            // The NF-e goes the way of the export's NF-e lookup: the branch's NF-e settings and certificate.
            const std::string certificado = TNFeUtilHelper::GetCertificado();
            const int filialId = StrToInt(TConfigSistemaVEK::CodigoFilial());
            const IFilialPtr filial = TFilialDao::GetFilial(filialId);
            const IFilialConfigNFePtr config = TFilialConfigNFeDao::GetConfig(filialId, false);
            if (!filial || !config)
                throw Exception("Filial " + std::to_string(filialId) +
                                " sem cadastro ou sem configuração da NF-e.");
            sigla = TNFeUtilHelper::GetSiglaWS(config, twsEmissaoNFe, filial->GetUf());
            ambiente = config->GetAmbienteNFe() & 0x7F;
            std::string dados;
            status = CriarComponenteFiscal()->ConsultaNFe(sigla, ambiente, certificado, "3.10", dados,
                                                          resposta, mensagem, chave, "", "", "");
        }
    } catch (const EComponenteFiscal& e) {
        err << "Sem resposta da SEFAZ (" << e.Codigo() << "): " << SemControle(LinhasTerminal(e.what()))
            << std::endl;
        return SaidaErro;
    }
    // Read as the export reads it: the cancellation's own registration, and nothing of another key
    // or environment.
    TSituacaoNFe s;
    if (!LerSituacaoNFe(resposta, chave, ambiente, s))
        s.Recusa = "resposta ilegível";
    return ImprimeSituacao(out, chave, modelo, sigla, ambiente, status, mensagem, s);
}

// sefaz status | sefaz consultar CHAVE
bool Posicional(TArgumentos& a, const std::string& arg) {
    if (a.subcomando.empty())
        a.subcomando = arg;
    else if (a.subcomando == "consultar" && a.chave.empty())
        a.chave = arg;
    else
        return false;
    return true;
}

// A key that cannot be one never reaches the authority, where it would count against the limit.
void Confere(TLeitura& l) {
    const TArgumentos& a = l.a;
    if (a.subcomando != "status" && a.subcomando != "consultar")
        throw EArgumentos(a.subcomando.empty() ? "Informe o que pedir à SEFAZ: status ou consultar CHAVE."
                                               : "Subcomando desconhecido: sefaz " + a.subcomando);
    if (a.subcomando == "status")
        return;
    if (a.chave.empty())
        throw EFiltro("Informe a chave de acesso (44 dígitos).");
    if (!TChaveNFe::IsValid(a.chave))
        throw EFiltro(
            "Chave de acesso inválida: " + a.chave +
            " (44 dígitos: UF, ano e mês, CNPJ, modelo, série, número, código e dígito verificador).");
    const std::string modelo = a.chave.substr(20, 2);
    if (modelo != "55" && modelo != "65")
        throw EFiltro("A chave " + a.chave + " é do modelo " + modelo +
                      ": só NF-e (55) e NFC-e (65) são consultadas.");
}

// With the database already connected.
int Executa(const TArgumentos& a, SqlConnection&, std::ostream& out, std::ostream& err) {
    try {
        return a.subcomando == "status" ? Status(out, err) : Consultar(a.chave, out, err);
    } catch (const EConsultaAdiada& e) {
        err << "Consulta adiada: " << e.what() << std::endl;
        return SaidaAdiada;
    }
}

const TComando kComando{
    .nome = "sefaz",
    .resumo = "status do serviço da SEFAZ, ou a situação de uma NF-e/NFC-e pela chave",
    .sinopse = "  trondel-cli [--dir PASTA] sefaz status\n"
               "  trondel-cli [--dir PASTA] sefaz consultar CHAVE\n",
    .uso =
        "Uso: trondel-cli [--dir PASTA] sefaz status\n"
        "     trondel-cli [--dir PASTA] sefaz consultar CHAVE\n"
        "status: o status do serviço de NFC-e da SEFAZ da filial da instalação (cStat, xMotivo, ambiente,\n"
        "autorizador).\n"
        "consultar: a situação de uma NF-e (modelo 55) ou NFC-e (65) na SEFAZ pela chave de acesso de 44\n"
        "dígitos: autorizada ou cancelada, protocolo e data. A NFC-e vai pelo serviço de NFC-e da filial\n"
        "da instalação, a NF-e pela configuração da NF-e dessa filial, no ambiente configurado; ambas com\n"
        "o certificado e as opções [sefaz] de sistema_vek.ini, como na exportação, e no máximo 10\n"
        "consultas de uma chave por hora.\n",
    .posicional = Posicional,
    .confere = Confere,
    .executa = Executa,
};

} // namespace

const TComando& ComandoSefaz() {
    return kComando;
}

} // namespace trondel
