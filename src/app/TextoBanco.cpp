#include "app/TextoBanco.h"

namespace trondel {

namespace {

// 0x80..0x9F differ from Latin-1; the five unassigned bytes keep their Latin-1 value.
constexpr char16_t kFaixa80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString TextoBanco(const std::string& bytes) {
    QString out;
    out.resize(qsizetype(bytes.size()));
    QChar* p = out.data();
    for (unsigned char c : bytes)
        *p++ = QChar(c >= 0x80 && c < 0xA0 ? kFaixa80[c - 0x80] : char16_t(c));
    return out;
}

} // namespace trondel
