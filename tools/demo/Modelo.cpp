/*
 * Formats dates and times as SQL and compact digit strings, and does calendar arithmetic through
 * std::chrono day counts. It also sums a document's item amounts in cents.
 */
#include "Modelo.h"

#include "TextoDemo.h"

namespace trondel::demo {

using namespace std::chrono;

std::string Data::Sql() const {
    return Zeros(ano, 4) + "-" + Zeros(mes, 2) + "-" + Zeros(dia, 2);
}

std::string Data::Compacta() const {
    return Zeros(ano, 4) + Zeros(mes, 2) + Zeros(dia, 2);
}

sys_days Data::Dias() const {
    return sys_days{year{ano} / month{static_cast<unsigned>(mes)} / day{static_cast<unsigned>(dia)}};
}

Data Data::De(sys_days d) {
    year_month_day ymd{d};
    return Data{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// Going through the day count carries over months and years: 2024-01-30 plus 3 days gives
// 2024-02-02.
Data Data::MaisDias(int dias) const {
    return De(Dias() + days{dias});
}

int Data::DiaDaSemana() const {
    return static_cast<int>(weekday{Dias()}.c_encoding());
}

// Uses the month's last day, so 2024 and 2 give 29.
int Data::DiasNoMes(int ano, int mes) {
    year_month_day_last ultimo{year{ano} / month{static_cast<unsigned>(mes)} / last};
    return static_cast<int>(static_cast<unsigned>(ultimo.day()));
}

std::string Hora::Sql() const {
    return Zeros(h, 2) + ":" + Zeros(m, 2) + ":" + Zeros(s, 2);
}

std::string Hora::Compacta() const {
    return Zeros(h, 2) + Zeros(m, 2) + Zeros(s, 2);
}

std::string DataHoraTz(const Data& d, const Hora& h) {
    return d.Sql() + "T" + h.Sql() + "-03:00";
}

int64_t Documento::Total() const {
    int64_t t = 0;
    for (const auto& i : itens)
        t += i.Total();
    return t;
}

int64_t Documento::TotalDescontos() const {
    int64_t t = 0;
    for (const auto& i : itens)
        t += i.desconto;
    return t;
}

// Bruto minus TotalDescontos equals Total, since each item's Total is its Bruto less its discount.
int64_t Documento::TotalBruto() const {
    int64_t t = 0;
    for (const auto& i : itens)
        t += i.Bruto();
    return t;
}

int64_t Documento::TributosAproximados() const {
    // Integer division truncates: 999 cents give 30969 / 100 = 309.
    return Total() * 31 / 100; // the IBPT table's usual share for medicines
}

} // namespace trondel::demo
