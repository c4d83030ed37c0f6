/*
 * Builds the demo's back-office records in memory and then writes them to the database.
 * CriaCadastros fills a Cadastros from fixed tables of branches, products, companies, consumers,
 * suppliers and payment types. It draws EANs, documents, registration numbers, house numbers,
 * postcodes and phones from the caller's Rng in a fixed order, so reordering any loop changes
 * every later draw. GravaCadastros writes that Cadastros through GravaFiliais and then
 * GravaReferencias, mostly as LoteInsercao batches that each end with Descarrega. Every row is
 * stamped with the lojas_leram value of the demo branch, and that branch number must be the same
 * one passed to CriaCadastros, because the writers look it up in the list CriaCadastros built.
 */
#include "Cadastros.h"

#include <stdexcept>

#include "Chaves.h"
#include "ConfiguracaoFiscal.h"
#include "LoteInsercao.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel::demo {

namespace {

// Every branch CNPJ shares this 8-digit root. NovaFilial passes the branch id as the order number,
// so branch 3 gets order 0003 and its own check digits.
const char* const kRaizCnpj = "45987321"; // the demo chain; branch n is order 000n

// Holds a city as the writers need it: the display name in UTF-8 with accents, the 7-digit
// municipality code and the state.
struct Cidade {
    const char* nome;
    const char* ibge;
    const char* uf;
};
const Cidade kSaoPaulo{"São Paulo", "3550308", "SP"};
const Cidade kCampinas{"Campinas", "3509502", "SP"};
const Cidade kRibeirao{"Ribeirão Preto", "3543402", "SP"};
const Cidade kSantos{"Santos", "3548500", "SP"};
const Cidade kBeloHorizonte{"Belo Horizonte", "3106200", "MG"};
const Cidade kCuritiba{"Curitiba", "4106902", "PR"};
const Cidade kAnapolis{"Anápolis", "5201108", "GO"};
const Cidade kRio{"Rio de Janeiro", "3304557", "RJ"};
// Lists all eight cities. GravaFiliais writes each of them to both city tables, whether or not any
// record uses it.
const Cidade* const kCidades[] = {&kSaoPaulo,      &kCampinas, &kRibeirao, &kSantos,
                                  &kBeloHorizonte, &kCuritiba, &kAnapolis, &kRio};

// Gives the numeric state code that the cidades table stores. Only the five states of kCidades are
// mapped; any other state falls back to 35, the same value as SP.
int CodigoUfIbge(const std::string& uf) {
    if (uf == "SP")
        return 35;
    if (uf == "MG")
        return 31;
    if (uf == "PR")
        return 41;
    if (uf == "GO")
        return 52;
    if (uf == "RJ")
        return 33;
    return 35;
}

// Joins a city's name, code and state with the street details. In Endereco the city fields sit
// between bairro and cep, even though the city comes first among the arguments here.
Endereco EnderecoEm(const Cidade& c, const char* logradouro, const char* numero, const char* bairro,
                    const char* cep, const char* fone) {
    return Endereco{logradouro, numero, bairro, c.nome, c.ibge, c.uf, cep, fone};
}

// Builds an EAN-13 from 789 plus nine random digits. Weights 1 and 3 alternate from the left over
// the 12 digits, and the check digit brings the sum up to a multiple of 10. For example,
// 789000000000 sums to 7+24+9=40, so the check digit is (10-0)%10=0; a sum of 43 would give 7.
std::string Ean13(Rng& rng) {
    std::string s = "789" + Digitos(rng, 9);
    int soma = 0;
    for (size_t i = 0; i < 12; ++i)
        soma += (s[i] - '0') * (i % 2 ? 3 : 1);
    return s + std::to_string((10 - soma % 10) % 10);
}

// All branches share one company name and CNPJ root. The state registration comes from the id: id
// 2 gives 52370+14=52384, which is written as 8 digits after 1104.
Filial NovaFilial(int id, std::string nome, const Endereco& e) {
    Filial f;
    f.id = id;
    f.nome = std::move(nome);
    f.razao = "Trondel Comércio de Medicamentos Ltda";
    f.cnpj = Cnpj(kRaizCnpj, id);
    f.ie = "1104" + Zeros(52370 + id * 7, 8);
    f.end = e;
    return f;
}

// Text columns go through this function, so accented UTF-8 literals are converted by Latin1 before
// they are bound.
Variant Texto(const std::string& utf8) {
    return Variant(Latin1(utf8));
}

// Stands for a missing value, for example the cest of a product that has none or the CPF of a
// legal person.
Variant Nulo() {
    return Variant();
}

} // namespace

