#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace trondel::demo {

struct Data {
    int ano = 2000, mes = 1, dia = 1;
    std::string Sql() const;      // 2024-05-31
    std::string Compacta() const; // 20240531
    Data MaisDias(int dias) const;
    int DiaDaSemana() const; // 0 Sunday .. 6 Saturday
    static Data De(std::chrono::sys_days d);
    std::chrono::sys_days Dias() const;
    static int DiasNoMes(int ano, int mes);
};

struct Hora {
    int h = 0, m = 0, s = 0;
    std::string Sql() const;      // 14:05:09
    std::string Compacta() const; // 140509
};

// Date and time in the tax authority's form, with the Brasília offset: 2024-05-31T14:05:09-03:00
std::string DataHoraTz(const Data& d, const Hora& h);

struct Produto {
    int id = 0;
    std::string descricao; // UTF-8
    std::string ean;
    std::string ncm;
    std::string cest;
    int64_t preco = 0;        // cents
    bool substituicao = true; // ICMS already paid by substitution (CST 60)
};

struct Endereco {
    std::string logradouro, numero, bairro, cidade, codMunicipio, uf, cep, fone;
};

struct Pessoa {
    int id = 0;
    std::string nome; // UTF-8
    std::string fantasia;
    std::string documento; // CNPJ (14) or CPF (11) digits
    std::string ie;
    Endereco end;
    bool Juridica() const { return documento.size() == 14; }
};

struct Filial {
    int id = 0;
    std::string nome; // shown in the branch list
    std::string razao;
    std::string cnpj;
    std::string ie;
    Endereco end;
    bool escritorio = false;
    bool apagada = false;
};

struct TipoPagamento {
    int id = 0;
    std::string codigo; // tPag
    std::string descricao;
};

struct Item {
    const Produto* produto = nullptr;
    int quantidade = 1;
    int64_t unitario = 0;
    int64_t desconto = 0;
    int64_t Total() const { return unitario * quantidade - desconto; }
    int64_t Bruto() const { return unitario * quantidade; }
};

struct Pagamento {
    const TipoPagamento* tipo = nullptr;
    int64_t valor = 0;
};

enum class Especie { NFe, NFCe, Terceiro, SAT };

// One document as generated: everything its rows and its XML need.
struct Documento {
    Especie especie = Especie::NFCe;
    int filialId = 0;
    int id = 0; // nota_fiscal_id, or sat_cfe_id for a coupon
    int numero = 0;
    int serie = 1;
    Data emissao;
    Hora hora;
    Data entradaSaida;
    std::string chave;
    std::string codigoNumerico;
    const Filial* filial = nullptr;
    const Pessoa* outraParte = nullptr; // customer (own) or supplier (received); none for anonymous sales
    std::string cpfConsumidor;          // anonymous NFC-e/SAT with CPF on the coupon
    std::vector<Item> itens;
    std::vector<Pagamento> pagamentos;
    std::string protocolo;
    Hora horaProtocolo;
    char tipoNota = 'V';
    char sentido = 'S'; // 'S' exit, 'E' entry
    std::string cfop = "5405";
    std::string naturezaOperacao = "VENDA";

    bool cancelada = false;
    bool comXmlAutorizado = true;
    bool comXmlCancelamento = false; // stored cancellation XML
    bool apagado = false;
    bool conferida = true;
    bool xmlAutorizadoApagado = false;
    bool cabecalhoApagado = false;    // received: nfe_cab row deleted
    bool xmlCabecalhoApagado = false; // received: nfe_cab_xml row deleted
    char status = 'P';
    Data dataCancelamento;
    Hora horaCancelamento;
    std::string protocoloCancelamento;

    int64_t Total() const;
    int64_t TotalDescontos() const;
    int64_t TotalBruto() const;
    int64_t TributosAproximados() const;
};

} // namespace trondel::demo
