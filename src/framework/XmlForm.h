#pragma once

#include <string>

#include <pugixml.hpp>

#include "framework/DateTime.h"

// Pieces of the object XML form shared by entities and lists. XML here is bytes: the text is
// declared iso-8859-1 and 8-bit characters pass through unchanged.
namespace trondel::xmlform {

// The iso-8859-1 declaration followed by xml; EXmlParseError when it is not well formed.
void Parse(pugi::xml_document& doc, const std::string& xml);
// The element's text when it holds only text, otherwise its complete markup.
std::string ElementValue(const pugi::xml_node& element);
std::string Markup(const pugi::xml_node& element);

// yyyy-mm-ddThh:nn:ss.zzz with the local offset from UTC (+hh:mm / -hh:mm / Z).
std::string FormatDateTime(TDateTime value);
// An XML-schema date-time, converted to local time; EConvertError when it is none.
TDateTime ParseDateTime(const std::string& text);

// The decimal separator: the one set with SetDecimalSeparator, else '.'; never the C library's locale.
char DecimalSeparator();
// Like the regional settings' separator, for the whole program; '\0' goes back to '.'.
void SetDecimalSeparator(char separator);
// General form, 15 significant digits, with the regional separator.
std::string FormatFloat(double value);
// The regional form back; EConvertError when it is none.
double ParseFloat(const std::string& text);

// Wide text to and from the 8-bit code page (Windows-1252); unmappable characters become '?'.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);

} // namespace trondel::xmlform