// Searches filiais by id, one by one. An id that is not there throws std::out_of_range, which is
// how GravaFiliais fails for a demo branch that CriaCadastros never added, such as 0.
const Filial& Cadastros::FilialPorId(int id) const {
    for (const auto& f : filiais)
        if (f.id == id)
            return f;
    throw std::out_of_range("filial " + std::to_string(id) + " não cadastrada");
}

// Returns true for the ids CriaCadastros gives to the head office, the office and the deleted
// branch. None of these is a shop.
bool FilialReservada(int filialId) {
    return filialId == 1 || filialId == 4 || filialId == 5;
}

// Branches 1 to 5 are always added in id order. A demo branch above 5 is added as a sixth shop: 7
// becomes "Filial 7" at street number 107. A demo branch of 2 or 3 reuses that existing shop, and
// 0 or a negative number adds nothing.
Cadastros CriaCadastros(int filialDemo, Rng& rng) {
    Cadastros c;
    c.filiais.push_back(
        NovaFilial(1, "Matriz - Central de Compras",
                   EnderecoEm(kSaoPaulo, "Rua Vergueiro", "1855", "Vila Mariana", "04101000", "1150821000")));
    c.filiais.push_back(
        NovaFilial(2, "Farmácia Trondel - Centro",
                   EnderecoEm(kSaoPaulo, "Rua Líbero Badaró", "377", "Centro", "01009000", "1132145566")));
    c.filiais.push_back(NovaFilial(
        3, "Farmácia Trondel - Jardim Ipê",
        EnderecoEm(kCampinas, "Avenida José de Souza Campos", "1421", "Cambuí", "13025320", "1932558800")));
    Filial escritorio =
        NovaFilial(4, "Escritório Administrativo",
                   EnderecoEm(kSaoPaulo, "Avenida Paulista", "2073", "Bela Vista", "01311300", "1150829000"));
    // Office and deleted branches are flagged here. GravaFiliais then writes them with escritorio
    // or apagado set to "S" and gives them no NFC-e or NF-e settings.
    escritorio.escritorio = true;
    c.filiais.push_back(escritorio);
    Filial antiga = NovaFilial(5, "Farmácia Trondel - Praça da Sé (desativada)",
                               EnderecoEm(kSaoPaulo, "Praça da Sé", "21", "Sé", "01001000", "1131051122"));
    antiga.apagada = true;
    c.filiais.push_back(antiga);
    if (filialDemo > 5)
        c.filiais.push_back(
            NovaFilial(filialDemo, "Farmácia Trondel - Filial " + std::to_string(filialDemo),
                       EnderecoEm(kRibeirao, "Rua São Sebastião", std::to_string(100 + filialDemo).c_str(),
                                  "Centro", "14015040", "1636102030")));

    // One product row: description, NCM, CEST (empty when there is none), price as an integer
    // later passed to Dinheiro, and whether tax substitution applies.
    struct P {
        const char* d;
        const char* ncm;
        const char* cest;
        int preco;
        bool st;
    };
    static const P produtos[] = {
        {"Dipirona Sódica 500mg 10 comprimidos", "30049069", "1300100", 549, true},
        {"Paracetamol 750mg 20 comprimidos", "30049069", "1300100", 1290, true},
        {"Ibuprofeno 400mg 10 cápsulas", "30049069", "1300100", 1499, true},
        {"Omeprazol 20mg 28 cápsulas", "30049069", "1300100", 2350, true},
        {"Losartana Potássica 50mg 30 comprimidos", "30049069", "1300100", 1875, true},
        {"Amoxicilina 500mg 21 cápsulas", "30042099", "1300200", 3290, true},
        {"Loratadina 10mg 12 comprimidos", "30049069", "1300100", 1190, true},
        {"Simeticona 75mg/ml gotas 15ml", "30049069", "1300100", 899, true},
        {"Soro Fisiológico 0,9% 500ml", "30049099", "1300300", 790, true},
        {"Vitamina C 1g 10 comprimidos efervescentes", "21069030", "", 1649, true},
        {"Complexo B 30 drágeas", "30045090", "1300400", 1320, true},
        {"Xarope Expectorante Guaifenesina 120ml", "30049069", "1300100", 2190, true},
        {"Antiácido Sabor Laranja 6 envelopes", "30049069", "1300100", 1050, true},
        {"Colírio Lubrificante 15ml", "30049069", "1300100", 2790, true},
        {"Descongestionante Nasal 10ml", "30049069", "1300100", 1490, true},
        {"Pomada para Assaduras 45g", "30049099", "1300300", 2299, true},
        {"Protetor Solar FPS 50 200ml", "33049910", "2003600", 6990, true},
        {"Hidratante Corporal Pêssego 400ml", "33049910", "2003600", 2490, true},
        {"Shampoo Anticaspa 200ml", "33051000", "2003700", 2650, true},
        {"Condicionador Reparação Total 300ml", "33059000", "2003800", 1999, true},
        {"Sabonete Líquido Glicerina 250ml", "34013000", "2004100", 1190, true},
        {"Escova Dental Macia", "96032100", "2004400", 899, true},
        {"Creme Dental Menta 90g", "33061000", "2003900", 549, true},
        {"Fio Dental 50m", "33062000", "2004000", 790, true},
        {"Fralda Infantil G 30 unidades", "96190000", "2004800", 5490, true},
        {"Fralda Geriátrica M 8 unidades", "96190000", "2004800", 3190, true},
        {"Absorvente com Abas 8 unidades", "96190000", "2004800", 599, true},
        {"Álcool em Gel 70% 500ml", "22089000", "", 1290, false},
        {"Curativo Adesivo 35 unidades", "30051090", "1300500", 999, true},
        {"Termômetro Clínico Digital", "90251190", "", 2990, false},
        {"Preservativo Lubrificado 3 unidades", "40141000", "", 1190, false},
        {"Teste de Gravidez", "38220090", "", 1690, false},
        {"Água Oxigenada 10 volumes 100ml", "28470000", "", 399, false},
        {"Mamadeira Anticólica 240ml", "39241000", "", 4290, false},
        {"Chupeta Ortodôntica Tamanho 2", "40149010", "", 2190, false},
        {"Repelente de Insetos Spray 100ml", "38089199", "", 2490, false},
        {"Esparadrapo 10cm x 4,5m", "30059090", "1300500", 1099, true},
        {"Compressa de Gaze Estéril 10 unidades", "30059019", "1300500", 690, true},
        {"Luva de Procedimento M 100 unidades", "40151900", "", 4990, false},
        {"Máscara Descartável Tripla 50 unidades", "63079010", "", 2990, false},
    };
    // Product ids run from 1 to 40 in table order. Each Ean13 call draws from rng here, before any
    // company data is drawn.
    int id = 0;
    for (const P& p : produtos)
        c.produtos.push_back(Produto{++id, p.d, Ean13(rng), p.ncm, p.cest, p.preco, p.st});

    // One company or supplier row. The ie flag says whether a state registration is drawn for it.
    struct E {
        const char* nome;
        const char* fantasia;
        const Cidade* cidade;
        const char* rua;
        const char* bairro;
        bool ie;
    };
    static const E empresas[] = {
        {"Clínica Médica São Lucas Ltda", "Clínica São Lucas", &kSaoPaulo, "Rua Domingos de Morais",
         "Vila Mariana", true},
        {"Hospital e Maternidade Santa Mônica S.A.", "Hospital Santa Mônica", &kSaoPaulo,
         "Avenida Indianópolis", "Moema", true},
        {"Associação Lar de Idosos Nossa Senhora Aparecida", "Lar N. Sra. Aparecida", &kCampinas,
         "Rua Barão de Jaguara", "Centro", false},
        {"Odontologia Sorriso Pleno Eireli", "Sorriso Pleno", &kSantos, "Avenida Ana Costa", "Gonzaga", true},
        {"Academia Corpo & Movimento Ltda", "Corpo & Movimento", &kSaoPaulo, "Rua Augusta", "Consolação",
         true},
        {"Condomínio Edifício Três Marias", "Cond. Três Marias", &kSaoPaulo, "Rua Tabapuã", "Itaim Bibi",
         false},
        {"Clínica Veterinária Cão & Cia Ltda", "Cão & Cia", &kRibeirao, "Avenida Presidente Vargas",
         "Jardim América", true},
    };
    // Companies take ids 1 to 7. In order, each one draws a CNPJ, a 12-digit IE when ie is set, a
    // house number from Sorteia(10, 2999), an 8-digit postcode starting with 0 and a phone
    // starting with 11.
    id = 0;
    for (const E& e : empresas) {
        Pessoa p;
        p.id = ++id;
        p.nome = e.nome;
        p.fantasia = e.fantasia;
        p.documento = CnpjAleatorio(rng);
        // GravaReferencias later writes an empty IE as ISENTO in clientes.
        p.ie = e.ie ? Digitos(rng, 12) : "";
        p.end = EnderecoEm(*e.cidade, e.rua, std::to_string(Sorteia(rng, 10, 2999)).c_str(), e.bairro,
                           ("0" + Digitos(rng, 7)).c_str(), ("11" + Digitos(rng, 8)).c_str());
        c.empresas.push_back(p);
    }
    // Twelve consumers, all in one São Paulo street, with random house numbers and no phone.
    static const char* const consumidores[] = {
        "João Antônio Gonçalves", "Maria José da Conceição", "Ana Lúcia Ferreira",
        "José Ribamar Araújo",    "Luíza Helena Simões",     "Francisco de Assis Brandão",
        "Márcia Regina Lopes",    "Antônio Carlos Peçanha",  "Tereza Cristina Ávila",
        "Sérgio Augusto Nóbrega", "Vânia Mônica Guimarães",  "Benedito Inácio Leão",
    };
    // Consumer ids carry on from the companies' ids (8 to 19), so both lists can go into clientes
    // without clashing.
    for (const char* nome : consumidores) {
        Pessoa p;
        p.id = ++id; // customers share one table with the companies above
        p.nome = nome;
        p.documento = CpfAleatorio(rng);
        p.end = EnderecoEm(kSaoPaulo, "Rua Tamandaré", std::to_string(Sorteia(rng, 10, 999)).c_str(),
                           "Liberdade", "01525000", "");
        c.consumidores.push_back(p);
    }

    // Suppliers, each of which has an IE.
    static const E fornecedores[] = {
        {"Distribuidora Farmacêutica Paulista Ltda", "DFP Distribuidora", &kSaoPaulo, "Rua Guaicurus", "Lapa",
         true},
        {"Medifarma Comércio de Medicamentos S.A.", "Medifarma", &kBeloHorizonte, "Avenida Amazonas",
         "Barro Preto", true},
        {"Higiene & Beleza Distribuição Ltda", "H&B Distribuição", &kCuritiba, "Rua Desembargador Westphalen",
         "Rebouças", true},
        {"Laboratório Êxito Genéricos S.A.", "Êxito Genéricos", &kAnapolis, "Via Primária 2", "DAIA", true},
        {"Cosméticos Ipê-Amarelo Indústria e Comércio Ltda", "Ipê-Amarelo", &kRio, "Avenida Brasil",
         "Bonsucesso", true},
        {"Ortopédicos Conforto & Saúde Ltda", "Conforto & Saúde", &kCampinas, "Rua Coronel Quirino", "Cambuí",
         true},
    };
    // Suppliers go to their own table, fornece, so their ids start again at 1. Each draws a CNPJ,
    // an IE, a house number, an 8-digit postcode and a 10-digit phone.
    id = 0;
    for (const E& e : fornecedores) {
        Pessoa p;
        p.id = ++id;
        p.nome = e.nome;
        p.fantasia = e.fantasia;
        p.documento = CnpjAleatorio(rng);
        p.ie = Digitos(rng, 12);
        p.end = EnderecoEm(*e.cidade, e.rua, std::to_string(Sorteia(rng, 10, 5999)).c_str(), e.bairro,
                           Digitos(rng, 8).c_str(), Digitos(rng, 10).c_str());
        c.fornecedores.push_back(p);
    }

    // Each payment type is its id, the code written as cod_meio_pgto, and its description.
    c.pagamentos = {{1, "01", "Dinheiro"},
                    {2, "03", "Cartão de Crédito"},
                    {3, "04", "Cartão de Débito"},
                    {4, "17", "Pagamento Instantâneo (PIX)"},
                    {5, "05", "Crédito Loja"}};
    return c;
}

