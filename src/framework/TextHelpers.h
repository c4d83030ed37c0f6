#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trondel {

// The characters '0' to '9' of text, in their order.
std::string SomenteNumeros(const std::string& text);

// Leading and trailing blanks (space, tab, CR, LF) removed.
std::string Trim(const std::string& text);
// The text with every occurrence of segredo masked ("***"): no message of ours carries a password, and
// a library's detail is masked too, should it ever quote one.
std::string SemSegredo(std::string texto, const std::string& segredo);
// The back office's 8-bit text (Windows-1252, of which latin1 is a part) as UTF-8.
std::string Cp1252ParaUtf8(const std::string& texto);
// The character a Windows-1252 byte stands for; 0 for the five bytes the code page leaves undefined.
char32_t CaractereCp1252(unsigned char byte);
// The character appended as UTF-8 (up to U+FFFF, all an 8-bit code page needs).
void AcrescentaUtf8(std::string& texto, char32_t caractere);
// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (no overlong forms,
// surrogates or code points past U+10FFFF); npos when there is none.
std::size_t PrimeiroByteForaDeUtf8(std::string_view texto);
// Text from outside (the database, the authority, the files) fit to show: every broken UTF-8 sequence
// becomes one U+FFFD, every control character (C0, DEL and the C1 range, ESC among them) '?'. With
// quebras, tab, LF and CR stay (a page or a CSV cell keeps them; a terminal line does not).
std::string SemControle(std::string_view texto, bool quebras = false);
// One CSV cell of outside text appended to the line: cleaned as SemControle(texto, true), with an
// apostrophe before a leading '=', '+', '-', '@', tab or CR so a spreadsheet takes it as text and never
// as a formula, and quoted ('"' doubled) when it holds the separator, a quote or a line break. The
// numbers we format go into the line as they are, never through here.
void AcrescentaCelulaCsv(std::string& linha, std::string_view texto, char separador);
// ASCII letters only; 8-bit characters stay as they are.
std::string LowerCase(std::string text);
std::string UpperCase(std::string text);
bool SameText(const std::string& a, const std::string& b);

// Decimal integer with optional sign and leading blanks, as the original StrToInt reads it.
bool TryStrToInt(const std::string& text, int& out);
// Raises EConvertError "'text' não é um valor inteiro válido".
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);

} // namespace trondel
