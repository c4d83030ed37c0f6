/*
 * Three macros each expand into an overriding getter, an overriding setter and a value-initialized
 * private field named F followed by the property name. For example, NF_VALOR(int, FilialId) yields
 * GetFilialId, SetFilialId(int) and a field FFilialId starting at 0. Since each expansion ends in
 * private:, anything written after a macro in a class body is private until another access label
 * appears.
 */
#pragma once

// Stored properties of the document classes: a field, its getter and its setter in one line, so
// the long property lists stay readable. Values are taken as they come; plain value types by value,
// texts and references by const reference.
#define NF_VALOR(Tipo, Nome)                                                                                 \
public:                                                                                                      \
    Tipo Get##Nome() const override {                                                                        \
        return F##Nome;                                                                                      \
    }                                                                                                        \
    void Set##Nome(Tipo Value) override {                                                                    \
        F##Nome = Value;                                                                                     \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Tipo F##Nome{};

// The getter returns a copy. For a shared pointer that copy shares ownership with the field. Both
// functions are marked override, so the interface must declare matching virtual members or the
// class will not compile.
#define NF_REF(Tipo, Nome)                                                                                   \
public:                                                                                                      \
    Tipo Get##Nome() const override {                                                                        \
        return F##Nome;                                                                                      \
    }                                                                                                        \
    void Set##Nome(const Tipo& Value) override {                                                             \
        F##Nome = Value;                                                                                     \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Tipo F##Nome{};

// A text property is a std::string that starts empty.
#define NF_TEXTO(Nome) NF_REF(std::string, Nome)