namespace {

// Writes the branches, both city tables, the server identification, the fiscal settings of each
// shop, one web-service row and the demo certificate. Everything after the city tables concerns
// only the demo branch or the shops.
void GravaFiliais(SqlConnection& cx, const Cadastros& c, int filialDemo) {
    const std::string lojas = LojasLeramDaFilial(filialDemo);
    LoteInsercao filial(cx, "filial",
                        {"filial_id",   "nome",       "ender",      "numero",     "bairro",
                         "cidade",      "uf",         "cep",        "cgc",        "inscr",
                         "telefone",    "cidade_id",  "nfe_tp_amb", "versao_nfe", "cod_regime_tribut",
                         "tipo_danfe",  "psi_nomest", "email_nfe",  "escritorio", "apagado",
                         "lojas_leram", "nome_cont",  "crc_cont",   "email_cont"});
    // std::stoi on the street number throws std::invalid_argument when it does not start with
    // digits, so every numero given to a branch must be numeric. The CNPJ is stored formatted by
    // FormataCnpj.
    for (const Filial& f : c.filiais)
        filial.Linha(
            {f.id, Texto(f.nome), Texto(f.end.logradouro), std::stoi(f.end.numero), Texto(f.end.bairro),
             Texto(f.end.cidade), f.end.uf, f.end.cep, FormataCnpj(f.cnpj), f.ie, f.end.fone,
             0, // linked by name on first read, as the back office does
             1, "4.00", 3, 1, Texto(f.razao), "nfe" + std::to_string(f.id) + "@trondel.com.br",
             f.escritorio ? "S" : "N", f.apagada ? "S" : "N", lojas,
             // The branches' accountant, for the report and its e-mail.
             Texto("Escritório Contábil Exemplo"), "SP-123456/O-7", "contador@contabilidade.example"});
    filial.Descarrega();

    // cidade keeps the accented name with its code. cidades keeps the numeric state code and the
    // unaccented name, used for both the municipality and the district.
    LoteInsercao cidade(cx, "cidade", {"nome_cidade", "cod_cidade_ibge", "uf", "lojas_leram"});
    LoteInsercao cidades(cx, "cidades", {"uf", "cod_mun", "nome_mun", "nome_distr", "lojas_leram"});
    for (const Cidade* k : kCidades) {
        cidade.Linha({Texto(k->nome), k->ibge, k->uf, lojas});
        // The IBGE table keeps names without accents.
        std::string semAcento;
        // Latin1 makes each accented letter one byte, so a position found in de picks the same
        // position in para. For example, Anápolis becomes Anapolis and São Paulo becomes Sao
        // Paulo. Only the listed lower-case letters are replaced, and semAcento is already Latin1,
        // so it is bound without Texto.
        for (char ch : Latin1(k->nome)) {
            static const std::string de = Latin1("ãâáàêéíõôóúç"), para = "aaaaeeiooouc";
            auto pos = de.find(ch);
            semAcento += pos == std::string::npos ? ch : para[pos];
        }
        cidades.Linha({CodigoUfIbge(k->uf), k->ibge, semAcento, semAcento, lojas});
    }
    cidade.Descarrega();
    cidades.Descarrega();

    // The demo branch must be in c.filiais; otherwise FilialPorId throws here, after the branch
    // and city batches have already been sent.
    const Filial& demo = c.FilialPorId(filialDemo);
    // The server computes the identification hash with MD5 over "<cnpj>/<branch id>" and stamps
    // the time with NOW().
    cx.Execute(
        "INSERT INTO identificacao_servidor (filial_id, cnpj_servidor, tipo_servidor, data_identificacao, "
        "hash_identificacao, lojas_leram) VALUES (?, ?, ?, NOW(), MD5(?), ?)",
        {filialDemo, demo.cnpj, "LOJA", demo.cnpj + "/" + std::to_string(filialDemo), lojas});

    LoteInsercao nfce(cx, "filial_config_nfce",
                      {"filial_id", "ident_ambiente", "ident_csc", "csc", "ident_csc_homolog", "csc_homolog",
                       "senha_contingencia", "caminho_copia_seguranca", "validacao_venda_balcao",
                       "lojas_leram"});
    LoteInsercao nfe(cx, "filial_config_nfe",
                     {"filial_id", "ambiente_nfe", "versao_nfe", "tipo_danfe", "tempo_aguardar_ret_nfe",
                      "frase_nfe", "qtd_dias_aviso_venc_certif", "lojas_leram"});
    // Only shops get NFC-e and NF-e settings. With this branch list that means branches 2, 3 and
    // any demo branch above 5.
    for (const Filial& f : c.filiais) {
        if (f.escritorio || f.apagada)
            continue;
        // Demo tokens and password, not secrets of any real branch. Homologation, like the demo's documents
        // and the stand-in's replies: a query answered from another environment is refused.
        const std::string n = std::to_string(f.id);
        // Only the demo branch gets a contingency password, stored through CifrarTexto with the
        // demo key; the other shops get NULL. The tokens differ between branches only by the id
        // appended to them.
        nfce.Linha({f.id, 2, 1, "DEMO0000TRONDEL0000CSC0000000" + n, 1, "DEMO0000TRONDEL0000CSCHOMOLOG" + n,
                    f.id == filialDemo ? Variant(CifrarTexto("contingencia" + n, kChaveCifraDemo)) : Nulo(),
                    "C:\\NFCe", "N", lojas});
        nfe.Linha({f.id, 2, "4.00", 1, 5, Texto("Documento emitido pela retaguarda das Farmácias Trondel."),
                   30, lojas});
    }
    nfce.Descarrega();
    nfe.Descarrega();
    // One web-service row for the demo branch's state, with that state written into five of its
    // columns.
    cx.Execute("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce, ws_contingencia_scan, "
               "ws_contingencia_svc, ws_emissao_manif_dest, ws_emissao_cce, ws_inutilizacao_numero_nfe, "
               "lojas_leram) "
               "VALUES (?, ?, ?, 'SCAN', 'SVC-AN', 'AN', ?, ?, ?)",
               {demo.end.uf, demo.end.uf, demo.end.uf, demo.end.uf, demo.end.uf, lojas});
    // Writes the demo branch's certificate last. This reads the certificate file and throws
    // std::runtime_error if the file is missing.
    GravaCertificadoDemo(cx, demo, lojas);
}

// Writes CFOPs, series, CFOP rules, products with one stock lot each, payment types, customers,
// suppliers, one agreement company and two fiscal operations.
void GravaReferencias(SqlConnection& cx, const Cadastros& c, int filialDemo) {
    const std::string lojas = LojasLeramDaFilial(filialDemo);
    LoteInsercao cfop(cx, "cfop", {"codigo", "descricao", "entrada_saida", "lojas_leram"});
    static const char* const cfops[][3] = {
        {"1202", "Devolução de venda de mercadoria adquirida ou recebida de terceiros", "E"},
        {"1403",
         "Compra para comercialização em operação com mercadoria sujeita ao regime de substituição "
         "tributária",
         "E"},
        {"1102", "Compra para comercialização", "E"},
        {"2102", "Compra para comercialização", "E"},
        {"2403",
         "Compra para comercialização em operação com mercadoria sujeita ao regime de substituição "
         "tributária",
         "E"},
        {"5102", "Venda de mercadoria adquirida ou recebida de terceiros", "S"},
        {"5405",
         "Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao "
         "regime de substituição tributária, na condição de contribuinte substituído",
         "S"},
        {"5152", "Transferência de mercadoria adquirida ou recebida de terceiros", "S"},
        {"5929",
         "Lançamento efetuado em decorrência de emissão de documento fiscal relativo a operação ou prestação "
         "também registrada em equipamento Emissor de Cupom Fiscal",
         "S"},
    };
    // Each CFOP row is its code, its description through Texto, and E or S for the entrada_saida
    // column.
    for (const auto& f : cfops)
        cfop.Linha({f[0], Texto(f[1]), f[2], lojas});
    cfop.Descarrega();

    // Three series: V and C on model 55, F on model 65. Only the accented descriptions are bound
    // through Texto; the rest are SQL literals.
    cx.Execute(
        "INSERT INTO series (operacao_nota, serie, modelo, descricao, utilizar_nfe, cfop_dentro_estado, "
        "cfop_fora_estado, lojas_leram) VALUES "
        "('V', '1', '55', 'Venda', 'S', '5102', '6102', ?), "
        "('F', '1', '65', ?, 'S', '5102', '5102', ?), "
        "('C', '1', '55', ?, 'S', '1202', '2202', ?)",
        {lojas, Texto("Venda a consumidor (NFC-e)"), lojas, Texto("Devolução de cliente"), lojas});
    cx.Execute("INSERT INTO cfop_configuracao (sittr, operacao, E_S, cfop_dentro_estado, cfop_fora_estado, "
               "lojas_leram) "
               "VALUES ('60', '', 'S', '5405', '6404', ?), ('00', '', 'S', '5102', '6102', ?), "
               "('60', 'Venda', 'S', '5405', '6404', ?), ('00', 'Venda', 'S', '5102', '6102', ?)",
               {lojas, lojas, lojas, lojas});

    LoteInsercao produto(cx, "produto",
                         {"produto_id", "descricao", "unidade", "sittr", "ncm", "cest", "gtin14", "cstpis",
                          "cstcofins", "cstpis_ent", "preco_venda", "lojas_leram"});
    LoteInsercao lote(cx, "lote_novo",
                      {"lote_novo_id", "fillogica_id", "produto_id", "lote", "fabricacao", "validade", "qtde",
                       "lojas_leram"});
    // Products under substitution get sittr 060 and the others 000; an empty cest becomes NULL.
    // Each product gets one lot at the demo branch, and the lot shares the product's id. Its code
    // is derived from that id: product 1 gives 23000+37=23037, written as "L" plus six digits.
    for (const Produto& p : c.produtos) {
        produto.Linha({p.id, Texto(p.descricao), "UN", p.substituicao ? "060" : "000", p.ncm,
                       p.cest.empty() ? Nulo() : Variant(p.cest), p.ean, "04", "04", "70", Dinheiro(p.preco),
                       lojas});
        lote.Linha({p.id, filialDemo, p.id, "L" + Zeros(23000 + p.id * 37, 6), "2024-01-10", "2027-01-31",
                    120, lojas});
    }
    produto.Descarrega();
    lote.Descarrega();

    // Payment types go out in the order CriaCadastros listed them, ids 1 to 5.
    LoteInsercao tipos(cx, "tipospgto_nfe",
                       {"tipospgto_nfe_id", "cod_meio_pgto", "descricao", "lojas_leram"});
    for (const TipoPagamento& t : c.pagamentos)
        tipos.Linha({t.id, t.codigo, Texto(t.descricao), lojas});
    tipos.Descarrega();

    LoteInsercao clientes(cx, "clientes",
                          {"clientes_id", "nome", "tipo_pessoa", "cpf", "cnpj", "inscr", "ender", "numero",
                           "bairro", "cidade", "uf", "cep", "telefone", "lojas_leram"});
    // One writer for both kinds of customer. Legal persons get the formatted CNPJ and a NULL CPF;
    // the others get the raw CPF and a NULL CNPJ. An empty IE becomes ISENTO, and std::stoi needs
    // a numeric house number.
    auto cliente = [&](const Pessoa& p) {
        clientes.Linha({p.id, Texto(p.nome), p.Juridica() ? "J" : "F",
                        p.Juridica() ? Nulo() : Variant(p.documento),
                        p.Juridica() ? Variant(FormataCnpj(p.documento)) : Nulo(),
                        p.ie.empty() ? "ISENTO" : p.ie, Texto(p.end.logradouro), std::stoi(p.end.numero),
                        Texto(p.end.bairro), Texto(p.end.cidade), p.end.uf, p.end.cep, p.end.fone, lojas});
    };
    // Companies are written before consumers, which follows their id order.
    for (const Pessoa& p : c.empresas)
        cliente(p);
    for (const Pessoa& p : c.consumidores)
        cliente(p);
    clientes.Descarrega();

    // Each supplier is written with the IE it drew, with no ISENTO fallback.
    LoteInsercao fornece(cx, "fornece",
                         {"fornece_id", "razao", "fantasia", "cnpj", "inscr", "ender", "numero", "bairro",
                          "cidade", "uf", "cep", "telefone", "lojas_leram"});
    for (const Pessoa& p : c.fornecedores)
        fornece.Linha({p.id, Texto(p.nome), Texto(p.fantasia), FormataCnpj(p.documento), p.ie,
                       Texto(p.end.logradouro), std::stoi(p.end.numero), Texto(p.end.bairro),
                       Texto(p.end.cidade), p.end.uf, p.end.cep, p.end.fone, lojas});
    fornece.Descarrega();

    // A single agreement company: its CNPJ is built from a separate root with order 1, its IE is
    // ISENTO and its state is fixed.
    cx.Execute("INSERT INTO empresa (empresa_id, razao, cnpj, inscr, cidade, uf, lojas_leram) VALUES "
               "(1, ?, ?, ?, ?, 'SP', ?)",
               {Texto("Convênio Servidores Municipais de São Paulo"), FormataCnpj(Cnpj("46395000", 1)),
                "ISENTO", Texto("São Paulo"), lojas});
    // Two fiscal operations with the fixed ids 1 and 2.
    cx.Execute(
        "INSERT INTO operacoes_fiscais (operacoes_fiscais_id, descricao, entrada_saida, cfop_dentro_estado, "
        "cfop_fora_estado, lojas_leram) VALUES (1, ?, 'S', '5915', '6915', ?), (2, ?, 'S', '5949', '6949', "
        "?)",
        {Texto("Remessa para conserto"), lojas, Texto("Outra saída de mercadoria não especificada"), lojas});
}

} // namespace

// Branches are written first, then the references. Both steps derive lojas_leram from filialDemo,
// which must be a branch present in c.
void GravaCadastros(SqlConnection& conexao, const Cadastros& c, int filialDemo) {
    GravaFiliais(conexao, c, filialDemo);
    GravaReferencias(conexao, c, filialDemo);
}

} // namespace trondel::demo
