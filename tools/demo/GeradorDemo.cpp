/*
 * Generates a month of fiscal documents for a demo database and writes them as batched table rows,
 * with received NF-e also written as XML files to a distribution folder. MisturaPorTexto turns the
 * mix text into weights, and GeraDocumentos runs one Gerador over it. Executa plans each
 * document's kind, branch, day and time, marks some plans for special outcomes, then Gera sorts
 * the plans by time and, for each one, builds it (Monta) and stores its rows (Grava). Id counters,
 * number sequences and the summary live in the Gerador and are never reset, so the order of calls
 * decides every id and number. One generator seeded from the options drives all draws except those
 * of the unrecorded NF-e, which use their own.
 */
#include "GeradorDemo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "Chaves.h"
#include "LoteInsercao.h"
#include "XmlDemo.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel::demo {

// Example: "nfce=3,sat=1" gives nfce 3 and sat 1, with nfe and terceiro 0, while canceladas keeps
// whatever Mistura starts with.
Mistura MisturaPorTexto(const std::string& texto) {
    Mistura m;
    m.nome = texto;
    // "demo" returns before any weight is touched, so its kind weights are the ones Mistura starts
    // with.
    if (texto == "demo") {
        m.especiais = true;
        return m;
    }
    if (texto == "bench") {
        m.nfce = 70, m.nfe = 15, m.terceiro = 10, m.sat = 5, m.canceladas = 3;
        return m;
    }
    // Only the four kind weights are zeroed, so unlisted kinds drop out but an unlisted canc keeps
    // its starting value.
    m.nfce = m.nfe = m.terceiro = m.sat = 0;
    size_t pos = 0;
    // Using <= means a trailing empty piece is still parsed. "nfce=1," leaves an empty piece,
    // which has no '=' and is rejected, and an empty text is rejected the same way.
    while (pos <= texto.size()) {
        size_t fim = texto.find(',', pos);
        std::string par = texto.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
        auto igual = par.find('=');
        if (igual == std::string::npos)
            throw std::invalid_argument("mistura inválida: \"" + par +
                                        "\" (use demo, bench ou nfce=70,nfe=15,...)");
        std::string chave = par.substr(0, igual);
        double valor = 0;
        try {
            size_t usados = 0;
            // usados must cover the whole value text, so "7x" (1 of 2 characters used) is
            // rejected, as is a negative value. Both these rejections and stod's own exceptions
            // become one message that names the key.
            valor = std::stod(par.substr(igual + 1), &usados);
            if (usados != par.size() - igual - 1 || valor < 0)
                throw std::invalid_argument("");
        } catch (const std::exception&) {
            throw std::invalid_argument("mistura inválida: valor de \"" + chave + "\"");
        }
        // Keys must match exactly. A repeated key overwrites the earlier value.
        if (chave == "nfce")
            m.nfce = valor;
        else if (chave == "nfe")
            m.nfe = valor;
        else if (chave == "terceiro")
            m.terceiro = valor;
        else if (chave == "sat")
            m.sat = valor;
        else if (chave == "canc")
            m.canceladas = valor;
        else
            throw std::invalid_argument("mistura inválida: \"" + chave +
                                        "\" (nfce, nfe, terceiro, sat, canc)");
        // Without this break, npos + 1 wraps to 0 and the parse would start over from the
        // beginning.
        if (fim == std::string::npos)
            break;
        pos = fim + 1;
    }
    // A text with only canc, or with all kinds at 0, is rejected here.
    if (m.nfce + m.nfe + m.terceiro + m.sat <= 0)
        throw std::invalid_argument("mistura inválida: nenhum tipo de documento");
    // canc is read as a percentage of the document count in MarcaCanceladas, so it is capped at
    // 100.
    if (m.canceladas > 100)
        throw std::invalid_argument("mistura inválida: canc acima de 100");
    return m;
}

