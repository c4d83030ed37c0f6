/*
 * Gives every entity reflection-driven XML and assignment by property name. Each class builds its
 * property table once from DefineProperties. ToXML walks that table in order and writes one
 * element with a Type attribute per non-empty property; FromXML walks the elements back, finds
 * each property by name, and converts the text by the property's kind. Nested entities carry their
 * entity name as Type and lists the list class name, which ReadInterfaceProperty uses to recreate
 * them through the factory. Clone is a round trip through the two into a new instance, and
 * SetProperties assigns typed values by name.
 */
#include "framework/BaseClass.h"

#include <charconv>

#include "framework/BaseHelper.h"
#include "framework/BaseList.h"
#include "framework/Factory.h"
#include "framework/TextHelpers.h"
#include "framework/XmlForm.h"

namespace trondel {

namespace {

// Compared case-insensitively; a date-time property whose declared type is neither name is written
// and read as its day count instead.
bool IsDateTypeName(const std::string& typeName) {
    return SameText(typeName, "TDateTime") || SameText(typeName, "TDate");
}

// Trims, skips one leading '+' that from_chars would refuse, and requires all the rest to parse as
// an int64. " +7 " gives 7, while "", "+", "12a" and anything beyond the int64 range throw.
int64_t ParseInt64(const std::string& raw) {
    const std::string text = Trim(raw);
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw EConvertError("\"" + raw + "\" não é um valor inteiro válido");
    return value;
}

// Returns the position of the identifier, matched trimmed and case-insensitively; an unknown name
// throws rather than giving a default.
int64_t ParseEnumeration(const TPropInfo& prop, const std::string& text) {
    for (size_t i = 0; i < prop.Identifiers.size(); ++i)
        if (SameText(prop.Identifiers[i], Trim(text)))
            return static_cast<int64_t>(i);
    throw EConvertError("\"" + text + "\" não é um valor de " + prop.TypeName + " (propriedade " + prop.Name +
                        ")");
}

// Bit i names identifier i, joined by commas: with identifiers A, B, C, a mask of 5 gives "A,C".
// Bits past the identifiers are dropped, and 0 gives an empty text, which ToXML then omits.
std::string FormatSet(const TPropInfo& prop, int64_t mask) {
    std::string text;
    for (size_t i = 0; i < prop.Identifiers.size() && i < 64; ++i) {
        if (mask & (int64_t{1} << i)) {
            if (!text.empty())
                text += ",";
            text += prop.Identifiers[i];
        }
    }
    return text;
}

// Brackets around the list are optional and empty members are skipped: "[A, C]" gives 1 | 4 = 5
// and "" gives 0; any unknown member throws.
int64_t ParseSet(const TPropInfo& prop, const std::string& raw) {
    std::string text = Trim(raw);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    int64_t mask = 0;
    size_t start = 0;
    // Runs while start is at most the size, so the member after the last comma, or the whole text
    // when there is no comma, is read too.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string member = Trim(text.substr(start, comma - start));
        if (!member.empty())
            mask |= int64_t{1} << ParseEnumeration(prop, member);
        start = comma + 1;
    }
    return mask;
}

// A float property stores what the text gives: a date-time as its day count, a number as itself.
TPropValue FloatValue(const TPropInfo& prop, double value) {
    switch (prop.Kind) {
    case TPropKind::DateTime:
        return TDateTime(value);
    case TPropKind::Currency:
        return Currency::FromDouble(value);
    default:
        return value;
    }
}

bool IsFloatKind(TPropKind kind) {
    return kind == TPropKind::Float || kind == TPropKind::DateTime || kind == TPropKind::Currency;
}

bool IsOrdinalKind(TPropKind kind) {
    return kind == TPropKind::Integer || kind == TPropKind::Int64 || kind == TPropKind::Enumeration ||
           kind == TPropKind::Set;
}

} // namespace

// Built on the first call and shared afterwards; Create makes a new TBaseClass, which Clone relies
// on to copy an instance.
const TClassInfo& TBaseClass::ClassType() {
    static const TClassInfo info{ClassName,
                                 [] { return std::shared_ptr<IBaseIntf>(std::make_shared<TBaseClass>()); }};
    return info;
}

