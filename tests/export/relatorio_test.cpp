/*
 * Tests the accountant-report helpers without a database: money, date and hex formatting, the
 * per-model-and-series numbering analysis, CSV lines with formula protection, a sha256sum
 * manifest, and the HTML page and text summary. The numbering checks are given an optional
 * callback that returns the numbers issued in the back office for a range; it records each call so
 * the tests can see which ranges were asked for. The report tests share one data set, DadosMaio,
 * with hostile text in it, and assert both the rendered figures and that no input reaches the page
 * as markup.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <pugixml.hpp>

#include "ApoioExportacao.h"
#include "contador/Relatorio.h"

namespace trondel::test {
namespace {

// One-shot SHA-256 through OpenSSL's EVP_Digest; the digest is written straight into the 32-byte
// array and the returned length goes unused.
std::array<uint8_t, 32> Sha256(const std::string& dados) {
    std::array<uint8_t, 32> r{};
    unsigned int n = 0;
    EVP_Digest(dados.data(), dados.size(), r.data(), &n, EVP_sha256(), nullptr);
    return r;
}

// ValorBrasileiro turns cents into a comma decimal with an optional dot every three digits: 123456
// gives "1.234,56", or "1234,56" without thousands. INT64_MIN checks that the most negative value
// is formatted without overflowing when its sign is dropped.
TEST(RelatorioFormatos, ValoresDatasEHex) {
    struct Caso {
        int64_t centavos;
        bool milhares;
        const char* esperado;
    };
    for (const Caso& c : std::vector<Caso>{{123456, true, "1.234,56"},
                                           {123456, false, "1234,56"},
                                           {0, true, "0,00"},
                                           {7, true, "0,07"},
                                           {-5, true, "-0,05"},
                                           {-123456789, true, "-1.234.567,89"},
                                           {100000, true, "1.000,00"},
                                           {99999, true, "999,99"},
                                           {INT64_MIN, true, "-92.233.720.368.547.758,08"}})
        EXPECT_EQ(ValorBrasileiro(c.centavos, c.milhares), c.esperado) << c.centavos;

    struct Data {
        int aaaammdd;
        const char* esperado;
    };
    // DataBrasileira reads yyyymmdd and gives dd/mm/yyyy, or "" for any impossible date: the 29th
    // of February only in a leap year, no day 31 in a 30-day month, no month 13, no day 0, no
    // zero, negative or two-digit-year values.
    for (const Data& d : std::vector<Data>{{20240531, "31/05/2024"},
                                           {20240229, "29/02/2024"},
                                           {20230229, ""},
                                           {20240431, ""},
                                           {20241301, ""},
                                           {20240500, ""},
                                           {0, ""},
                                           {-20240531, ""},
                                           {240531, ""}})
        EXPECT_EQ(DataBrasileira(d.aaaammdd), d.esperado) << d.aaaammdd;

    std::array<uint8_t, 32> sha{};
    sha[0] = 0xAB;
    sha[31] = 0x0F;
    // Lowercase, two digits per byte: 0xAB gives "ab", the 30 zero bytes give 60 zeros, 0x0F gives
    // "0f".
    EXPECT_EQ(Hexadecimal(sha), "ab" + std::string(60, '0') + "0f");
}

// Numbers issued in the back office per (model, series), and every call made.
struct Emitidos {
    // Issued numbers per (model, series), as the back office would return them.
    std::map<std::pair<std::string, std::string>, std::vector<int64_t>> numeros;
    std::vector<std::string> chamadas;
    // The callback captures this, so the Emitidos object must outlive any use of it; operator[]
    // makes an unknown pair return an empty list.
    TConsultaEmitidos Consulta() {
        return [this](const std::string& m, const std::string& s, int64_t de, int64_t ate) {
            chamadas.push_back(m + "/" + s + " " + std::to_string(de) + "-" + std::to_string(ate));
            return numeros[{m, s}];
        };
    }
};

// Within a group's first..last listed range, a number that is neither listed nor issued is a gap,
// and one issued but not listed is issued without XML. For 65/1 the range is 10..25: 12, 13, 16,
// 17 and 22 are issued, leaving 14, 18-19 and 23-24 as gaps, while 30 falls outside the range and
// 11 is listed.
TEST(RelatorioNumeracao, LacunasEEmitidosSemXml) {
    Emitidos emitidos;
    // Issued and not listed: 12, 13, 16, 17, 22; 11 is listed anyway; 30 lies beyond the last listed.
    emitidos.numeros[{"65", "1"}] = {22, 17, 12, 30, 16, 11, 13, 12};
    emitidos.numeros[{"65", "2"}] = {500'000};
    const TNumerosListados listados = {
        {{"65", "1"}, {25, 10, 15, 11, 21, 20, 15, 10}},
        // Two series apart: their numbers never mix.
        {{"65", "2"}, {999'999, 1}},
        {{"55", "3"}, {7}},
    };
    const auto r = CalculaNumeracao(listados, emitidos.Consulta());
    // Groups come back sorted by model, then series, so 55/3 comes first.
    ASSERT_EQ(r.size(), 3u);

    EXPECT_EQ(r[0].modelo + "/" + r[0].serie, "55/3");
    EXPECT_EQ(r[0].primeiro, 7);
    EXPECT_EQ(r[0].ultimo, 7);
    EXPECT_EQ(r[0].quantidade, 1);
    EXPECT_TRUE(r[0].lacunas.empty());
    EXPECT_TRUE(r[0].semXml.empty());

    const TNumeracao& a = r[1];
    EXPECT_EQ(a.modelo + "/" + a.serie, "65/1");
    EXPECT_EQ(a.primeiro, 10);
    EXPECT_EQ(a.ultimo, 25);
    // Eight listed values, but 10 and 15 appear twice, so six distinct numbers.
    EXPECT_EQ(a.quantidade, 6) << "duplicates count once";
    EXPECT_EQ(a.lacunas, (std::vector<TFaixa>{{14, 14}, {18, 19}, {23, 24}}));
    EXPECT_EQ(a.semXml, (std::vector<TFaixa>{{12, 13}, {16, 17}, {22, 22}}));

    const TNumeracao& b = r[2];
    EXPECT_EQ(b.modelo + "/" + b.serie, "65/2");
    EXPECT_EQ(b.quantidade, 2);
    // Series 2 spans 1..999999 with one issued number in between, which splits the gaps into two
    // ranges around it.
    EXPECT_EQ(b.lacunas, (std::vector<TFaixa>{{2, 499'999}, {500'001, 999'998}}));
    EXPECT_EQ(b.semXml, (std::vector<TFaixa>{{500'000, 500'000}}));

    // The calls are sorted because their order is not asserted; each group is queried once, for
    // exactly its first-to-last range.
    std::sort(emitidos.chamadas.begin(), emitidos.chamadas.end());
    EXPECT_EQ(emitidos.chamadas, (std::vector<std::string>{"55/3 7-7", "65/1 10-25", "65/2 1-999999"}));
}

TEST(RelatorioNumeracao, SemConsultaEOrdem) {
    // A jump of a trillion numbers: one range, no walk over the numbers between.
    TNumerosListados listados = {{{"65", "10"}, {1, 1'000'000'000'000}},
                                 {{"65", "9"}, {5, 6, 7}},
                                 {{"59", "900123456"}, {3, 1}},
                                 {{"59", "00042"}, {2}},
                                 {{"55", "1"}, {}}};
    // An empty callback means no issued numbers are known, so every unlisted number in a range is
    // a gap.
    const auto r = CalculaNumeracao(listados, {});
    std::vector<std::string> ordem;
    for (const auto& n : r)
        ordem.push_back(n.modelo + "/" + n.serie);
    // Series compare by numeric value: "9" comes before "10" and "00042" before "900123456". The
    // 55/1 group with no numbers produces no entry.
    EXPECT_EQ(ordem, (std::vector<std::string>{"59/00042", "59/900123456", "65/9", "65/10"}))
        << "series by value, a group without numbers left out";
    // r[3] is 65/10: listed 1 and a trillion yield the single gap from 2 to 999999999999.
    EXPECT_EQ(r[3].lacunas, (std::vector<TFaixa>{{2, 999'999'999'999}}));
    EXPECT_EQ(r[1].lacunas, (std::vector<TFaixa>{{2, 2}}));
    EXPECT_TRUE(r[2].lacunas.empty());
}

// Numbers in any order, a run at a time or scattered, give the same ranges as the whole list sorted.
TEST(RelatorioNumeracao, FaixasComoChegamIgualALista) {
    // Builds 1..30000 without the multiples of 977 and without 12000..12050, adds a repeated 5 and
    // an isolated 1000000, and shuffles with a fixed seed so every run sees the same order.
    std::vector<int64_t> numeros;
    for (int64_t i = 1; i <= 30'000; ++i)
        if (i % 977 != 0 && (i < 12'000 || i > 12'050))
            numeros.push_back(i);
    numeros.push_back(5); // twice
    numeros.push_back(1'000'000);
    std::mt19937 aleatorio(7);
    std::shuffle(numeros.begin(), numeros.end(), aleatorio);
    TFaixasListadas faixas;
    // TFaixasListadas takes numbers one at a time and must end with the same ranges as the whole
    // list processed at once.
    for (int64_t n : numeros)
        faixas.Acrescenta("65", "1", n);
    const auto r = CalculaNumeracao(faixas, {});
    const auto esperado = CalculaNumeracao(TNumerosListados{{{"65", "1"}, numeros}}, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].quantidade, esperado[0].quantidade);
    // One less than the list size, because 5 was added twice.
    EXPECT_EQ(r[0].quantidade, static_cast<int64_t>(numeros.size()) - 1);
    EXPECT_EQ(r[0].lacunas, esperado[0].lacunas);
    EXPECT_EQ(r[0].lacunas.front(), (TFaixa{977, 977}));
    EXPECT_EQ(r[0].lacunas.back(), (TFaixa{30'001, 999'999}));
    // Listed ranges alternate with gaps and the range starts and ends on listed numbers, so there
    // is always one more listed range than gaps.
    EXPECT_EQ(faixas.Faixas().at({"65", "1"}).size(), r[0].lacunas.size() + 1);
}

TEST(RelatorioCsv, CabecalhoLinhasEManifesto) {
    // The header starts with the UTF-8 byte order mark, separates fields with semicolons and ends
    // in CRLF.
    EXPECT_EQ(CabecalhoCsv(), "\xEF\xBB\xBFpasta;chave;modelo;serie;numero;data;valor;situacao;sha256\r\n");

    const std::string chave = "35240512345678000199650010000001231000001234";
    const auto sha = Sha256("conteudo");
    const std::string hex = Hexadecimal(sha);
    TLinhaArquivo l;
    l.pasta = TPastaArquivo::NFCeAutorizados;
    l.chave = chave;
    l.modelo = "65";
    l.serie = "1";
    l.numero = 123;
    l.data = 20240507;
    l.valorCentavos = 123456;
    l.sha256 = sha;
    // The folder enum becomes its path text, the date dd/mm/yyyy, the value a comma decimal
    // without thousands, and the digest lowercase hex.
    EXPECT_EQ(LinhaCsv(l), "Emissao Propria/NFC-e/Autorizados;" + chave +
                               ";65;1;123;07/05/2024;1234,56;autorizada;" + hex + "\r\n");

    // The cancellation file's line carries no value; a field that would split the line is quoted.
    l.pasta = TPastaArquivo::Terceiros;
    // An absent value and date 0 both leave their fields empty; a series containing a semicolon
    // and quotes is wrapped in quotes with the inner quotes doubled.
    l.valorCentavos.reset();
    l.situacao = TSituacaoDocumento::CancelamentoAusente;
    l.serie = "a;\"b\"";
    l.data = 0;
    EXPECT_EQ(LinhaCsv(l), "Emissao Terceiros/NFe (entrada fornecedor);" + chave +
                               ";65;\"a;\"\"b\"\"\";123;;;cancelamento ausente;" + hex + "\r\n");
    // A line break also forces quoting; -5 cents is written as -0,05 without quotes.
    l.serie = "x\ny";
    l.valorCentavos = -5;
    EXPECT_NE(LinhaCsv(l).find(";\"x\ny\";123;;-0,05;"), std::string::npos);

    // The manifest as sha256sum itself checks it, names with a space and a backslash included.
    PastaTemporaria p;
    std::string manifesto;
    // Names with a space, a backslash and a newline; only sha256sum's own check below shows they
    // are written in a form it reads back.
    for (const std::string nome :
         {"Emissao Propria/NFe/Autorizados/a.xml", "Emissao Terceiros/b c.xml", "d\\e\n.xml"}) {
        std::filesystem::create_directories(std::filesystem::path(p.Caminho() + nome).parent_path());
        GravaArquivo(p.Caminho() + nome, "xml de " + nome);
        manifesto += LinhaManifesto(Sha256("xml de " + nome), nome);
    }
    // 64 hex digits, two spaces, then the name: the first 67 characters end on the name's first
    // letter.
    EXPECT_EQ(manifesto.substr(0, 67),
              Hexadecimal(Sha256("xml de Emissao Propria/NFe/Autorizados/a.xml")) + "  E");
    GravaArquivo(p.Caminho() + "SHA256SUMS", manifesto);
    // Runs sha256sum in strict quiet mode inside the folder; exit status 0 means every listed file
    // matched. This needs a shell and sha256sum on the path.
    const std::string verifica =
        "cd '" + p.Caminho() + "' && sha256sum -c --quiet --strict SHA256SUMS >/dev/null 2>&1";
    EXPECT_EQ(std::system(verifica.c_str()), 0) << manifesto;
    // Rewriting one file must make the check fail, proving the manifest covers file contents.
    GravaArquivo(p.Caminho() + "d\\e\n.xml", "alterado");
    EXPECT_NE(std::system(verifica.c_str()), 0) << "a changed file fails the check";
}

// A text cell from the database that a spreadsheet would take as a formula gets an apostrophe in both
// CSV files; the numbers we write stay numbers, the minus sign included.
TEST(RelatorioCsv, TextoDeForaNuncaViraFormula) {
    const std::string chave = "35240512345678000199650010000001231000001234";
    struct Caso {
        std::string celula, esperada;
    };
    // A cell starting with =, +, -, @, tab or carriage return gets a leading apostrophe, even when
    // it reads as a number. A carriage return or quote also forces quoting with doubled quotes.
    // The escape byte becomes '?' and the stray latin1 byte becomes U+FFFD. Cells that are only
    // safe text, valid UTF-8 or empty pass unchanged.
    for (const Caso& c : std::vector<Caso>{
             {"=A1", "'=A1"},
             {"+1", "'+1"},
             {"-x", "'-x"},
             {"-12", "'-12"}, // text from the database, even when it looks like a number
             {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
             {"\tx", "'\tx"},
             {"\r=1", "\"'\r=1\""},
             {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
             {"=\x1B[2J\xE9", "'=?[2J\xEF\xBF\xBD"},
             {"65", "65"},
             {"a=b-c", "a=b-c"},
             {"Drogaria S\xC3\xA3o Jo\xC3\xA3o", "Drogaria S\xC3\xA3o Jo\xC3\xA3o"},
             {"", ""},
         }) {
        TLinhaArquivo l;
        l.pasta = TPastaArquivo::NFCeAutorizados;
        l.chave = chave;
        l.modelo = c.celula;
        l.serie = c.celula;
        l.numero = 7;
        l.data = 20240507;
        const std::string linha = LinhaCsv(l);
        // Compares everything before the number field, which covers the model and series cells
        // under test.
        EXPECT_EQ(linha.substr(0, linha.find(";7;07/05/2024;")),
                  "Emissao Propria/NFC-e/Autorizados;" + chave + ";" + c.esperada + ";" + c.esperada)
            << c.celula;
        // The problems CSV applies the same protection to both of its text cells.
        EXPECT_EQ(LinhaCsvProblema(TTipoProblema::ChaveInvalida, {c.celula, c.celula}),
                  std::string(NomeProblema(TTipoProblema::ChaveInvalida)) + ";" + c.esperada + ";" +
                      c.esperada + "\r\n")
            << c.celula;
        TNotaSemRegistro n;
        n.chave = chave;
        n.cnpjEmitente = c.celula;
        n.nomeEmitente = c.celula;
        // The unregistered-note line escapes the issuer's CNPJ and name the same way; the note's
        // remaining fields, left at their defaults, produce the rest of the line.
        EXPECT_EQ(LinhaCsvSemRegistro(n), "NF-e sem registro no sistema;" + chave +
                                              ";65;1;123;;;autorizada;;" + c.esperada + ";" + c.esperada +
                                              ";s\xC3\xB3 resumo\r\n")
            << c.celula;
    }

    // Numbers the code formats itself are not text from outside: -12 and -12,50 stay plain,
    // without an apostrophe.
    TLinhaArquivo l;
    l.chave = chave;
    l.modelo = "55";
    l.serie = "1";
    l.numero = -12;
    l.data = 20240507;
    l.valorCentavos = -1250;
    EXPECT_NE(LinhaCsv(l).find(";55;1;-12;07/05/2024;-12,50;autorizada;"), std::string::npos) << LinhaCsv(l);
}

// The branch name, problem texts and keys carry markup and quotes for the escaping checks. The
// totais triples are count, value in cents and count without a value. The last porDia entry falls
// after the period.
TDadosRelatorio DadosMaio() {
    TDadosRelatorio d;
    d.filialNome = "<script>alert('x')</script> Drogaria \"Sul\" & Cia";
    d.filialCnpj = "12345678000199";
    d.contadorNome = "Ana Contábil";
    d.contadorCrc = "SP-123456/O";
    d.inicio = "01/05/2024";
    d.fim = "31/05/2024";
    d.geradoEm = "13/12/2026 20:15";
    d.versao = "0.1";
    d.arquivosXml = 9;
    d.totais[0][0] = {2, 150000, 0}; // NF-e própria autorizada
    d.totais[1][0] = {4, 123456, 1}; // NFC-e autorizada, one without a value
    d.totais[1][1] = {1, 0, 0};      // NFC-e cancelada
    d.totais[3][0] = {2, 10000, 0};  // NF-e recebida
    d.porDia = {{20240502, {3, 150000, 0}}, {20240515, {5, 133456, 1}}, {20240601, {1, 0, 0}}};
    TNumeracao n;
    n.modelo = "65";
    n.serie = "1";
    n.primeiro = 10;
    n.ultimo = 20;
    n.quantidade = 5;
    n.lacunas = {{12, 12}, {15, 17}};
    n.semXml = {{19, 19}};
    d.numeracao = {n};
    d.problemas = {{TTipoProblema::ListagemIncompleta, 1, {{"", "Série 'x' sem \"numeração\""}}},
                   {TTipoProblema::XmlInvalido,
                    1,
                    {{"35240512345678000199650010000000111000000111", "XML <ilegível> & cortado"}}}};
    return d;
}

TEST(RelatorioHtml, PaginaCompletaEEscapada) {
    const std::string h = RelatorioHtml(DadosMaio());
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(h.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* parte :
         {"lang=\"pt-BR\"", "<meta charset=\"utf-8\">", "@page { size: A4; margin: 15mm }",
          "Relatório de XMLs fiscais", "12.345.678/0001-99", "01/05/2024 a 31/05/2024", "Ana Contábil",
          "SP-123456/O", "E-mail: não informado", "Gerado em 13/12/2026 20:15 pelo Trondel 0.1",
          "9 arquivos XML", "Documentos por tipo e situação", "Numeração (emissão própria)",
          "Documentos e valor por dia", "Problemas encontrados (2)"})
        EXPECT_NE(h.find(parte), std::string::npos) << parte;

    // Nothing from the data reaches the page as markup, and the page loads nothing.
    const std::string lower = [&] {
        std::string s = h;
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }();
    // No script tag, source or link attribute, CSS url or import may appear, and the raw problem
    // text must only appear escaped.
    for (const char* proibido : {"<script", "src=", "href", "url(", "@import", "<ilegível>", "'x'"})
        EXPECT_EQ(lower.find(proibido), std::string::npos) << proibido;
    EXPECT_NE(h.find("&lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt; Drogaria &quot;Sul&quot; &amp; Cia"),
              std::string::npos);
    EXPECT_NE(
        h.find(
            "<code>35240512345678000199650010000000111000000111</code> XML &lt;ilegível&gt; &amp; cortado"),
        std::string::npos);
    EXPECT_NE(h.find("Série &apos;x&apos; sem &quot;numeração&quot;"), std::string::npos);

    // Count and value per cell, per type, per status and in all.
    const auto celula = [](int64_t q, const char* valor) {
        return "<td class=\"n\">" + std::to_string(q) + "<br><span class=\"v\">R$\xC2\xA0" + valor +
               "</span></td>";
    };
    EXPECT_NE(h.find("<td>NFC-e</td>" + celula(4, "1.234,56") + celula(1, "0,00") + celula(0, "0,00") +
                     celula(5, "1.234,56") + "</tr>"),
              std::string::npos);
    // Totals add across types: 2 + 4 + 2 = 8 authorized documents worth 1500,00 + 1234,56 + 100,00
    // = 2834,56, plus the one cancelled NFC-e for 9 in all.
    EXPECT_NE(h.find("<td>Total</td>" + celula(8, "2.834,56") + celula(1, "0,00") + celula(0, "0,00") +
                     celula(9, "2.834,56") + "</tr>"),
              std::string::npos);
    EXPECT_NE(h.find("1 documento sem valor legível"), std::string::npos);

    // Gaps appear as "12, 15–17" with a UTF-8 en dash for the range; issued-without-XML as 19.
    EXPECT_NE(h.find("<td>12, 15\xE2\x80\x93"
                     "17</td><td>19</td>"),
              std::string::npos);
    EXPECT_NE(h.find("inutilize"), std::string::npos);

    // The chart: well-formed SVG, one bar per day of May, the day after the period left out.
    const size_t de = h.find("<svg"), ate = h.find("</svg>");
    ASSERT_NE(de, std::string::npos);
    ASSERT_NE(ate, std::string::npos);
    pugi::xml_document svg;
    // ate + 6 takes in the six characters of "</svg>", so pugixml parses the whole chart; failing
    // to parse means the SVG is malformed.
    ASSERT_TRUE(svg.load_string(h.substr(de, ate + 6 - de).c_str()));
    EXPECT_NE(std::string(svg.child("svg").attribute("viewBox").value()), "");
    std::vector<std::pair<std::string, int>> barras;
    for (auto r : svg.child("svg").children("rect"))
        barras.emplace_back(r.child_value("title"), r.attribute("height").as_int());
    // One bar per day from the period's start to its end, days without documents included; the
    // entry after the period gets no bar.
    ASSERT_EQ(barras.size(), 31u);
    EXPECT_EQ(barras[0].first.substr(0, 12), "01/05/2024: ");
    EXPECT_EQ(barras[0].second, 0);
    // Day 2 has 3 documents for 150000 cents; day 15 has 5 for 133456 cents, written as 1.334,56.
    EXPECT_EQ(barras[1].first, "02/05/2024: 3 documentos, R$\xC2\xA0"
                               "1.500,00");
    EXPECT_EQ(barras[14].first, "15/05/2024: 5 documentos, R$\xC2\xA0"
                                "1.334,56");
    EXPECT_GT(barras[14].second, barras[1].second) << "the highest bar is the busiest day";
    EXPECT_EQ(barras[30].first.substr(0, 12), "31/05/2024: ");
    const std::string pontos = svg.child("svg").child("polyline").attribute("points").value();
    // The polyline holds one "x,y" point per day, so 31 commas.
    EXPECT_EQ(std::count(pontos.begin(), pontos.end(), ','), 31);
    std::vector<std::string> textos;
    for (auto t : svg.child("svg").children("text"))
        textos.push_back(t.child_value());
    // The labels include the first and last day and 5 and 1.500,00, the largest daily count and
    // value in the data.
    for (const char* rotulo : {"1", "31", "5",
                               "R$\xC2\xA0"
                               "1.500,00"})
        EXPECT_NE(std::find(textos.begin(), textos.end(), rotulo), textos.end()) << rotulo;
    // The entry dated after the period is reported as one document outside it.
    EXPECT_NE(h.find("1 documento emitido fora do período"), std::string::npos);
}

TEST(RelatorioHtml, SemProblemasEResumo) {
    TDadosRelatorio d = DadosMaio();
    d.problemas.clear();
    d.filialCnpj = "123";
    const std::string h = RelatorioHtml(d);
    // With no problems the heading still shows a count of 0, the list has no items and a plain
    // sentence replaces it.
    EXPECT_NE(h.find("Problemas encontrados (0)"), std::string::npos);
    EXPECT_NE(h.find("Nenhum problema encontrado."), std::string::npos);
    EXPECT_EQ(h.find("<li>"), std::string::npos);
    // A CNPJ without 14 digits is printed as given, unformatted.
    EXPECT_NE(h.find("CNPJ 123<"), std::string::npos);

    d = DadosMaio();
    d.filialNome = "Drogaria Sul";
    TNumeracao sem;
    sem.modelo = "55";
    sem.serie = "2";
    // A numbering group with no gaps or issued-without-XML ranges is summarized as "sem lacunas".
    d.numeracao.push_back(sem);
    EXPECT_EQ(ResumoRelatorio(d),
              "Relatório de XMLs fiscais\n"
              "Filial: Drogaria Sul (CNPJ 12.345.678/0001-99)\n"
              "Período: 01/05/2024 a 31/05/2024\n"
              "Arquivos XML: 9\n"
              "\n"
              "NF-e própria: autorizada 2, cancelada 0, cancelamento ausente 0; total R$ 1.500,00\n"
              "NFC-e: autorizada 4, cancelada 1, cancelamento ausente 0; total R$ 1.234,56\n"
              "CF-e-SAT: autorizada 0, cancelada 0, cancelamento ausente 0; total R$ 0,00\n"
              "NF-e recebida: autorizada 2, cancelada 0, cancelamento ausente 0; total R$ 100,00\n"
              "\n"
              "Numeração:\n"
              "  Modelo 65, série 1: lacunas 12, 15\xE2\x80\x93"
              "17; emitidos sem XML 19\n"
              "  Modelo 55, série 2: sem lacunas\n"
              "\n"
              "Problemas encontrados: 2 (veja Relatorio.html no arquivo)\n");
}

} // namespace
} // namespace trondel::test