namespace {

// Gives the numeric state code used as the first argument of ChaveNFe for a supplier's key. at()
// throws std::out_of_range for a state missing from the map.
int UfDoFornecedor(const Pessoa& fornecedor) {
    static const std::map<std::string, int> ufs = {
        {"SP", 35}, {"MG", 31}, {"PR", 41}, {"GO", 52}, {"RJ", 33}};
    return ufs.at(fornecedor.end.uf);
}

// The received NF-e the back office never recorded, for the distribution folder.
constexpr int kNaoEscrituradas = 4;

// The outcome planned for one document. Monta turns it into document flags, and Gera uses Listado
// to count it as listed or hidden.
enum class Variante {
    Normal,
    CanceladaComXml,
    CanceladaSemXml, // cancelled in the back office, cancellation XML never stored
    SoCancelamento,  // authorised XML lost, cancellation XML stored
    NaoConferida,
    Apagada,
    XmlApagado,
    Rejeitada,           // no XML at all
    DevolucaoCliente,    // own entry document
    CabecalhoApagado,    // received: the imported header is deleted
    XmlCabecalhoApagado, // received: the imported XML is deleted
    EmitidaMesAnterior,  // received: emitted before the month, entered in it
};

// Only these four variants, cancellations included, count in FResumo.listados for target
// documents. Every other variant counts in ocultos.
bool Listado(Variante v) {
    return v == Variante::Normal || v == Variante::CanceladaComXml || v == Variante::CanceladaSemXml ||
           v == Variante::SoCancelamento;
}

// One document to generate, fixed before any of its content is drawn. Only plans with alvo set
// count in the summary and are distributed as files.
struct Plano {
    Especie especie;
    int filialId;
    Data dia;
    Hora hora;
    Variante variante = Variante::Normal;
    bool alvo = false; // of the demo branch and month
};

// Splits total among the weights, the rounding remainder going to the largest fractions.
std::vector<int> Reparte(int total, const std::vector<double>& pesos) {
    // Example: total 7 with weights {5, 3, 2} gives exact shares 3.5, 2.1 and 1.4, floors {3, 2,
    // 1} summing to 6. The one left over goes to the largest fraction (0.5), giving {4, 2, 1}.
    double soma = 0;
    for (double p : pesos)
        soma += p;
    std::vector<int> partes(pesos.size(), 0);
    // A zero or negative sum, or a total of 0 or less, yields all zeros instead of dividing by the
    // sum.
    if (soma <= 0 || total <= 0)
        return partes;
    std::vector<std::pair<double, size_t>> fracoes;
    int usados = 0;
    for (size_t i = 0; i < pesos.size(); ++i) {
        double exato = total * pesos[i] / soma;
        partes[i] = static_cast<int>(std::floor(exato));
        usados += partes[i];
        fracoes.push_back({exato - partes[i], i});
    }
    std::sort(fracoes.begin(), fracoes.end(), [](auto& a, auto& b) { return a.first > b.first; });
    // The remainder is normally smaller than the number of weights, so each part gains at most
    // one. The modulo only keeps the index in range.
    for (size_t k = 0; usados < total; ++k, ++usados)
        ++partes[fracoes[k % fracoes.size()].second];
    return partes;
}

// Holds all state of one run: the random generator, per-branch id and number counters, daily
// payment totals, the summary and one insert batch per table. Nothing is reset after use, so a
// second Executa on the same object would continue numbering and add to the same summary.
class Gerador {
public:
    // FRng is seeded from o.semente, so the same seed and options replay the same draws. FLojas is
    // written into every lojas_leram column.
    Gerador(SqlConnection& cx, const Cadastros& c, const OpcoesGerador& o)
        : FCx(cx), FCad(c), FOpc(o), FRng(o.semente), FLojas(LojasLeramDaFilial(o.filial)) {
        // Each batch fixes its table's column order. The values passed to Linha must follow that
        // order position by position.
        FNotaFiscal = Lote("nota_fiscal", {"nota_fiscal_id",
                                           "filial_id",
                                           "data_emissao",
                                           "data_saida_entrada",
                                           "hora_saida",
                                           "entrada_saida",
                                           "cfop",
                                           "serie",
                                           "num_nota",
                                           "modelo",
                                           "cnpj_emit",
                                           "inscr_emit",
                                           "razao_emit",
                                           "cnpj_dest",
                                           "inscr_dest",
                                           "razao_dest",
                                           "base_calc_icms",
                                           "valor_icms",
                                           "total_produtos",
                                           "total_nota",
                                           "total_desconto",
                                           "frete_conta",
                                           "mod_frete",
                                           "conferida",
                                           "chave",
                                           "proto_nfe",
                                           "tipo_nota",
                                           "cancelada",
                                           "data_cancelamento",
                                           "cance_usuario_id",
                                           "proto_canc_nfe",
                                           "total_produtos_bruto",
                                           "status_nfe",
                                           "danfe_emitido",
                                           "fornece_id",
                                           "clientes_id",
                                           "ambiente_nfe",
                                           "tot_trib",
                                           "ind_presenca",
                                           "data_protocolo",
                                           "tipo_emissao",
                                           "tipo_pagto",
                                           "emit_crt",
                                           "apagado",
                                           "lojas_leram",
                                           "dtcadastro",
                                           "cad_usuario_id"});
        FItem = Lote("nota_fiscal_item", {"nota_fiscal_item_id",
                                          "filial_id",
                                          "nota_fiscal_id",
                                          "produto_id",
                                          "cod_produto",
                                          "st",
                                          "origem",
                                          "unid",
                                          "quant",
                                          "valor_unit",
                                          "valor_total",
                                          "desc_val",
                                          "aliq_icms",
                                          "base_calc_icms",
                                          "valor_icms",
                                          "cfop",
                                          "cstpis",
                                          "cstcofins",
                                          "ncm",
                                          "descricao",
                                          "gtin14",
                                          "num_item",
                                          "tot_trib",
                                          "cest",
                                          "lojas_leram"});
        FPgtos = Lote("nota_fiscal_pgtos",
                      {"nota_fiscal_pgtos_id", "filial_id", "nota_fiscal_id", "tipospgto_nfe_id", "valor",
                       "valor_pago", "compoe_total_diario", "lojas_leram"});
        // xml_nfe rows carry no id of their own and point to their note through nota_fiscal_id.
        FXml = Lote("xml_nfe", {"filial_id", "nota_fiscal_id", "xml", "apagado", "lojas_leram"});
        FXmlCanc = Lote("xml_nfe_canc", {"filial_id", "nota_fiscal_id", "xml_canc", "lojas_leram"});
        // GravaNota fills both filfisica_id and fillogica_id with the same branch id.
        FCab = Lote("nfe_cab", {"nfe_cab_id", "filfisica_id", "fillogica_id", "fornece_id", "numnota",
                                "serie", "modelo", "chave_nfe", "data_emissao", "cnpj_emit", "razao_emit",
                                "valor_total", "apagado", "lojas_leram", "dtcadastro"});
        FCabXml = Lote("nfe_cab_xml", {"filfisica_id", "nfe_cab_id", "imagem_nfe", "apagado", "lojas_leram"});
        FSat = Lote("sat_cfe", {"sat_cfe_id", "filial_id", "chave_cfe", "num_cfe", "num_serie_sat",
                                "dt_emissao", "hr_emissao", "nome_dest", "cpf_cnpj_dest", "valor_total",
                                "cancelado", "apagado", "lojas_leram"});
        FSatXml = Lote("sat_cfe_xml", {"sat_cfe_id", "arquivo_cfe", "apagado", "lojas_leram"});
        FSatCanc = Lote("sat_cfe_canc", {"sat_cfe_canc_id", "sat_cfe_id", "filial_id", "chave_cfe_canc",
                                         "dt_cancelamento", "lojas_leram"});
        FSatCancXml = Lote("sat_cfe_canc_xml", {"sat_cfe_canc_id", "arquivo_cfe_canc", "lojas_leram"});
        // Rows go to this table only for the demo mix (see GravaNota).
        FVolmera =
            Lote("volmera_doc_fiscal", {"filial_id", "nota_fiscal_id", "situacao_assinatura",
                                        "situacao_envio", "situacao_manifestacao", "tipo_chamada",
                                        "ws_codigo_retorno", "ws_msg_retorno", "dt_envio", "lojas_leram"});
    }