// Built once on the first call, so every instance's ToXML and FromXML walk the same table.
const TPropertyTable& TBaseClass::Properties() {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        TPropertyBuilder<TBaseClass> builder(t);
        DefineProperties(builder);
        return t;
    }();
    return table;
}

void TBaseClass::DefineProperties(TPropertyBuilder<TBaseClass>& p) {
    // Read-only in the XML form: a copy never claims to mirror a stored row.
    p.Boolean("IsPersistent", &TBaseClass::GetIsPersistent);
}

std::shared_ptr<IBaseIntf> TBaseClass::CreateEntity(const std::string& Name) const {
    return TFactory::CreateEntity(Name);
}

std::string TBaseClass::GetEntityName() const {
    return TFactory::EntityNameOf(GetClassType().ClassName);
}

// Throws for a class without a Create function. The copy gets only the properties ToXML writes and
// FromXML can set, so read-only ones such as IsPersistent keep the new instance's value; read-only
// lists are the exception and are refilled.
std::shared_ptr<IBaseIntf> TBaseClass::Clone() const {
    const TClassInfo& cls = GetClassType();
    if (!cls.Create)
        throw EAbstractError();
    std::shared_ptr<IBaseIntf> copy = cls.Create();
    copy->FromXML(ToXML(nullptr));
    return copy;
}

// The base versions throw, so a class must override these before anything calls them.
void TBaseClass::Validate() {
    throw EAbstractError();
}

bool TBaseClass::IsKeyValid() const {
    throw EAbstractError();
}

// Entities are passed this as owner, so their XML has no Item wrapper. An interface that is
// neither an entity nor a list, or a null one, leaves both outputs empty, and ToXML drops the
// element.
void TBaseClass::WriteInterfaceProperty(const std::shared_ptr<IInterface>& Value, const std::string& PropName,
                                        std::string& Xml, std::string& TypeName) const {
    (void)PropName;
    Xml.clear();
    TypeName.clear();
    if (const auto entity = std::dynamic_pointer_cast<IBaseIntf>(Value)) {
        TypeName = entity->GetEntityName();
        Xml = entity->ToXML(this);
    } else if (const auto list = std::dynamic_pointer_cast<IBaseList>(Value)) {
        TypeName = TBaseList::ClassName;
        Xml = list->ToXML(false);
    }
}

std::string TBaseClass::ToXML(const IBaseIntf* Owner) const {
    std::string result;
    for (const TPropInfo& prop : GetProperties().Items()) {
        std::string typeName = prop.TypeName;
        std::string text;
        const TPropValue value = prop.Get(*this);
        switch (prop.Kind) {
        case TPropKind::Integer:
        case TPropKind::Int64:
            text = std::to_string(std::get<int64_t>(value));
            break;
        case TPropKind::Float:
            text = xmlform::FormatFloat(std::get<double>(value));
            break;
        case TPropKind::DateTime:
            // Only declared TDate or TDateTime types get the date format; other date-time
            // properties go out as a float day count.
            text = IsDateTypeName(typeName) ? xmlform::FormatDateTime(std::get<TDateTime>(value))
                                            : xmlform::FormatFloat(std::get<TDateTime>(value).Value());
            break;
        case TPropKind::Currency: {
            text = std::get<Currency>(value).ToString();
            // The dot from ToString is replaced with xmlform's decimal separator.
            for (char& c : text)
                if (c == '.')
                    c = xmlform::DecimalSeparator();
            break;
        }
        case TPropKind::Enumeration: {
            const int64_t ordinal = std::get<int64_t>(value);
            // An ordinal outside the identifiers yields no text, so the property is left out.
            if (ordinal >= 0 && static_cast<size_t>(ordinal) < prop.Identifiers.size())
                text = prop.Identifiers[static_cast<size_t>(ordinal)];
            break;
        }
        case TPropKind::String:
            text = TBaseHelper::EscapeXML(std::get<std::string>(value));
            break;
        case TPropKind::WideString:
            text = TBaseHelper::EscapeXML(xmlform::WideToAnsi(std::get<std::wstring>(value)));
            break;
        case TPropKind::Set:
            text = FormatSet(prop, std::get<int64_t>(value));
            break;
        case TPropKind::Interface:
            WriteInterfaceProperty(std::get<std::shared_ptr<IInterface>>(value), prop.Name, text, typeName);
            break;
        }
        // Empty text means no element: empty strings, empty sets and null interfaces are not
        // written, and loading such XML leaves those properties as they were. Zero numbers still
        // come out as "0".
        if (!text.empty())
            result += "<" + prop.Name + " Type=\"" + typeName + "\">" + text + "</" + prop.Name + ">";
    }
    // Only the top-level call wraps the result in an Item element naming the entity; nested calls
    // return bare elements that sit inside their property's element.
    if (!Owner)
        result = "<Item Type=\"" + GetEntityName() + "\">" + result + "</Item>";
    return result;
}

