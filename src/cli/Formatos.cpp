/*
 * Prints a TTabelaSaida in the format named by the string. "csv" writes the field names, then each
 * row with numeric columns raw and the other cells through AcrescentaCelulaCsv. "json" writes an
 * array of objects keyed by campos, with numeric columns bare and the rest quoted by the local
 * escaper. Any other value prints columns aligned by counted UTF-8 characters, with cells passed
 * through SemControle, and then the footer.
 */
#include "cli/Formatos.h"

#include <algorithm>
#include <cstdio>

#include "framework/TextHelpers.h"

namespace trondel {

namespace {

std::string Json(const std::string& texto) {
    std::string r = "\"";
    for (char c : texto) {
        // The unsigned copy keeps high bytes from comparing as negative, and so below 0x20, where
        // char is signed.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            r += buf;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "ção" is five
// bytes, two of them continuations, so it counts 3.
size_t Largura(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

void ImprimeTabela(const TTabelaSaida& t, const std::string& formato, std::ostream& out) {
    // A column past the end of numeros counts as text, so numeros may be shorter than campos.
    const auto numero = [&](size_t i) { return i < t.numeros.size() && t.numeros[i]; };
    if (formato == "csv") {
        for (size_t i = 0; i < t.campos.size(); ++i)
            out << (i ? "," : "") << t.campos[i];
        out << "\n";
        std::string texto;
        for (const auto& linha : t.linhas) {
            texto.clear();
            for (size_t i = 0; i < linha.size(); ++i) {
                if (i)
                    texto += ',';
                if (numero(i))
                    texto += linha[i];
                else
                    AcrescentaCelulaCsv(texto, linha[i], ',');
            }
            out << texto << "\n";
        }
    } else if (formato == "json") {
        out << "[";
        for (size_t r = 0; r < t.linhas.size(); ++r) {
            out << (r ? ",\n " : "\n ") << "{";
            for (size_t i = 0; i < t.campos.size(); ++i) {
                out << (i ? ", " : "") << Json(t.campos[i]) << ": ";
                // Cells are indexed by campos, so each row needs at least as many cells as there
                // are field names.
                const std::string& valor = t.linhas[r][i];
                if (numero(i))
                    out << (valor.empty() ? "null" : valor);
                else
                    out << Json(valor);
            }
            out << "}";
        }
        // With no rows this prints "[]".
        out << (t.linhas.empty() ? "]\n" : "\n]\n");
    } else {
        // Widths start from the headings, and each cell may only widen them. A row with more cells
        // than titulos would index past larguras.
        std::vector<size_t> larguras;
        for (const auto& titulo : t.titulos)
            larguras.push_back(Largura(titulo));
        // The rows are copied so that cleaning the cells leaves the caller's table untouched.
        auto linhas = t.linhas;
        for (auto& linha : linhas)
            for (size_t i = 0; i < linha.size(); ++i) {
                linha[i] = SemControle(linha[i]);
                larguras[i] = std::max(larguras[i], Largura(linha[i]));
            }
        // Each cell but the last is padded to its column width plus two spaces; for example, width
        // 4 and cell "ab" give "ab" and four spaces. The last cell gets no padding, so lines carry
        // no trailing blanks.
        auto imprime = [&](const std::vector<std::string>& linha) {
            std::string texto;
            for (size_t i = 0; i < linha.size(); ++i)
                texto += linha[i] +
                         (i + 1 < linha.size() ? std::string(larguras[i] - Largura(linha[i]) + 2, ' ') : "");
            out << texto << "\n";
        };
        imprime(t.titulos);
        for (const auto& linha : linhas)
            imprime(linha);
        out << t.rodape << "\n";
    }
}

} // namespace trondel