    // The order matters. First the folder is reset and the count split, then the previous month is
    // generated for the demo mix, then the target month is planned, marked and generated. Daily
    // totals are written after all notes, the unrecorded NF-e after that, and the batches are
    // flushed last.
    Resumo Executa() {
        const Mistura& m = FOpc.mistura;
        // Files go into a subfolder named by the branch CNPJ. Removing it first discards files
        // left by an earlier run.
        if (!FOpc.distribuicao.empty()) {
            // the folder is this generator's output: what an earlier run left goes
            FPastaDistribuicao =
                std::filesystem::path(FOpc.distribuicao) / FCad.FilialPorId(FOpc.filial).cnpj;
            std::filesystem::remove_all(FPastaDistribuicao);
            std::filesystem::create_directories(FPastaDistribuicao);
        }
        // Example: 100 documents with the bench mix split into 70 NFC-e, 15 NF-e, 10 received and
        // 5 SAT.
        std::vector<int> n = Reparte(FOpc.docs, {m.nfce, m.nfe, m.terceiro, m.sat});
        FResumo.nfce = n[0], FResumo.nfe = n[1], FResumo.terceiro = n[2], FResumo.sat = n[3];

        if (m.especiais) {
            // The month before, first, so numbers keep growing with time.
            int ano = FOpc.mes == 1 ? FOpc.ano - 1 : FOpc.ano;
            int mes = FOpc.mes == 1 ? 12 : FOpc.mes - 1;
            Gera(MesComum(FOpc.filial, ano, mes, {8, 2, 2, 2}));
        }
        // Only the target month of the chosen branch is planned with alvo set.
        std::vector<Plano> planos = MesComum(FOpc.filial, FOpc.ano, FOpc.mes, n, true);
        if (m.especiais) {
            // Marking happens before the other branch's plans are appended, so special variants
            // fall only on the chosen branch's documents.
            MarcaEspeciais(planos);
            // The other branch is 2, or 3 when the chosen branch is not 3. Its {12, 3, 3, 3}
            // documents are not target documents.
            int outra = FOpc.filial == 3 ? 2 : 3;
            auto daOutra = MesComum(outra, FOpc.ano, FOpc.mes, {12, 3, 3, 3});
            planos.insert(planos.end(), daOutra.begin(), daOutra.end());
        } else {
            MarcaCanceladas(planos, m.canceladas);
        }
        Gera(std::move(planos));
        // This must follow Gera, because GravaNota fills FTotais while it stores the NFC-e.
        GravaTotaisDiarios();
        if (!FOpc.distribuicao.empty())
            NaoEscrituradas();
        // Totals rows were already flushed inside GravaTotaisDiarios. These are the twelve
        // document batches.
        for (LoteInsercao* l : Lotes())
            l->Descarrega();
        // The average covers only target XML. With none counted, xmlMedia keeps its starting value
        // instead of dividing by zero.
        if (FXmlContados > 0)
            FResumo.xmlMedia = static_cast<double>(FXmlBytes) / FXmlContados;
        return FResumo;
    }

private:
    // Every batch writes through the same connection FCx.
    std::unique_ptr<LoteInsercao> Lote(const char* tabela, std::vector<std::string> colunas) {
        return std::make_unique<LoteInsercao>(FCx, tabela, std::move(colunas));
    }
    // Batches are flushed in this order.
    std::vector<LoteInsercao*> Lotes() {
        return {FNotaFiscal.get(), FItem.get(),    FPgtos.get(),      FXml.get(),
                FXmlCanc.get(),    FCab.get(),     FCabXml.get(),     FSat.get(),
                FSatXml.get(),     FSatCanc.get(), FSatCancXml.get(), FVolmera.get()};
    }

    // Rejection sampling: a day is drawn uniformly and kept with probability equal to its weight.
    // A Sunday is kept 40% of the time and a Saturday 80%, so weekends get fewer documents but the
    // total count is unchanged.
    Data DiaDoMes(int ano, int mes) {
        // Fewer sales on weekends, none lost: Sunday counts 0.4, Saturday 0.8.
        int dias = Data::DiasNoMes(ano, mes);
        for (;;) {
            Data d{ano, mes, Sorteia(FRng, 1, dias)};
            int semana = d.DiaDaSemana();
            double peso = semana == 0 ? 0.4 : semana == 6 ? 0.8 : 1.0;
            if (Uniforme(FRng) < peso)
                return d;
        }
    }

    // Hours are inclusive ranges: NF-e 9–17, received 7–18, NFC-e and SAT 8–21. Minutes and
    // seconds are 0–59.
    Hora HoraDe(Especie e) {
        int h = e == Especie::NFe        ? Sorteia(FRng, 9, 17)
                : e == Especie::Terceiro ? Sorteia(FRng, 7, 18)
                                         : Sorteia(FRng, 8, 21);
        return Hora{h, Sorteia(FRng, 0, 59), Sorteia(FRng, 0, 59)};
    }

    // n must hold four counts in the order NFC-e, NF-e, received, SAT. Plans come out grouped by
    // kind, and Gera puts them in time order. Non-target plans add to FResumo.outros.
    std::vector<Plano> MesComum(int filial, int ano, int mes, const std::vector<int>& n, bool alvo = false) {
        static const Especie especies[] = {Especie::NFCe, Especie::NFe, Especie::Terceiro, Especie::SAT};
        std::vector<Plano> planos;
        for (size_t k = 0; k < 4; ++k)
            for (int i = 0; i < n[k]; ++i)
                planos.push_back(Plano{especies[k], filial, DiaDoMes(ano, mes), HoraDe(especies[k]),
                                       Variante::Normal, alvo});
        if (!alvo)
            FResumo.outros += static_cast<int>(planos.size());
        return planos;
    }

    // For each (variant, count) pair, this marks the next plans of kind e still Normal, resuming
    // from the last one marked. Marks therefore land on the earliest such plans in vector order,
    // which are random in date. It throws when a kind runs out of Normal plans.
    static void Marca(std::vector<Plano>& planos, Especie e,
                      std::initializer_list<std::pair<Variante, int>> lista) {
        auto it = planos.begin();
        for (auto [variante, quantos] : lista)
            for (int i = 0; i < quantos; ++i) {
                it = std::find_if(it, planos.end(), [&](const Plano& p) {
                    return p.especie == e && p.variante == Variante::Normal;
                });
                if (it == planos.end())
                    throw std::invalid_argument("poucos documentos para a demonstração");
                it->variante = variante;
            }
    }