// Walks the children of the root element, which for ToXML(nullptr) output is the Item wrapper;
// text nodes and names with no matching property are skipped.
void TBaseClass::FromXML(const std::string& Xml) {
    pugi::xml_document doc;
    xmlform::Parse(doc, Xml);
    const TPropertyTable& properties = GetProperties();
    for (const pugi::xml_node element : doc.document_element().children()) {
        if (element.type() != pugi::node_element)
            continue;
        const TPropInfo* prop = properties.Find(element.name());
        if (!prop)
            continue;
        const std::string value = xmlform::ElementValue(element);
        const std::string typeName = element.attribute("Type").value();
        // Read-only properties are skipped unless their Type is the list class, so an owned
        // read-only list can still be refilled.
        if (!prop->HasSetter() && !SameText(typeName, TBaseList::ClassName))
            continue;
        // A date Type decides the parsing whatever the property's kind. The value goes only into a
        // float, date-time or currency property that has a setter, and the kind switch is skipped.
        if (IsDateTypeName(typeName)) {
            if (IsFloatKind(prop->Kind) && prop->HasSetter())
                prop->Set(*this, FloatValue(*prop, xmlform::ParseDateTime(value).Value()));
            continue;
        }
        switch (prop->Kind) {
        case TPropKind::Integer:
        case TPropKind::Int64:
            // A conversion error throws out of the loop, leaving properties already read set and
            // the rest untouched.
            prop->Set(*this, ParseInt64(value));
            break;
        case TPropKind::Float:
        case TPropKind::DateTime:
            prop->Set(*this, FloatValue(*prop, xmlform::ParseFloat(value)));
            break;
        case TPropKind::Currency:
            prop->Set(*this, Currency::Parse(Trim(value)));
            break;
        case TPropKind::Enumeration:
            prop->Set(*this, ParseEnumeration(*prop, value));
            break;
        case TPropKind::String:
            prop->Set(*this, value);
            break;
        case TPropKind::WideString:
            prop->Set(*this, xmlform::AnsiToWide(value));
            break;
        case TPropKind::Set:
            prop->Set(*this, ParseSet(*prop, value));
            break;
        case TPropKind::Interface:
            ReadInterfaceProperty(typeName, value, prop->Name);
            break;
        }
    }
}

void TBaseClass::ReadInterfaceProperty(const std::string& TypeName, const std::string& Xml,
                                       const std::string& PropName) {
    // Looked up again by name; a name with no property does nothing.
    const TPropInfo* prop = GetProperties().Find(PropName);
    if (!prop)
        return;
    if (TypeName != TBaseList::ClassName) {
        std::shared_ptr<IBaseIntf> entity = CreateEntity(TypeName);
        entity->FromXML(Xml);
        // For a read-only entity property, the entity just loaded is discarded.
        if (prop->HasSetter())
            prop->Set(*this, std::shared_ptr<IInterface>(entity)); // dropped when it lacks the interface
        return;
    }
    std::shared_ptr<IBaseList> list = TFactory::NewList();
    list->FromXML(Xml);
    // A settable property takes the new list itself; a read-only one keeps its own list object and
    // receives the loaded items.
    if (prop->HasSetter()) {
        prop->Set(*this, std::shared_ptr<IInterface>(list));
        return;
    }
    // An owned list published read-only: it takes the loaded items in place of its own.
    const auto owned =
        std::dynamic_pointer_cast<IBaseList>(std::get<std::shared_ptr<IInterface>>(prop->Get(*this)));
    // If the getter returns null or something that is not a list, the loaded items are discarded.
    if (owned) {
        owned->Clear();
        owned->AddAll(list);
    }
}

