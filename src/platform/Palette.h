#pragma once
// The component palette: every unit's Register puts its component classes on a named page
// ("Pelvane", "Vantrel", "Quorvel"). A host lists the pages and creates components by class name.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/AnsiString.h"

namespace lumora {

class TComponent;

struct TComponentClass {
    AnsiString ClassName;
    std::function<TComponent*(TComponent* owner)> Create;
};

class TPalette {
public:
    static TPalette& Instance();
    // Re-registering a class replaces it; a namespace prefix of the class name is dropped.
    void Add(const AnsiString& page, TComponentClass cls);
    std::vector<AnsiString> Pages() const;
    std::vector<AnsiString> ClassesOn(const AnsiString& page) const;
    const TComponentClass* Find(const AnsiString& className) const;

private:
    std::map<std::string, std::vector<TComponentClass>> pages_;
};

template <class... T>
void RegisterComponents(const AnsiString& page) {
    (TPalette::Instance().Add(page, TComponentClass{T::staticMetaObject.className(),
                                                     [](TComponent* owner) -> TComponent* { return new T(owner); }}),
     ...);
}

// Calls every unit's Register; a host calls it once to fill the palette. Defined by the
// umbrella library, which knows all the units.
void RegisterAll();

}  // namespace lumora