    // This needs at least 11 NF-e, 9 NFC-e, 6 received and 5 SAT plans in the target month. If any
    // kind has fewer, Marca throws.
    void MarcaEspeciais(std::vector<Plano>& planos) {
        Marca(planos, Especie::NFe,
              {{Variante::CanceladaComXml, 3},
               {Variante::CanceladaSemXml, 1},
               {Variante::SoCancelamento, 1},
               {Variante::NaoConferida, 1},
               {Variante::Apagada, 1},
               {Variante::XmlApagado, 1},
               {Variante::Rejeitada, 1},
               {Variante::DevolucaoCliente, 2}});
        Marca(planos, Especie::NFCe,
              {{Variante::CanceladaComXml, 6},
               {Variante::CanceladaSemXml, 1},
               {Variante::Apagada, 1},
               {Variante::NaoConferida, 1}});
        Marca(planos, Especie::Terceiro,
              {{Variante::NaoConferida, 1},
               {Variante::Apagada, 1},
               {Variante::CabecalhoApagado, 1},
               {Variante::XmlCabecalhoApagado, 1},
               {Variante::EmitidaMesAnterior, 2}});
        Marca(planos, Especie::SAT,
              {{Variante::CanceladaComXml, 3}, {Variante::Apagada, 1}, {Variante::XmlApagado, 1}});
        // Emission moves 1 to 4 days before the 1st of the target month. For example, March 1st
        // minus 2 days is February 27th in a non-leap year. Monta then sets the entry date to the
        // 1st or 2nd of the target month.
        for (Plano& p : planos)
            if (p.variante == Variante::EmitidaMesAnterior) {
                p.dia = Data{FOpc.ano, FOpc.mes, 1}.MaisDias(-Sorteia(FRng, 1, 4));
            }
    }

    // The cancellation total is rounded from the document count and split by the NFC-e, NF-e and
    // SAT counts, leaving received documents out. Example: 100 documents at 3% gives 3, and with
    // counts {70, 15, 5} the exact shares are 2.33, 0.5 and 0.17, which Reparte turns into {2, 1,
    // 0}.
    void MarcaCanceladas(std::vector<Plano>& planos, double percentual) {
        int total = static_cast<int>(std::lround(FOpc.docs * percentual / 100.0));
        std::vector<int> c =
            Reparte(total, {static_cast<double>(FResumo.nfce), static_cast<double>(FResumo.nfe),
                            static_cast<double>(FResumo.sat)});
        Marca(planos, Especie::NFCe, {{Variante::CanceladaComXml, std::min(c[0], FResumo.nfce)}});
        Marca(planos, Especie::NFe, {{Variante::CanceladaComXml, std::min(c[1], FResumo.nfe)}});
        Marca(planos, Especie::SAT, {{Variante::CanceladaComXml, std::min(c[2], FResumo.sat)}});
    }

    // Plans are sorted by second of occurrence (days since the epoch times 86400 plus the time of
    // day). Monta then assigns ids and numbers in time order. stable_sort keeps plans in the same
    // second in their original order, which keeps a run reproducible.
    void Gera(std::vector<Plano> planos) {
        auto momento = [](const Plano& p) {
            return p.dia.Dias().time_since_epoch().count() * 86400LL + p.hora.h * 3600 + p.hora.m * 60 +
                   p.hora.s;
        };
        std::stable_sort(planos.begin(), planos.end(),
                         [&](const Plano& a, const Plano& b) { return momento(a) < momento(b); });
        for (const Plano& p : planos) {
            Documento d = Monta(p);
            if (p.alvo) {
                if (Listado(p.variante))
                    ++FResumo.listados;
                else
                    ++FResumo.ocultos;
                if (p.variante == Variante::CanceladaComXml)
                    ++FResumo.canceladasComXml;
                if (p.variante == Variante::CanceladaSemXml)
                    ++FResumo.canceladasSemXml;
            }
            Grava(d, p);
        }
    }

    // Joins a leading "1", two fixed-width fields built with Zeros, and ten random digits drawn
    // from FRng.
    std::string Protocolo(const Data& d) {
        return "1" + Zeros(35, 2) + Zeros(d.ano % 100, 2) + Digitos(FRng, 10);
    }

    // Raising the uniform draw to the power 3.2 skews it toward 0. For example, u = 0.5 gives 11 ×
    // 0.109 ≈ 1.2, so k = 2. Received items cost 58% of the product price, using integer division.
    // Retail kinds buy 1 unit 75% of the time, otherwise 2–4, and get a 10% discount 20% of the
    // time. The generator is a parameter so NaoEscrituradas can pass its own.
    void Itens(Documento& d, Rng& rng) {
        // 1..11 items, most documents small: 4 to 12 KB of XML, about 6 KB on average.
        int k = 1 + static_cast<int>(11 * std::pow(Uniforme(rng), 3.2));
        const bool atacado = d.especie == Especie::Terceiro || d.especie == Especie::NFe;
        for (int i = 0; i < k; ++i) {
            Item it;
            it.produto = &FCad.produtos[static_cast<size_t>(
                Sorteia(rng, 0, static_cast<int>(FCad.produtos.size()) - 1))];
            it.quantidade = atacado ? Sorteia(rng, 2, 48) : (Chance(rng, 0.75) ? 1 : Sorteia(rng, 2, 4));
            it.unitario = d.especie == Especie::Terceiro ? it.produto->preco * 58 / 100 : it.produto->preco;
            if (!atacado && Chance(rng, 0.2))
                it.desconto = it.Bruto() / 10;
            d.itens.push_back(it);
        }
    }

    // This needs at least five payment types. A single payment draws type 0–4 with 30/30/20/17/3%.
    // Above 2000, 12% of documents split into two payments of types 0 and 1. An odd total gives
    // the extra unit to the second: 2001 becomes 1000 + 1001. Payments always add up to the total.
    void Pagamentos(Documento& d) {
        int64_t total = d.Total();
        const auto& tipos = FCad.pagamentos;
        auto tipo = [&]() -> const TipoPagamento* {
            double u = Uniforme(FRng);
            return &tipos[u < 0.30 ? 0 : u < 0.60 ? 1 : u < 0.80 ? 2 : u < 0.97 ? 3 : 4];
        };
        if (total > 2000 && Chance(FRng, 0.12)) {
            int64_t parte = total / 2;
            d.pagamentos.push_back({&tipos[0], parte});
            d.pagamentos.push_back({&tipos[1], total - parte});
        } else {
            d.pagamentos.push_back({tipo(), total});
        }
    }

    // 12% of documents get a registered consumer, 15% only a random CPF, and the rest stay
    // anonymous.
    void Identifica(Documento& d) {
        double u = Uniforme(FRng);
        if (u < 0.12)
            d.outraParte = &FCad.consumidores[static_cast<size_t>(
                Sorteia(FRng, 0, static_cast<int>(FCad.consumidores.size()) - 1))];
        else if (u < 0.27)
            d.cpfConsumidor = CpfAleatorio(FRng);
    }