void TBaseClass::ClearLists() {
    // Only interface properties holding a list are emptied; entity properties and all other kinds
    // are left as they are.
    for (const TPropInfo& prop : GetProperties().Items()) {
        if (prop.Kind != TPropKind::Interface)
            continue;
        const auto list =
            std::dynamic_pointer_cast<IBaseList>(std::get<std::shared_ptr<IInterface>>(prop.Get(*this)));
        if (list)
            list->Clear();
    }
}

void TBaseClass::SetProperties(const std::vector<std::string>& Names, const std::vector<TVarRec>& Values) {
    const TPropertyTable& properties = GetProperties();
    // Names and Values pair by index. The first pair with no settable property, no value or no
    // matching conversion throws, and the earlier pairs stay applied.
    for (size_t i = 0; i < Names.size(); ++i) {
        const auto fail = [&] {
            return Exception("Não foi possível configurar a propriedade \"" + Names[i] + "\"");
        };
        const TPropInfo* prop = properties.Find(Names[i]);
        if (!prop || !prop->HasSetter() || i >= Values.size())
            throw fail();
        const TPropKind kind = prop->Kind;
        const TVarRec::Storage& v = Values[i].Value;
        bool stored = false;
        // The first alternative that suits the property's kind wins. A char goes in as its
        // unsigned code, so a byte 0xE9 becomes 233 rather than -23. A Currency into a currency
        // property is kept exact; into a float or date-time it passes through double.
        if (const auto* n = std::get_if<int64_t>(&v); n && IsOrdinalKind(kind))
            stored = prop->Set(*this, *n);
        else if (const auto* b = std::get_if<bool>(&v); b && IsOrdinalKind(kind))
            stored = prop->Set(*this, int64_t{*b});
        else if (const auto* c = std::get_if<char>(&v); c && IsOrdinalKind(kind))
            stored = prop->Set(*this, int64_t{static_cast<unsigned char>(*c)});
        else if (const auto* d = std::get_if<double>(&v); d && IsFloatKind(kind))
            stored = prop->Set(*this, FloatValue(*prop, *d));
        else if (const auto* m = std::get_if<Currency>(&v); m && IsFloatKind(kind))
            stored = prop->Set(*this, kind == TPropKind::Currency ? TPropValue(*m)
                                                                  : FloatValue(*prop, m->ToDouble()));
        else if (const auto* s = std::get_if<std::string>(&v); s && kind == TPropKind::String)
            stored = prop->Set(*this, *s);
        else if (s && kind == TPropKind::WideString)
            stored = prop->Set(*this, xmlform::AnsiToWide(*s));
        else if (const auto* w = std::get_if<std::wstring>(&v); w && kind == TPropKind::WideString)
            stored = prop->Set(*this, *w);
        else if (w && kind == TPropKind::String)
            stored = prop->Set(*this, xmlform::WideToAnsi(*w));
        else if (const auto* intf = std::get_if<std::shared_ptr<IInterface>>(&v);
                 intf && kind == TPropKind::Interface)
            stored = prop->Set(*this, *intf);
        else if (const auto* var = std::get_if<Variant>(&v)) {
            // A Variant converts to what the kind needs; an interface property has no branch here,
            // so a Variant for it fails.
            if (IsOrdinalKind(kind))
                stored = prop->Set(*this, var->AsInt64());
            else if (kind == TPropKind::Currency)
                stored = prop->Set(*this, var->AsCurrency());
            else if (kind == TPropKind::DateTime)
                stored = prop->Set(*this, var->AsDateTime());
            else if (kind == TPropKind::Float)
                stored = prop->Set(*this, var->AsDouble());
            else if (kind == TPropKind::String)
                stored = prop->Set(*this, var->AsString());
            else if (kind == TPropKind::WideString)
                stored = prop->Set(*this, xmlform::AnsiToWide(var->AsString()));
        }
        // Set can also refuse a value, and that throws the same error.
        if (!stored)
            throw fail();
    }
}

// Linear and case-insensitive; if two names differ only in case, the first in table order is
// returned.
const TPropInfo* TPropertyTable::Find(const std::string& name) const {
    for (const TPropInfo& prop : FItems)
        if (SameText(prop.Name, name))
            return &prop;
    return nullptr;
}

} // namespace trondel
