/*
 * Keeps one palette for the whole process, created on first use: a map from page name to the
 * component classes registered there. Add fills it, and Pages, ClassesOn and Find read it. A class
 * name is held without its namespace prefix and stands on at most one page.
 */
#include "platform/Palette.h"

namespace lumora {

TPalette& TPalette::Instance() {
    static TPalette palette;
    return palette;
}

void TPalette::Add(const AnsiString& page, TComponentClass cls) {
    // Pos is one-based and 0 means not found. For "lumora::TFoo" it gives 7, and the substring
    // from 9 keeps "TFoo". Only the first "::" is cut.
    const int ns = cls.ClassName.Pos("::");
    if (ns > 0) cls.ClassName = cls.ClassName.SubString(ns + 2, cls.ClassName.Length());
    for (auto& [p, classes] : pages_) std::erase_if(classes, [&](const TComponentClass& c) { return c.ClassName == cls.ClassName; });
    pages_[page.str()].push_back(std::move(cls));
}

std::vector<AnsiString> TPalette::Pages() const {
    std::vector<AnsiString> out;
    for (const auto& [p, classes] : pages_)
        if (!classes.empty()) out.emplace_back(p);
    return out;
}

std::vector<AnsiString> TPalette::ClassesOn(const AnsiString& page) const {
    std::vector<AnsiString> out;
    auto it = pages_.find(page.str());
    if (it != pages_.end())
        for (const auto& c : it->second) out.push_back(c.ClassName);
    return out;
}

const TComponentClass* TPalette::Find(const AnsiString& className) const {
    for (const auto& [p, classes] : pages_)
        for (const auto& c : classes)
            if (c.ClassName == className) return &c;
    return nullptr;
}

}  // namespace lumora