    // Draws happen in a fixed order per kind, so inserting or moving a draw changes every later
    // document of the run. The protocol time is 1–3 seconds after emission, capped at second 59
    // with no carry into the minute.
    Documento Monta(const Plano& p) {
        Documento d;
        d.especie = p.especie;
        d.filialId = p.filialId;
        d.filial = &FCad.FilialPorId(p.filialId);
        d.emissao = p.dia;
        d.hora = p.hora;
        d.entradaSaida = p.dia;
        d.horaProtocolo = Hora{p.hora.h, p.hora.m, std::min(59, p.hora.s + Sorteia(FRng, 1, 3))};
        const Filial& f = *d.filial;
        const Data& e = d.emissao;

        switch (p.especie) {
        case Especie::NFCe:
            // NFC-e, NF-e and received documents share one per-branch nota_fiscal_id sequence.
            // Numbers run per branch and model: 65 here, 55 for NF-e, 59 for SAT.
            d.id = ProximoId(f.id);
            d.numero = ProximoNumero(f.id, 65);
            d.tipoNota = 'F';
            d.naturezaOperacao = "VENDA AO CONSUMIDOR";
            Identifica(d);
            Itens(d, FRng);
            Pagamentos(d);
            d.codigoNumerico = Digitos(FRng, 8);
            d.chave = ChaveNFe(35, e.ano, e.mes, f.cnpj, 65, 1, d.numero, 1, d.codigoNumerico);
            break;
        case Especie::NFe:
            d.id = ProximoId(f.id);
            d.numero = ProximoNumero(f.id, 55);
            d.naturezaOperacao = "VENDA DE MERCADORIA";
            d.outraParte = &FCad.empresas[static_cast<size_t>(
                Sorteia(FRng, 0, static_cast<int>(FCad.empresas.size()) - 1))];
            // 20% of NF-e leave the next day.
            if (Chance(FRng, 0.2))
                d.entradaSaida = e.MaisDias(1);
            // A customer return becomes an entry document from a consumer, dated the emission day.
            // It still takes the next number of the branch's model-55 sequence.
            if (p.variante == Variante::DevolucaoCliente) {
                d.tipoNota = 'C';
                d.sentido = 'E';
                d.entradaSaida = e;
                d.cfop = "1202";
                d.naturezaOperacao = "DEVOLUÇÃO DE VENDA";
                d.outraParte = &FCad.consumidores[static_cast<size_t>(
                    Sorteia(FRng, 0, static_cast<int>(FCad.consumidores.size()) - 1))];
            }
            Itens(d, FRng);
            d.codigoNumerico = Digitos(FRng, 8);
            d.chave = ChaveNFe(35, e.ano, e.mes, f.cnpj, 55, 1, d.numero, 1, d.codigoNumerico);
            break;
        case Especie::Terceiro: {
            d.id = ProximoId(f.id);
            size_t k = static_cast<size_t>(Sorteia(FRng, 0, static_cast<int>(FCad.fornecedores.size()) - 1));
            d.outraParte = &FCad.fornecedores[k];
            // Each supplier keeps its own running number. It starts at a random 120000–880000 and
            // each document adds 1–40. Its series depends only on the supplier's index, so each
            // supplier always uses one series.
            int& numero = FNumeroFornecedor[d.outraParte->id];
            if (numero == 0)
                numero = Sorteia(FRng, 120000, 880000);
            numero += Sorteia(FRng, 1, 40);
            d.numero = numero;
            d.serie = 1 + static_cast<int>(k % 3);
            d.tipoNota = 'E';
            d.sentido = 'E';
            d.naturezaOperacao = "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS";
            // Entry is 0–3 days after emission. For EmitidaMesAnterior it becomes the 1st or 2nd
            // of the target month, so the emission falls in the month before.
            d.entradaSaida = e.MaisDias(Sorteia(FRng, 0, 3));
            if (p.variante == Variante::EmitidaMesAnterior)
                d.entradaSaida = Data{FOpc.ano, FOpc.mes, Sorteia(FRng, 1, 2)};
            Itens(d, FRng);
            d.codigoNumerico = Digitos(FRng, 8);
            d.chave = ChaveNFe(UfDoFornecedor(*d.outraParte), e.ano, e.mes, d.outraParte->documento, 55,
                               d.serie, d.numero, 1, d.codigoNumerico);
            break;
        }
        case Especie::SAT:
            // SAT ids come from one counter across all branches, unlike nota_fiscal_id.
            d.id = ++FSatId;
            d.numero = ProximoNumero(f.id, 59);
            Identifica(d);
            Itens(d, FRng);
            Pagamentos(d);
            d.codigoNumerico = Digitos(FRng, 6);
            d.chave = ChaveCFe(35, e.ano, e.mes, f.cnpj, SerieSat(f.id), d.numero, d.codigoNumerico);
            break;
        }
        // A protocol is drawn for every kind. Rejeitada clears it below.
        d.protocolo = Protocolo(e);

        // Variants not handled here (Normal, DevolucaoCliente, EmitidaMesAnterior) keep
        // Documento's starting flags. Their differences were already applied above.
        switch (p.variante) {
        case Variante::CanceladaComXml:
            d.cancelada = true;
            d.comXmlCancelamento = true;
            break;
        case Variante::CanceladaSemXml:
            d.cancelada = true;
            break;
        case Variante::SoCancelamento:
            d.cancelada = true;
            d.comXmlCancelamento = true;
            d.comXmlAutorizado = false;
            break;
        case Variante::NaoConferida:
            d.conferida = false;
            break;
        case Variante::Apagada:
            d.apagado = true;
            break;
        case Variante::XmlApagado:
            d.xmlAutorizadoApagado = true;
            break;
        case Variante::Rejeitada:
            d.status = 'R';
            d.comXmlAutorizado = false;
            d.protocolo.clear();
            break;
        case Variante::CabecalhoApagado:
            d.cabecalhoApagado = true;
            break;
        case Variante::XmlCabecalhoApagado:
            d.xmlCabecalhoApagado = true;
            break;
        default:
            break;
        }
        // Example: an NFC-e at 23:50 cancelled 20 minutes later gives 1450 minutes, which is one
        // day later at 00:10. The cancellation protocol uses the cancellation date.
        if (d.cancelada) {
            // NFC-e and coupons are cancelled within minutes, an NF-e within the day.
            int minutos = d.especie == Especie::NFe ? Sorteia(FRng, 30, 20 * 60) : Sorteia(FRng, 3, 25);
            int total = d.hora.h * 60 + d.hora.m + minutos;
            d.dataCancelamento = e.MaisDias(total / (24 * 60));
            total %= 24 * 60;
            d.horaCancelamento = Hora{total / 60, total % 60, Sorteia(FRng, 0, 59)};
            d.protocoloCancelamento = Protocolo(d.dataCancelamento);
        }
        return d;
    }

