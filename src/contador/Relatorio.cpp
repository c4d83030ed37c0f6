/*
 * Builds the accountant's report outputs from a filled TDadosRelatorio: the printable HTML page,
 * the plain-text summary, single CSV and SHA256SUMS lines, and the own-numbering table.
 * RelatorioHtml appends its sections to one string in a fixed order, and ResumoRelatorio walks the
 * same data as plain text. Both share the formatting helpers in the anonymous namespace for
 * integers, values in cents, dates, CNPJ, ranges and digests. The CSV and manifest lines are built
 * one at a time from single records, so callers can write them as files are processed. For
 * numbering, numbers go into TFaixasListadas, where they are merged into ranges. CalculaNumeracao
 * then reads those ranges and uses the back office's issued numbers to split each hole into gaps
 * and numbers issued without XML.
 */
#include "contador/Relatorio.h"

#include "framework/BaseHelper.h"
#include "framework/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace trondel {

namespace {

const char* const kTraco = "\xE2\x80\x93"; // en dash, between the ends of a range
// Whether an NF-e without a record has its XML in the archive.
const char* const kComXml = "XML no arquivo";
// Written both in the HTML table and as the last CSV cell when comXml is false, in place of
// kComXml.
const char* const kSoResumo = "só resumo";

// 24 bytes hold any int64_t with its sign (at most 20 characters), so to_chars cannot run out of
// room and r.ptr always marks the end.
void AcrescentaInteiro(std::string& s, int64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    s.append(buf, r.ptr);
}

std::string Inteiro(int64_t n) {
    std::string s;
    AcrescentaInteiro(s, n);
    return s;
}

// Digits and separators written backwards into a small buffer: the CSV calls this per line.
void AcrescentaValor(std::string& s, int64_t centavos, bool milhares) {
    // Unsigned, so the most negative value has a magnitude too.
    uint64_t v = centavos < 0 ? 0 - static_cast<uint64_t>(centavos) : static_cast<uint64_t>(centavos);
    // 40 bytes cover the worst case: 19 whole digits, 6 thousands dots, the comma, 2 cent digits
    // and a sign.
    char buf[40];
    // The buffer fills from its end: the two cent digits, the comma, then the whole part. The
    // do-while writes at least one whole digit, so 5 becomes "0,05" and 0 becomes "0,00".
    char* p = buf + sizeof buf;
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
    *--p = ',';
    int digitos = 0;
    do {
        // A dot goes before every third whole digit. With 123456, the whole part 1234 is written
        // as 4, 3, 2, then '.', then 1, giving "1.234,56".
        if (milhares && digitos > 0 && digitos % 3 == 0)
            *--p = '.';
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
        ++digitos;
    } while (v > 0);
    // The sign is written last, so it ends up leftmost; the digits came from the unsigned
    // magnitude.
    if (centavos < 0)
        *--p = '-';
    s.append(p, buf + sizeof buf);
}

// The range check rejects 0 (the "unknown" date) and values without eight digits. ok() then
// rejects impossible days, such as 20230230.
std::optional<std::chrono::year_month_day> DataValida(int aaaammdd) {
    if (aaaammdd < 10000101 || aaaammdd > 99991231)
        return std::nullopt;
    std::chrono::year_month_day d{std::chrono::year(aaaammdd / 10000),
                                  std::chrono::month(static_cast<unsigned>(aaaammdd / 100 % 100)),
                                  std::chrono::day(static_cast<unsigned>(aaaammdd % 100))};
    if (!d.ok())
        return std::nullopt;
    return d;
}

// Only the last two decimal digits of n are written, so a value of 100 or more is cut to its final
// two.
void AcrescentaDoisDigitos(std::string& s, unsigned n) {
    s += static_cast<char>('0' + n / 10 % 10);
    s += static_cast<char>('0' + n % 10);
}

// An invalid or zero date writes nothing. The CSV cell and the chart's tooltip date are then left
// empty instead of showing a bogus date.
void AcrescentaData(std::string& s, int aaaammdd) {
    if (!DataValida(aaaammdd))
        return;
    AcrescentaDoisDigitos(s, static_cast<unsigned>(aaaammdd % 100));
    s += '/';
    AcrescentaDoisDigitos(s, static_cast<unsigned>(aaaammdd / 100 % 100));
    s += '/';
    AcrescentaInteiro(s, aaaammdd / 10000);
}

// High nibble first, two characters per byte: always 64 lower-case characters.
void AcrescentaHex(std::string& s, const std::array<uint8_t, 32>& sha256) {
    static const char digitos[] = "0123456789abcdef";
    for (uint8_t b : sha256) {
        s += digitos[b >> 4];
        s += digitos[b & 15];
    }
}

// Every text cell (folder, key, model, series, problem) may carry the database's or a file's text; the
// numbers, dates, status and digests are ours and go in as they are.
void AcrescentaCampoCsv(std::string& s, std::string_view campo) {
    AcrescentaCelulaCsv(s, campo, ';');
}

// Every text that comes from data goes through here before it reaches the page: no control character
// and no broken UTF-8 either.
std::string Html(std::string_view texto) {
    return TBaseHelper::EscapeXML(SemControle(texto, true));
}

// An empty string counts as not digits, so AntesNaOrdem sorts it with the text strings.
bool SoDigitos(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit strings first, by value (no overflow: by length once leading zeros are gone); then the rest
// as text. A strict order even when the two kinds mix.
bool AntesNaOrdem(const std::string& a, const std::string& b) {
    const bool da = SoDigitos(a), db = SoDigitos(b);
    if (da != db)
        return da;
    if (da) {
        // Leading zeros are dropped before comparing, keeping an all-zero string as empty. So
        // "010" compares as "10", and "9" sorts before "10" because it is shorter.
        const std::string_view va = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
        const std::string_view vb = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
        if (va.size() != vb.size())
            return va.size() < vb.size();
        if (va != vb)
            return va < vb;
    }
    // Digit strings of equal value ("007" and "7") and all text strings are ordered by plain
    // comparison, so no two distinct strings compare as equal.
    return a < b;
}

std::string Cnpj(const std::string& digitos) {
    // Only exactly 14 digits are formatted, for example 12345678000190 becomes 12.345.678/0001-90.
    // Anything else is returned as given.
    if (digitos.size() != 14 || !SoDigitos(digitos))
        return digitos;
    return digitos.substr(0, 2) + '.' + digitos.substr(2, 3) + '.' + digitos.substr(5, 3) + '/' +
           digitos.substr(8, 4) + '-' + digitos.substr(12, 2);
}

// Ranges are joined with ", ", and a single-number range is shown alone. So {(3,3),(5,8)} gives
// "3, 5" followed by the dash and "8". An empty list gives vazio.
std::string Faixas(const std::vector<TFaixa>& faixas, const char* vazio) {
    if (faixas.empty())
        return vazio;
    std::string r;
    for (const auto& [de, ate] : faixas) {
        if (!r.empty())
            r += ", ";
        AcrescentaInteiro(r, de);
        if (ate != de)
            r.append(kTraco).append(Inteiro(ate));
    }
    return r;
}

std::string Reais(int64_t centavos) {
    return "R$\xC2\xA0" + ValorBrasileiro(centavos); // no-break space: the amount never wraps alone
}

// Only exactly 1 takes the singular: Plural(0, "documento", "documentos") gives "0 documentos".
std::string Plural(int64_t n, const char* singular, const char* plural) {
    return Inteiro(n) + ' ' + (n == 1 ? singular : plural);
}

// Accepts only "dd/mm/yyyy" with slashes at positions 2 and 5. It reorders "31/05/2024" to
// "20240531" so DataValida can check it. The digit check comes first, so stoi always gets eight
// digits.
std::optional<std::chrono::sys_days> DiaDe(const std::string& ddmmaaaa) {
    if (ddmmaaaa.size() != 10 || ddmmaaaa[2] != '/' || ddmmaaaa[5] != '/')
        return std::nullopt;
    const std::string digitos = ddmmaaaa.substr(6, 4) + ddmmaaaa.substr(3, 2) + ddmmaaaa.substr(0, 2);
    if (!SoDigitos(digitos))
        return std::nullopt;
    const auto d = DataValida(std::stoi(digitos));
    if (!d)
        return std::nullopt;
    return std::chrono::sys_days(*d);
}

// The inverse of DataValida for a day: 2024-05-31 becomes 20240531, the key used by porDia.
int AaaaMmDd(std::chrono::sys_days dia) {
    const std::chrono::year_month_day d(dia);
    return static_cast<int>(d.year()) * 10000 + static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(d.day()));
}

const char* const kEstilo = R"(<style>
@page { size: A4; margin: 15mm }
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; color: #000; margin: 0 }
h1 { font-size: 16pt; margin: 0 0 4mm }
h2 { font-size: 12pt; margin: 6mm 0 2mm; border-bottom: 1px solid #888 }
p { margin: 1mm 0 }
table { border-collapse: collapse; width: 100%; page-break-inside: auto }
tr { page-break-inside: avoid }
thead { display: table-header-group }
th, td { border: 1px solid #888; padding: 1mm 2mm; text-align: left; vertical-align: top }
th { background: #eee }
td.n, th.n { text-align: right; white-space: nowrap }
tr.total td { font-weight: bold }
.v { color: #333 }
.nota { font-size: 9pt; color: #333 }
code { font-family: "DejaVu Sans Mono", monospace; font-size: 9pt; word-break: break-all }
svg { display: block; page-break-inside: avoid }
</style>
)";

// Shared by the HTML header and the text summary, so both show the same wording.
std::string ContagemSemRegistro(const TSemRegistro& s) {
    return "NF-e de terceiros sem registro: " + Inteiro(s.quantidade) + ", com XML: " + Inteiro(s.comXml);
}

void SecaoCabecalho(std::string& h, const TDadosRelatorio& d) {
    // Empty contact fields read "não informado". The other values are escaped through Html.
    auto campo = [&](const char* rotulo, const std::string& valor) {
        h.append("<p>").append(rotulo).append(": ");
        h.append(valor.empty() ? "não informado" : Html(valor)).append("</p>\n");
    };
    h += "<h1>Relatório de XMLs fiscais</h1>\n";
    // The branch name comes from data, so it is escaped. The CNPJ is formatted first and then
    // escaped too, in case it was not digits.
    h.append("<p><strong>Filial:</strong> ").append(Html(d.filialNome));
    h.append(" &mdash; CNPJ ").append(Html(Cnpj(d.filialCnpj))).append("</p>\n");
    h.append("<p><strong>Período:</strong> ").append(Html(d.inicio)).append(" a ").append(Html(d.fim));
    h += "</p>\n";
    campo("Contador", d.contadorNome);
    campo("CRC", d.contadorCrc);
    campo("E-mail", d.contadorEmail);
    h.append("<p>Gerado em ").append(Html(d.geradoEm)).append(" pelo Trondel ").append(Html(d.versao));
    h.append("</p>\n<p>").append(Plural(d.arquivosXml, "arquivo XML", "arquivos XML")).append("</p>\n");
    // Absent when the export did not look for such NF-e. A present value with zero still prints
    // its line.
    if (d.semRegistro)
        h.append("<p>").append(ContagemSemRegistro(*d.semRegistro)).append("</p>\n");
}

// Count above and value below, in one right-aligned cell.
void CelulaTotais(std::string& h, const TTotais& t) {
    h.append("<td class=\"n\">").append(Inteiro(t.quantidade)).append("<br><span class=\"v\">");
    h.append(Reais(t.valorCentavos)).append("</span></td>");
}

void Soma(TTotais& a, const TTotais& b) {
    a.quantidade += b.quantidade;
    a.valorCentavos += b.valorCentavos;
    a.semValor += b.semValor;
}

void SecaoTotais(std::string& h, const TDadosRelatorio& d) {
    h += "<h2>Documentos por tipo e situação</h2>\n<table>\n<thead><tr><th>Tipo</th>";
    // The fixed 3 statuses and 4 types match the dimensions of TDadosRelatorio::totais and the
    // order of the enums.
    for (int s = 0; s < 3; ++s)
        h.append("<th class=\"n\">").append(NomeSituacao(static_cast<TSituacaoDocumento>(s))).append("</th>");
    h += "<th class=\"n\">Total</th></tr></thead>\n<tbody>\n";
    // porSituacao gives the column totals, linha the row total and geral the corner cell. Each is
    // built with Soma as cells are written.
    std::array<TTotais, 3> porSituacao{};
    TTotais geral;
    for (int t = 0; t < 4; ++t) {
        TTotais linha;
        h.append("<tr><td>").append(NomeTipo(static_cast<TTipoDocumento>(t))).append("</td>");
        for (int s = 0; s < 3; ++s) {
            const TTotais& c = d.totais[t][s];
            CelulaTotais(h, c);
            Soma(linha, c);
            Soma(porSituacao[s], c);
        }
        CelulaTotais(h, linha);
        Soma(geral, linha);
        h += "</tr>\n";
    }
    h += "<tr class=\"total\"><td>Total</td>";
    for (const auto& c : porSituacao)
        CelulaTotais(h, c);
    CelulaTotais(h, geral);
    h += "</tr>\n</tbody>\n</table>\n";
    // The note appears only when some document had no readable value. Those documents are in the
    // counts but not in the sums.
    if (geral.semValor > 0)
        h.append("<p class=\"nota\">")
            .append(Plural(geral.semValor, "documento sem valor legível: contado",
                           "documentos sem valor "
                           "legível: contados"))
            .append(" nas quantidades, fora dos valores.</p>\n");
}

void SecaoNumeracao(std::string& h, const TDadosRelatorio& d) {
    h += "<h2>Numeração (emissão própria)</h2>\n";
    // An empty numeracao gets a sentence instead of an empty table.
    if (d.numeracao.empty()) {
        h += "<p>Nenhum documento de emissão própria no período.</p>\n";
        return;
    }
    h += "<table>\n<thead><tr><th>Modelo</th><th>Série</th><th class=\"n\">Primeiro</th>"
         "<th class=\"n\">Último</th><th class=\"n\">Quantidade</th><th>Lacunas</th>"
         "<th>Emitidos sem XML</th></tr></thead>\n<tbody>\n";
    for (const auto& n : d.numeracao) {
        h.append("<tr><td>").append(Html(n.modelo)).append("</td><td>").append(Html(n.serie));
        h.append("</td><td class=\"n\">").append(Inteiro(n.primeiro));
        h.append("</td><td class=\"n\">").append(Inteiro(n.ultimo));
        h.append("</td><td class=\"n\">").append(Inteiro(n.quantidade));
        // Faixas fills "nenhuma"/"nenhum" when a series has no gaps or no numbers issued without
        // XML.
        h.append("</td><td>").append(Faixas(n.lacunas, "nenhuma"));
        h.append("</td><td>").append(Faixas(n.semXml, "nenhum")).append("</td></tr>\n");
    }
    h += "</tbody>\n</table>\n<p class=\"nota\">Lacunas são números que não foram emitidos nem exportados: "
         "verifique-os ou inutilize-os.</p>\n";
}

// Integer coordinates in tenths of a millimetre, so no locale ever puts a comma into them.
void SecaoPorDia(std::string& h, const TDadosRelatorio& d) {
    h += "<h2>Documentos e valor por dia</h2>\n";
    auto inicio = DiaDe(d.inicio), fim = DiaDe(d.fim);
    // An unparsable start or end, or an end before the start, replaces the whole chart with a
    // sentence. This also keeps dias at 1 or more for the divisions below.
    if (!inicio || !fim || *fim < *inicio) {
        h += "<p>Período sem datas válidas.</p>\n";
        return;
    }
    // Both ends count: 01/05 to 31/05 gives 31 days.
    const int64_t dias = (*fim - *inicio).count() + 1;
    int64_t maxQtd = 0, maxValor = 0, fora = 0;
    // Days outside the period, or with an invalid key, only add to fora. The maxima come from
    // in-period days alone, so every bar fits the plot.
    for (const auto& [dia, t] : d.porDia) {
        auto ymd = DataValida(dia);
        if (!ymd || std::chrono::sys_days(*ymd) < *inicio || std::chrono::sys_days(*ymd) > *fim) {
            fora += t.quantidade;
            continue;
        }
        maxQtd = std::max(maxQtd, t.quantidade);
        maxValor = std::max(maxValor, t.valorCentavos);
    }
    // The viewBox is 1800 by 750 units drawn at 180mm by 75mm, which makes one unit a tenth of a
    // millimetre. The plot area is 1440 by 640 once margins are removed, and y0 = 670 is its
    // bottom.
    const int64_t largura = 1800, altura = 750, esq = 110, dir = 250, topo = 30, base = 80;
    const int64_t larguraUtil = largura - esq - dir, alturaUtil = altura - topo - base;
    const int64_t y0 = topo + alturaUtil;
    // Day i's slot starts at x(i). With 31 days, each slot is about 46 units wide: x(1) = 110 +
    // 1440/31 = 156.
    auto x = [&](int64_t i) { return esq + i * larguraUtil / dias; };
    // The maximum maps to topo (30) and zero to y0. Negative values are clamped to the axis, and a
    // zero maximum flattens everything onto it.
    auto y = [&](int64_t v, int64_t max) {
        return max > 0 ? y0 - std::max<int64_t>(v, 0) * alturaUtil / max : y0;
    };

    h.append("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ").append(Inteiro(largura)).append(" ");
    // Sizes and colours as attributes: the chart looks the same when opened on its own.
    h.append(Inteiro(altura)).append("\" width=\"180mm\" height=\"75mm\" font-family=\"DejaVu Sans, Arial, ");
    h += "sans-serif\" font-size=\"24\" role=\"img\" aria-label=\"Documentos e valor por dia\">\n";
    // Axes: count on the left, value on the right, days below.
    auto linha = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        h.append("<line x1=\"").append(Inteiro(x1)).append("\" y1=\"").append(Inteiro(y1));
        h.append("\" x2=\"").append(Inteiro(x2)).append("\" y2=\"").append(Inteiro(y2));
        h += "\" stroke=\"#000\" stroke-width=\"2\"/>\n";
    };
    auto texto = [&](int64_t tx, int64_t ty, const char* ancora, const std::string& t) {
        h.append("<text x=\"").append(Inteiro(tx)).append("\" y=\"").append(Inteiro(ty));
        h.append("\" text-anchor=\"").append(ancora).append("\">").append(t).append("</text>\n");
    };
    linha(esq, topo, esq, y0);
    linha(esq, y0, largura - dir, y0);
    linha(largura - dir, topo, largura - dir, y0);
    texto(esq - 8, topo + 16, "end", Inteiro(maxQtd));
    texto(esq - 8, y0, "end", "0");
    texto(largura - dir + 8, topo + 16, "start", Reais(maxValor));
    texto(largura - dir + 8, y0, "start", Reais(0));
    texto(esq, altura - 10, "start", "Dia (barras: documentos; linha: valor autorizado)");

    // At most about 31 day labels, whatever the length of the period.
    const int64_t passo = (dias + 30) / 31;
    std::string pontos;
    for (int64_t i = 0; i < dias; ++i) {
        const int aaaammdd = AaaaMmDd(*inicio + std::chrono::days(i));
        TTotais t;
        if (auto it = d.porDia.find(aaaammdd); it != d.porDia.end())
            t = it->second;
        // Each bar spans the middle three quarters of its slot, margem being an eighth on each
        // side. The value point sits at the slot's centre.
        const int64_t x1 = x(i), x2 = x(i + 1), meio = (x1 + x2) / 2;
        const int64_t margem = (x2 - x1) / 8;
        const int64_t topoBarra = y(t.quantidade, maxQtd);
        h.append("<rect class=\"barra\" fill=\"#7a9cc6\" x=\"")
            .append(Inteiro(x1 + margem))
            .append("\" y=\"");
        h.append(Inteiro(topoBarra)).append("\" width=\"").append(Inteiro(x2 - x1 - 2 * margem));
        h.append("\" height=\"").append(Inteiro(y0 - topoBarra)).append("\"><title>");
        AcrescentaData(h, aaaammdd);
        h.append(": ").append(Plural(t.quantidade, "documento", "documentos")).append(", ");
        h.append(Reais(t.valorCentavos)).append("</title></rect>\n");
        if (!pontos.empty())
            pontos += ' ';
        // Each day adds one "x,y" point, including days without documents (at value 0), so the
        // line has no breaks.
        pontos.append(Inteiro(meio)).append(",").append(Inteiro(y(t.valorCentavos, maxValor)));
        // passo = (dias + 30) / 31 is 1 for up to 31 days, 2 for up to 62, and so on, so at most
        // about 31 day-of-month labels appear.
        if (i % passo == 0)
            texto(meio, y0 + 30, "middle", Inteiro(aaaammdd % 100));
    }
    h.append("<polyline fill=\"none\" stroke=\"#c0392b\" stroke-width=\"4\" points=\"")
        .append(pontos)
        .append("\"/>\n</svg>\n");
    // This explains why the chart totals can fall short of the tables.
    if (fora > 0)
        h.append("<p class=\"nota\">")
            .append(Plural(fora, "documento emitido", "documentos emitidos"))
            .append(" fora do período (contados nas tabelas, não no gráfico).</p>\n");
}

// What the distribution shows issued against the branch and the purchase import never recorded: the
// accountant books them or asks the supplier.
void SecaoSemRegistro(std::string& h, const TDadosRelatorio& d) {
    // There is no section at all when the search did not run. When it ran and found nothing, the
    // next lines print a heading and a sentence.
    if (!d.semRegistro)
        return;
    const TSemRegistro& s = *d.semRegistro;
    h.append("<h2>NF-e emitidas contra a filial sem registro no sistema (").append(Inteiro(s.quantidade));
    h += ")</h2>\n";
    if (s.quantidade == 0) {
        h += "<p>Nenhuma NF-e emitida contra a filial no período ficou sem registro no sistema.</p>\n";
        return;
    }
    h += "<table>\n<thead><tr><th>Chave</th><th>Emitente</th><th>Emissão</th><th class=\"n\">Valor</th>"
         "<th>Situação</th><th>XML</th></tr></thead>\n<tbody>\n";
    for (const auto& n : s.primeiras) {
        h.append("<tr><td><code>").append(Html(n.chave)).append("</code></td><td>");
        h.append(Html(Cnpj(n.cnpjEmitente))).append("<br>").append(Html(n.nomeEmitente));
        h += "</td><td>";
        AcrescentaData(h, n.data);
        h += "</td><td class=\"n\">";
        // An unreadable value leaves the cell empty, not R$ 0,00.
        if (n.valorCentavos)
            h.append(Reais(*n.valorCentavos));
        h.append("</td><td>").append(NomeSituacaoSefaz(n.situacao)).append("</td><td>");
        h.append(n.comXml ? kComXml : kSoResumo).append("</td></tr>\n");
    }
    h += "</tbody>\n</table>\n";
    // Only the first ones are kept in primeiras, so the remainder is shown as a count pointing to
    // the CSV.
    const int64_t outras = s.quantidade - static_cast<int64_t>(s.primeiras.size());
    if (outras > 0)
        h.append("<p class=\"nota\">E mais ")
            .append(Inteiro(outras))
            .append(": a lista completa está em Relatorio.csv.</p>\n");
    h += "<p class=\"nota\">NF-e que a SEFAZ mostra emitidas contra o CNPJ da filial e que a entrada de "
         "notas não registrou. As com XML estão em Emissao Terceiros/NFe (entrada fornecedor), fora das "
         "contagens acima; das outras a SEFAZ deu só o resumo.</p>\n";
}

void SecaoProblemas(std::string& h, const TDadosRelatorio& d) {
    // The heading counts every problem of every kind, not just those listed below.
    h.append("<h2>Problemas encontrados (").append(Inteiro(d.TotalProblemas())).append(")</h2>\n");
    if (d.problemas.empty()) {
        h += "<p>Nenhum problema encontrado.</p>\n";
        return;
    }
    for (const auto& g : d.problemas) {
        h.append("<h3>").append(NomeProblema(g.tipo)).append(" (").append(Inteiro(g.quantidade));
        h += ")</h3>\n<ul>\n";
        for (const auto& p : g.primeiros) {
            h += "<li>";
            if (!p.chave.empty())
                h.append("<code>").append(Html(p.chave)).append("</code> ");
            h.append(Html(p.texto)).append("</li>\n");
        }
        h += "</ul>\n";
        // quantidade counts all problems of the kind, while primeiros holds at most
        // kProblemasListados of them.
        const int64_t outros = g.quantidade - static_cast<int64_t>(g.primeiros.size());
        if (outros > 0)
            h.append("<p class=\"nota\">E mais ")
                .append(Inteiro(outros))
                .append(": a lista completa está em Problemas.csv.</p>\n");
    }
}

} // namespace

// A value outside the enum's cases falls through to the empty string after the switch.
const char* NomeProblema(TTipoProblema tipo) {
    switch (tipo) {
    case TTipoProblema::ChaveInvalida:
        return "Chave de acesso que não serve como nome de arquivo";
    case TTipoProblema::ListagemIncompleta:
        return "Documentos unidos ou cortados na listagem";
    case TTipoProblema::CancelamentoFaltante:
        return "Nota cancelada sem o XML do cancelamento";
    case TTipoProblema::Pendencia:
        return "Cancelamento gravado com atualizações pendentes";
    case TTipoProblema::SemAutorizado:
        return "Nota sem o XML autorizado";
    case TTipoProblema::Codificacao:
        return "Codificação inválida";
    case TTipoProblema::XmlInvalido:
        return "XML inválido";
    case TTipoProblema::Estrutura:
        return "Raiz ou estrutura inesperada";
    case TTipoProblema::ChaveDiferente:
        return "Chave diferente da listagem";
    case TTipoProblema::Protocolo:
        return "Protocolo de autorização ausente ou inválido";
    case TTipoProblema::Assinatura:
        return "Assinatura diferente do protocolo";
    case TTipoProblema::Evento:
        return "Evento de cancelamento inválido";
    }
    return "";
}

// Sums the groups' counts, not the sizes of their primeiros lists.
int64_t TDadosRelatorio::TotalProblemas() const {
    int64_t n = 0;
    for (const auto& g : problemas)
        n += g.quantidade;
    return n;
}

std::string CabecalhoCsv() {
    return "\xEF\xBB\xBFpasta;chave;modelo;serie;numero;data;valor;situacao;sha256\r\n";
}

std::string LinhaCsv(const TLinhaArquivo& linha) {
    std::string s;
    s.reserve(256);
    // The folder's layout name is indexed by the enum value. Its last character is dropped so the
    // cell has no final '/', as the header describes.
    const std::string& pasta = PastasLayout()[static_cast<size_t>(linha.pasta)];
    AcrescentaCampoCsv(s, std::string_view(pasta).substr(0, pasta.size() - 1));
    s += ';';
    AcrescentaCampoCsv(s, linha.chave);
    s += ';';
    AcrescentaCampoCsv(s, linha.modelo);
    s += ';';
    AcrescentaCampoCsv(s, linha.serie);
    s += ';';
    AcrescentaInteiro(s, linha.numero);
    s += ';';
    AcrescentaData(s, linha.data);
    s += ';';
    // Thousands dots are off here, so spreadsheets read the cell as one number. A missing value
    // leaves the cell empty.
    if (linha.valorCentavos)
        AcrescentaValor(s, *linha.valorCentavos, false);
    s += ';';
    s += NomeSituacao(linha.situacao);
    s += ';';
    AcrescentaHex(s, linha.sha256);
    s += "\r\n";
    return s;
}

const char* NomeSituacaoSefaz(char situacao) {
    return situacao == 'C' ? "Cancelada" : situacao == 'D' ? "Denegada" : "Autorizada";
}

std::string LinhaCsvSemRegistro(const TNotaSemRegistro& n) {
    std::string s;
    s.reserve(256);
    AcrescentaCampoCsv(s, "NF-e sem registro no sistema");
    s += ';';
    AcrescentaCampoCsv(s, n.chave);
    s += ';';
    // Model, series and number as a key spells them: the NF-e's own.
    const bool chave = n.chave.size() == 44 && SoDigitos(n.chave);
    if (chave) {
        // In a 44-digit key, the model is at offset 20 (2 digits), the series at 22 (3 digits) and
        // the number at 25 (9 digits).
        AcrescentaCampoCsv(s, std::string_view(n.chave).substr(20, 2));
        s += ';';
        const auto serie = std::string_view(n.chave).substr(22, 3);
        // Leading zeros are removed from the series but at least one digit is kept: "001" becomes
        // "1" and "000" becomes "0".
        AcrescentaCampoCsv(s, serie.substr(std::min(serie.find_first_not_of('0'), serie.size() - 1)));
        s += ';';
        // The key was checked to be all digits, so stoll always parses these nine digits, and
        // "000000123" becomes 123.
        AcrescentaInteiro(s, std::stoll(n.chave.substr(25, 9)));
    } else {
        // Together with the next separator, a key that is not 44 digits leaves model, series and
        // number as three empty cells.
        s += ";;";
    }
    s += ';';
    AcrescentaData(s, n.data);
    s += ';';
    if (n.valorCentavos)
        AcrescentaValor(s, *n.valorCentavos, false);
    s += ';';
    s += n.situacao == 'C' ? "cancelada" : n.situacao == 'D' ? "denegada" : "autorizada";
    // One separator closes the status cell and the next one leaves the SHA-256 cell empty before
    // the emitter's columns.
    s += ";;";
    AcrescentaCampoCsv(s, n.cnpjEmitente);
    s += ';';
    AcrescentaCampoCsv(s, n.nomeEmitente);
    s += ';';
    s += n.comXml ? kComXml : kSoResumo;
    s += "\r\n";
    return s;
}

std::string CabecalhoCsvProblemas() {
    return "\xEF\xBB\xBFtipo;chave;problema\r\n";
}

std::string LinhaCsvProblema(TTipoProblema tipo, const TProblemaRelatorio& problema) {
    std::string s;
    AcrescentaCampoCsv(s, NomeProblema(tipo));
    s += ';';
    AcrescentaCampoCsv(s, problema.chave);
    s += ';';
    AcrescentaCampoCsv(s, problema.texto);
    s += "\r\n";
    return s;
}

std::string LinhaManifesto(const std::array<uint8_t, 32>& sha256, std::string_view nome) {
    std::string s;
    s.reserve(68 + nome.size() + 1);
    // sha256sum's own escape for names with a backslash or a line break: a leading '\' on the line.
    const bool escapa = nome.find_first_of("\\\n\r") != std::string_view::npos;
    // For example, the name "a\b" gives the line "\<hex>  a\\b". A name without these characters
    // is copied unchanged.
    if (escapa)
        s += '\\';
    AcrescentaHex(s, sha256);
    s += "  ";
    if (!escapa)
        s.append(nome);
    else
        for (char c : nome) {
            switch (c) {
            case '\\':
                s += "\\\\";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\r':
                s += "\\r";
                break;
            default:
                s += c;
            }
        }
    s += '\n';
    return s;
}

void TFaixasListadas::Acrescenta(const std::string& modelo, const std::string& serie, int64_t numero) {
    // operator[] creates the group on its first number, so every group in FGrupos has at least one
    // number.
    Grupo& g = FGrupos[{modelo, serie}];
    g.novos.push_back(numero);
    // Merged once the pending numbers outweigh the ranges, so the work stays linear overall.
    if (g.novos.size() >= 4096 && g.novos.size() >= g.faixas.size())
        Junta(g);
}

void TFaixasListadas::Junta(Grupo& g) {
    // Merges the sorted new numbers into the already sorted faixas in one pass, like a merge step.
    // Each range or number goes to acrescenta in order of its start.
    std::sort(g.novos.begin(), g.novos.end());
    std::vector<TFaixa> todas;
    todas.reserve(g.faixas.size() + g.novos.size());
    std::vector<TFaixa>::const_iterator f = g.faixas.begin();
    auto acrescenta = [&todas](TFaixa x) {
        // Overlapping or adjacent entries extend the last range, and duplicates are absorbed. With
        // faixas (1,3) and novos 4, 7, 2, the result is (1,4),(7,7).
        if (!todas.empty() && x.first <= todas.back().second + 1)
            todas.back().second = std::max(todas.back().second, x.second);
        else
            todas.push_back(x);
    };
    for (int64_t n : g.novos) {
        for (; f != g.faixas.end() && f->first <= n; ++f)
            acrescenta(*f);
        acrescenta({n, n});
    }
    for (; f != g.faixas.end(); ++f)
        acrescenta(*f);
    g.faixas = std::move(todas);
    g.novos.clear();
    // shrink_to_fit releases the pending buffer, so memory again follows the number of ranges.
    g.novos.shrink_to_fit();
}

const std::map<std::pair<std::string, std::string>, std::vector<TFaixa>>& TFaixasListadas::Faixas() {
    // FFaixas is rebuilt on each call, flushing every group's pending numbers first. The returned
    // reference reflects the state as of this call.
    FFaixas.clear();
    for (auto& [grupo, g] : FGrupos) {
        Junta(g);
        if (!g.faixas.empty())
            FFaixas[grupo] = g.faixas;
    }
    return FFaixas;
}

std::vector<TNumeracao> CalculaNumeracao(const TNumerosListados& numeros, const TConsultaEmitidos& emitidos) {
    TFaixasListadas faixas;
    // Every listed number goes through Acrescenta, including numbers repeated across the input.
    for (const auto& [grupo, lista] : numeros)
        for (int64_t n : lista)
            faixas.Acrescenta(grupo.first, grupo.second, n);
    TVisitaEmitidos visita;
    // When emitidos is empty, visita stays empty too, and no issued numbers are looked up.
    if (emitidos)
        visita = [&emitidos](const std::string& modelo, const std::string& serie, int64_t de, int64_t ate,
                             const std::function<void(int64_t)>& numero) {
            for (int64_t n : emitidos(modelo, serie, de, ate))
                numero(n);
        };
    return CalculaNumeracao(faixas, visita);
}

std::vector<TNumeracao> CalculaNumeracao(TFaixasListadas& numeros, const TVisitaEmitidos& emitidos) {
    std::vector<TNumeracao> r;
    for (const auto& [grupo, faixas] : numeros.Faixas()) {
        const auto& l = faixas; // clang 14 cannot capture a structured binding
        TNumeracao n;
        n.modelo = grupo.first;
        n.serie = grupo.second;
        // Every group returned by Faixas() has at least one sorted range, so front() and back()
        // are safe.
        n.primeiro = l.front().first;
        n.ultimo = l.back().second;
        // The count is the sum of the range lengths. Duplicate listed numbers are therefore
        // counted once.
        for (const auto& f : l)
            n.quantidade += f.second - f.first + 1;
        // Only the issued numbers that fall in a hole matter; the listed ones are most of them.
        std::vector<int64_t> e;
        if (emitidos)
            emitidos(n.modelo, n.serie, n.primeiro, n.ultimo, [&l, &e](int64_t numero) {
                // upper_bound finds the first range starting after numero, and the range before it
                // is the only one that could contain it. With ranges (1,5),(9,12), 3 is dropped as
                // listed and 7 is kept.
                const auto depois = std::upper_bound(l.begin(), l.end(), numero,
                                                     [](int64_t x, const TFaixa& f) { return x < f.first; });
                if (depois != l.begin() && std::prev(depois)->second >= numero)
                    return;
                e.push_back(numero);
            });
        // The visitor may give numbers in any order and more than once, so they are sorted and
        // deduplicated for the walk below.
        std::sort(e.begin(), e.end());
        e.erase(std::unique(e.begin(), e.end()), e.end());

        // Walk the holes between listed ranges; the issued numbers inside a hole split it.
        auto ie = e.begin();
        // Each hole lies between consecutive ranges. With (1,5),(9,12) and issued 7, the hole 6..8
        // becomes gaps (6,6) and (8,8), and 7 goes to semXml.
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            const int64_t de = l[i].second + 1, ate = l[i + 1].first - 1;
            // ie only moves forward, and issued numbers before the hole are passed over. Numbers
            // outside every hole are never reported.
            ie = std::lower_bound(ie, e.end(), de);
            int64_t proximo = de;
            for (; ie != e.end() && *ie <= ate; ++ie) {
                if (*ie > proximo)
                    n.lacunas.emplace_back(proximo, *ie - 1);
                // Consecutive issued numbers in the same hole extend one semXml range instead of
                // opening a new one.
                if (!n.semXml.empty() && n.semXml.back().second == *ie - 1)
                    n.semXml.back().second = *ie;
                else
                    n.semXml.emplace_back(*ie, *ie);
                proximo = *ie + 1;
            }
            if (proximo <= ate)
                n.lacunas.emplace_back(proximo, ate);
        }
        r.push_back(std::move(n));
    }
    // The map ordered model and series as plain text, so this re-sort puts, for example, series
    // "2" before "10".
    std::sort(r.begin(), r.end(), [](const TNumeracao& a, const TNumeracao& b) {
        if (a.modelo != b.modelo)
            return AntesNaOrdem(a.modelo, b.modelo);
        return AntesNaOrdem(a.serie, b.serie);
    });
    return r;
}

std::string RelatorioHtml(const TDadosRelatorio& dados) {
    std::string h;
    // The reserve grows when there are problems, since their lists can take up most of the page.
    h.reserve(16384 + static_cast<size_t>(dados.TotalProblemas() > 0) * 65536);
    h += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n";
    h.append("<title>Relatório de XMLs fiscais &mdash; ").append(Html(dados.filialNome)).append("</title>\n");
    h += kEstilo;
    h += "</head>\n<body>\n";
    // The order here is the order of the page's sections.
    SecaoCabecalho(h, dados);
    SecaoTotais(h, dados);
    SecaoNumeracao(h, dados);
    SecaoPorDia(h, dados);
    SecaoSemRegistro(h, dados);
    SecaoProblemas(h, dados);
    h += "</body>\n</html>\n";
    return h;
}

std::string ResumoRelatorio(const TDadosRelatorio& dados) {
    // Plain text for an e-mail body: no escaping, and an ordinary space after "R$" unlike Reais.
    std::string s = "Relatório de XMLs fiscais\n";
    s.append("Filial: ")
        .append(dados.filialNome)
        .append(" (CNPJ ")
        .append(Cnpj(dados.filialCnpj))
        .append(")\n");
    s.append("Período: ").append(dados.inicio).append(" a ").append(dados.fim).append("\n");
    s.append("Arquivos XML: ").append(Inteiro(dados.arquivosXml)).append("\n");
    if (dados.semRegistro)
        s.append(ContagemSemRegistro(*dados.semRegistro)).append("\n");
    s += "\n";
    for (int t = 0; t < 4; ++t) {
        // A type's value adds up the three statuses' sums; the counts are listed per status.
        int64_t valor = 0;
        s.append(NomeTipo(static_cast<TTipoDocumento>(t))).append(": ");
        for (int si = 0; si < 3; ++si) {
            const TTotais& c = dados.totais[t][si];
            s.append(si ? ", " : "").append(NomeSituacao(static_cast<TSituacaoDocumento>(si))).append(" ");
            s.append(Inteiro(c.quantidade));
            valor += c.valorCentavos;
        }
        s.append("; total ").append("R$ ").append(ValorBrasileiro(valor)).append("\n");
    }
    s += "\nNumeração:\n";
    if (dados.numeracao.empty())
        s += "  nenhum documento de emissão própria\n";
    for (const auto& n : dados.numeracao) {
        s.append("  Modelo ").append(n.modelo).append(", série ").append(n.serie).append(": ");
        // An empty placeholder is given to Faixas because empty lists are handled here by the
        // surrounding text.
        s.append(n.lacunas.empty() ? "sem lacunas" : "lacunas " + Faixas(n.lacunas, ""));
        if (!n.semXml.empty())
            s.append("; emitidos sem XML ").append(Faixas(n.semXml, ""));
        s += "\n";
    }
    s.append("\nProblemas encontrados: ").append(Inteiro(dados.TotalProblemas()));
    // The pointer to Relatorio.html is added only when some problem group exists.
    s += dados.problemas.empty() ? "\n" : " (veja Relatorio.html no arquivo)\n";
    return s;
}

// The default keeps thousands dots, as the header's example "1.234,56" shows. LinhaCsv instead
// calls AcrescentaValor without them.
std::string ValorBrasileiro(int64_t centavos, bool milhares) {
    std::string s;
    AcrescentaValor(s, centavos, milhares);
    return s;
}

// Returns an empty string for 0 or any invalid date, as AcrescentaData writes nothing then.
std::string DataBrasileira(int aaaammdd) {
    std::string s;
    AcrescentaData(s, aaaammdd);
    return s;
}

std::string Hexadecimal(const std::array<uint8_t, 32>& sha256) {
    std::string s;
    // 64 characters is the exact size of a 32-byte digest in hexadecimal.
    s.reserve(64);
    AcrescentaHex(s, sha256);
    return s;
}

} // namespace trondel