    // Numbers go on from where a shop of some years would be.
    int ProximoNumero(int filialId, int modelo) {
        // The first call for a (branch, model) pair sets the starting value, so the first NFC-e is
        // 48211, the first SAT 15321 and the first of any other model 1875. GravaSat's
        // cancellation coupons also take SAT numbers from here.
        auto [it, novo] = FNumero.try_emplace({filialId, modelo}, 0);
        if (novo)
            it->second = modelo == 65 ? 48210 : modelo == 59 ? 15320 : 1874;
        return ++it->second;
    }
    int ProximoId(int filialId) {
        // The first id of each branch is 250001.
        auto [it, novo] = FNotaId.try_emplace(filialId, 0);
        if (novo)
            it->second = 250000;
        return ++it->second;
    }

    // Each branch gets one fixed SAT series text, derived from its id.
    std::string SerieSat(int filialId) { return "9000" + Zeros(4019 + filialId, 5); }

    // Only target documents count. The first counted XML sets xmlMin whatever its starting value.
    void ContaXml(const Plano& p, const std::string& xml) {
        if (!p.alvo)
            return;
        if (FXmlContados == 0 || xml.size() < FResumo.xmlMin)
            FResumo.xmlMin = xml.size();
        FResumo.xmlMax = std::max(FResumo.xmlMax, xml.size());
        FXmlBytes += xml.size();
        ++FXmlContados;
    }

    // Text columns are stored in Latin-1, converted from the UTF-8 used in code.
    static Variant Texto(const std::string& utf8) { return Variant(Latin1(utf8)); }
    static Variant SimNao(bool v) { return Variant(v ? "S" : "N"); }

    // SAT coupons go to the sat_cfe tables. All other kinds go to nota_fiscal.
    void Grava(const Documento& d, const Plano& p) {
        if (d.especie == Especie::SAT)
            GravaSat(d, p);
        else
            GravaNota(d, p);
    }

    // ICMS is 18% of the items without tax substitution, in integer arithmetic. For example, a
    // base of 1000 gives 180. Substituted items are left out of the base.
    void GravaNota(const Documento& d, const Plano& p) {
        const Filial& f = *d.filial;
        const bool terceiro = d.especie == Especie::Terceiro;
        const bool nfce = d.especie == Especie::NFCe;
        const Pessoa* outra = d.outraParte;
        std::string razaoDest = outra ? outra->nome : "CONSUMIDOR FINAL";
        int64_t baseIcms = 0;
        for (const Item& i : d.itens)
            if (!i.produto->substituicao)
                baseIcms += i.Total();
        const std::string emissao = d.emissao.Sql() + " " + d.hora.Sql();
        // The cancellation date, user and protocol are filled only for a cancellation with a
        // stored cancellation XML. CanceladaSemXml is marked cancelled with these columns null.
        Variant cancelamento = d.cancelada && !d.protocoloCancelamento.empty() && d.comXmlCancelamento
                                   ? Variant(d.dataCancelamento.Sql() + " " + d.horaCancelamento.Sql())
                                   : Variant();
        // Values follow the nota_fiscal column list of the constructor position by position. The
        // CFOP is 1403 or 2403 for received (same or other state than the branch), 5405 for NFC-e,
        // 1202 for a return and 5102 otherwise.
        FNotaFiscal->Linha(
            {d.id,
             f.id,
             d.emissao.Sql(),
             d.entradaSaida.Sql(),
             d.hora.Sql(),
             std::string(1, d.sentido),
             terceiro            ? (d.outraParte->end.uf == f.end.uf ? "1403" : "2403")
             : nfce              ? "5405"
             : d.tipoNota == 'C' ? "1202"
                                 : "5102",
             std::to_string(d.serie),
             d.numero,
             nfce ? "65" : "55",
             terceiro ? outra->documento : f.cnpj,
             terceiro ? outra->ie : f.ie,
             Texto(terceiro ? outra->nome : f.razao),
             terceiro ? f.cnpj
             : outra  ? outra->documento
                      : d.cpfConsumidor,
             terceiro                      ? f.ie
             : outra && !outra->ie.empty() ? outra->ie
                                           : "",
             Texto(razaoDest),
             Dinheiro(baseIcms),
             Dinheiro(baseIcms * 18 / 100),
             Dinheiro(d.TotalBruto()),
             Dinheiro(d.Total()),
             Dinheiro(d.TotalDescontos()),
             nfce ? "9" : "0",
             nfce ? 9 : 0,
             SimNao(d.conferida),
             d.chave,
             d.protocolo.empty() ? Variant() : Variant(d.protocolo),
             std::string(1, d.tipoNota),
             SimNao(d.cancelada),
             cancelamento,
             cancelamento.IsNull() ? Variant() : Variant(1),
             cancelamento.IsNull() ? Variant() : Variant(d.protocoloCancelamento),
             Dinheiro(d.TotalBruto()),
             std::string(1, d.status),
             SimNao(!terceiro && d.status == 'P'),
             terceiro ? outra->id : 0,
             !terceiro && outra ? outra->id : 0,
             2, // homologation, like the branch's configuration
             Dinheiro(d.TributosAproximados()),
             nfce ? 1 : 9,
             d.protocolo.empty() ? Variant() : Variant(d.emissao.Sql() + " " + d.horaProtocolo.Sql()),
             1,
             "0",
             3,
             SimNao(d.apagado),
             FLojas,
             emissao,
             1});

        // Item numbers restart at 1 per document. FItemId runs across all documents and branches.
        int n = 0;
        for (const Item& i : d.itens) {
            const Produto& pr = *i.produto;
            // Items with tax substitution get base 0, CST "060" and rate 0.00.
            int64_t base = pr.substituicao ? 0 : i.Total();
            FItem->Linha({++FItemId,
                          f.id,
                          d.id,
                          pr.id,
                          Zeros(pr.id, 6),
                          pr.substituicao ? "060" : "000",
                          "0",
                          "UN",
                          i.quantidade,
                          Dinheiro(i.unitario),
                          Dinheiro(i.Bruto()),
                          Dinheiro(i.desconto),
                          pr.substituicao ? "0.00" : "18.00",
                          Dinheiro(base),
                          Dinheiro(base * 18 / 100),
                          terceiro          ? (pr.substituicao ? "1403" : "1102")
                          : pr.substituicao ? "5405"
                                            : "5102",
                          "04",
                          "04",
                          pr.ncm,
                          Texto(pr.descricao),
                          pr.ean,
                          ++n,
                          Dinheiro(i.Total() * 31 / 100),
                          pr.cest.empty() ? Variant() : Variant(pr.cest),
                          FLojas});
        }

        // Payments of a cancellation already recorded were taken out of the daily totals then.
        const bool compoe = !(d.cancelada && d.comXmlCancelamento);
        // Only NFC-e that are authorised, not deleted and whose payments still compose the day add
        // to FTotais. Totals are keyed by branch, emission date and payment description.
        for (const Pagamento& pg : d.pagamentos) {
            FPgtos->Linha({++FPgtoId, f.id, d.id, pg.tipo->id, Dinheiro(pg.valor), Dinheiro(pg.valor),
                           SimNao(compoe), FLojas});
            if (compoe && nfce && !d.apagado && d.status == 'P')
                FTotais[{f.id, d.emissao.Sql(), pg.tipo->descricao}] += pg.valor;
        }

        // A received NF-e stores its XML in nfe_cab_xml, not xml_nfe, and returns here, so it
        // never gets xml_nfe, cancellation or volmera rows. Only target ones go to the
        // distribution folder.
        if (terceiro) {
            std::string xml = XmlNfeProc(d, FRng);
            ContaXml(p, xml);
            if (p.alvo)
                Distribui(d, xml);
            // The header id comes from FCabId. dtcadastro is the entry date at 10:00.
            int cab = ++FCabId;
            FCab->Linha({cab, f.id, f.id, outra->id, d.numero, std::to_string(d.serie), "55", d.chave,
                         d.emissao.Sql(), outra->documento, Texto(outra->nome), Dinheiro(d.Total()),
                         SimNao(d.cabecalhoApagado), FLojas, d.entradaSaida.Sql() + " 10:00:00"});
            FCabXml->Linha({f.id, cab, std::move(xml), SimNao(d.xmlCabecalhoApagado), FLojas});
            return;
        }
        // SoCancelamento and Rejeitada have comXmlAutorizado cleared, so they get no xml_nfe row.
        if (d.comXmlAutorizado) {
            std::string xml = XmlNfeProc(d, FRng);
            ContaXml(p, xml);
            FXml->Linha({f.id, d.id, std::move(xml), SimNao(d.xmlAutorizadoApagado), FLojas});
        }
        if (d.comXmlCancelamento)
            FXmlCanc->Linha({f.id, d.id, XmlEventoCancelamento(d, FRng), FLojas});
        // These rows are written for the demo mix only, for authorised documents that are not
        // returns. A cancellation with its XML gets "135" and the event text, and every other
        // document gets "100".
        if (FOpc.mistura.especiais && d.status == 'P' && d.tipoNota != 'C')
            FVolmera->Linha({f.id, d.id, 1, 2, -1, d.cancelada && d.comXmlCancelamento ? 1 : 0,
                             d.cancelada && d.comXmlCancelamento ? "135" : "100",
                             d.cancelada && d.comXmlCancelamento ? "Evento registrado e vinculado a NF-e"
                                                                 : "Autorizado o uso da NF-e",
                             d.emissao.Sql() + " " + d.horaProtocolo.Sql(), FLojas});
    }

    // A cancelled coupon with a cancellation XML takes the next SAT number of the branch and a new
    // key dated on the cancellation day. The cancellation rows share FSatCancId.
    void GravaSat(const Documento& d, const Plano& p) {
        const Filial& f = *d.filial;
        std::string nome = d.outraParte ? d.outraParte->nome : "CONSUMIDOR FINAL";
        std::string doc = d.outraParte ? d.outraParte->documento : d.cpfConsumidor;
        FSat->Linha({d.id, f.id, d.chave, d.numero, SerieSat(f.id), d.emissao.Sql(), d.hora.Sql(),
                     Texto(nome), doc.empty() ? Variant() : Variant(doc), Dinheiro(d.Total()),
                     SimNao(d.cancelada), SimNao(d.apagado), FLojas});
        std::string xml = XmlCFe(d, FRng);
        ContaXml(p, xml);
        FSatXml->Linha({d.id, std::move(xml), SimNao(d.xmlAutorizadoApagado), FLojas});
        if (d.comXmlCancelamento) {
            int numero = ProximoNumero(f.id, 59);
            const Data& c = d.dataCancelamento;
            std::string chave = ChaveCFe(35, c.ano, c.mes, f.cnpj, SerieSat(f.id), numero, Digitos(FRng, 6));
            int id = ++FSatCancId;
            FSatCanc->Linha({id, d.id, f.id, chave, c.Sql() + " " + d.horaCancelamento.Sql(), FLojas});
            FSatCancXml->Linha({id, XmlCFeCancelamento(d, chave, FRng), FLojas});
        }
    }

    // A received NF-e as the national distribution holds it, named so that file-name order is the
    // order the authority got them in; a cancellation after its NF-e.
    void Distribui(const Documento& d, const std::string& xml, const char* sufixo = "") {
        // No folder was requested, so nothing is written and nothing is counted.
        if (FPastaDistribuicao.empty())
            return;
        const bool evento = *sufixo != '\0';
        const std::string nome = (evento ? d.dataCancelamento.Compacta() + d.horaCancelamento.Compacta()
                                         : d.emissao.Compacta() + d.horaProtocolo.Compacta()) +
                                 "-" + d.chave + sufixo + ".xml";
        // the stand-in may be running: it passes over dot files, and a rename is whole
        const auto temporario = FPastaDistribuicao / ("." + nome);
        {
            std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
            out << xml;
            if (!out.flush())
                throw std::runtime_error("não foi possível gravar " + temporario.string());
        }
        std::filesystem::rename(temporario, FPastaDistribuicao / nome);
        // Only authorised documents count in distribuidas. Cancellation events do not.
        if (!evento)
            ++FResumo.distribuidas;
    }

    // NF-e that different suppliers issued to the branch in the month and the back office never
    // recorded: the authority has them, the database does not. The first is cancelled by its emitter.
    // Drawn apart from the rest, so the documents of the database stay as they were.
    void NaoEscrituradas() {
        // A separate generator keeps FRng's sequence, and so every database document, unchanged
        // whether or not a folder is requested. The loop below is a Fisher–Yates shuffle, so each
        // chosen supplier is distinct.
        Rng rng(FOpc.semente ^ 0x5EFA2D15u);
        std::vector<size_t> fornecedores(FCad.fornecedores.size());
        for (size_t i = 0; i < fornecedores.size(); ++i)
            fornecedores[i] = i;
        for (size_t i = fornecedores.size(); i > 1; --i)
            std::swap(fornecedores[i - 1],
                      fornecedores[static_cast<size_t>(Sorteia(rng, 0, static_cast<int>(i) - 1))]);
        const int dias = Data::DiasNoMes(FOpc.ano, FOpc.mes);
        // At most kNaoEscrituradas documents, and fewer when there are fewer suppliers.
        for (size_t n = 0; n < fornecedores.size() && n < static_cast<size_t>(kNaoEscrituradas); ++n) {
            Documento d;
            d.especie = Especie::Terceiro;
            d.filialId = FOpc.filial;
            d.filial = &FCad.FilialPorId(FOpc.filial);
            d.outraParte = &FCad.fornecedores[fornecedores[n]];
            d.emissao = Data{FOpc.ano, FOpc.mes, Sorteia(rng, 1, dias)};
            d.entradaSaida = d.emissao;
            // Seconds stop at 56 so adding 1–3 for the protocol stays within 59.
            d.hora = Hora{Sorteia(rng, 7, 18), Sorteia(rng, 0, 59), Sorteia(rng, 0, 56)};
            d.horaProtocolo = Hora{d.hora.h, d.hora.m, d.hora.s + Sorteia(rng, 1, 3)};
            // a series the database never has of that supplier, so no number clashes with one recorded
            d.serie = 1 + static_cast<int>((fornecedores[n] + 1) % 3);
            d.numero = Sorteia(rng, 20000, 90000);
            d.tipoNota = 'E';
            d.sentido = 'E';
            d.naturezaOperacao = "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS";
            Itens(d, rng);
            d.codigoNumerico = Digitos(rng, 8);
            const Data& e = d.emissao;
            d.chave = ChaveNFe(UfDoFornecedor(*d.outraParte), e.ano, e.mes, d.outraParte->documento, 55,
                               d.serie, d.numero, 1, d.codigoNumerico);
            // The protocol starts with "1" and the key's first two characters, followed by the
            // year field and ten random digits.
            d.protocolo = "1" + d.chave.substr(0, 2) + Zeros(e.ano % 100, 2) + Digitos(rng, 10);
            Distribui(d, XmlNfeProc(d, rng));
            ++FResumo.naoEscrituradas;
            if (n == 0) {
                // the supplier takes it back within a few hours of the same day
                d.cancelada = true;
                d.dataCancelamento = e;
                // The hour is capped at 23 so the cancellation stays on the emission day. Seconds
                // stop at 57.
                d.horaCancelamento = Hora{std::min(23, d.hora.h + Sorteia(rng, 1, 4)), Sorteia(rng, 0, 59),
                                          Sorteia(rng, 0, 57)};
                d.protocoloCancelamento =
                    "1" + d.chave.substr(0, 2) + Zeros(e.ano % 100, 2) + Digitos(rng, 10);
                Distribui(d, XmlEventoCancelamento(d, rng), "-cancelamento");
            }
        }
    }

    // Daily payment totals of the NFC-e (document kind 3), with their mirror rows. The signature is
    // left empty: its key belongs to the installation.
    void GravaTotaisDiarios() {
        // These batches are local and flushed at the end of this method. Ids start at 1 and follow
        // map order: branch, then date text, then payment description.
        LoteInsercao totais(FCx, "total_diario_pagamento",
                            {"total_diario_pagamento_id", "filial_id", "data_mov", "meio_pagamento",
                             "tipo_documento", "valor_total", "lojas_leram", "dtcadastro", "cad_usuario_id"});
        LoteInsercao espelho(FCx, "esp_total_diario_pagamento",
                             {"filial_id", "total_diario_pagamento_id", "data_mov", "meio_pagamento",
                              "tipo_documento", "valor_total", "lojas_leram"});
        int id = 0;
        for (const auto& [chave, valor] : FTotais) {
            const auto& [filial, dia, meio] = chave;
            ++id;
            // tipo_documento is 3 for the NFC-e totals. dtcadastro is the movement day at
            // 23:59:00.
            totais.Linha({id, filial, dia, Texto(meio), 3, Dinheiro(valor), FLojas, dia + " 23:59:00", 1});
            espelho.Linha({filial, id, dia, Texto(meio), 3, Dinheiro(valor), FLojas});
        }
        totais.Descarrega();
        espelho.Descarrega();
    }

    // These are references to the caller's objects, which must outlive the Gerador.
    SqlConnection& FCx;
    const Cadastros& FCad;
    const OpcoesGerador& FOpc;
    Rng FRng;
    std::string FLojas;
    Resumo FResumo;
    size_t FXmlBytes = 0;
    size_t FXmlContados = 0;

    std::map<int, int> FNotaId;
    std::map<std::pair<int, int>, int> FNumero; // (branch, model) -> last number
    // Supplier id to the last number drawn for that supplier.
    std::map<int, int> FNumeroFornecedor;
    // These counters run across all branches of the run.
    int FItemId = 0, FPgtoId = 0, FCabId = 0, FSatId = 0, FSatCancId = 0;
    // (branch, emission date, payment description) to the summed NFC-e payments. It is filled by
    // GravaNota and read by GravaTotaisDiarios.
    std::map<std::tuple<int, std::string, std::string>, int64_t> FTotais;
    std::filesystem::path FPastaDistribuicao; // empty: no distribution folder

    // Created in the constructor and flushed in Executa, in the order Lotes lists them.
    std::unique_ptr<LoteInsercao> FNotaFiscal, FItem, FPgtos, FXml, FXmlCanc, FCab, FCabXml, FSat, FSatXml,
        FSatCanc, FSatCancXml, FVolmera;
};

} // namespace

// The demo mix is rejected below kMinimoDocsDemo documents before anything is written. A temporary
// Gerador runs the whole generation and returns its summary.
Resumo GeraDocumentos(SqlConnection& conexao, const Cadastros& cadastros, const OpcoesGerador& opcoes) {
    if (opcoes.mistura.especiais && opcoes.docs < kMinimoDocsDemo)
        throw std::invalid_argument("a mistura demo precisa de pelo menos " +
                                    std::to_string(kMinimoDocsDemo) + " documentos");
    return Gerador(conexao, cadastros, opcoes).Executa();
}

} // namespace trondel::demo
