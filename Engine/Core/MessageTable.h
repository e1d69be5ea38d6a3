#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Engine {

class Component;

// The host-message methods one component class declares: name to member function taking the
// text argument, or taking nothing (the text is then ignored).
class MessageTable {
public:
    using Handler = std::function<void(Component&, const std::string&)>;

    struct Entry {
        std::string name;
        Handler handler;
    };

    MessageTable() = default;
    MessageTable(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) handlers_.emplace(e.name, e.handler);
    }

    const Handler* Find(std::string_view name) const {
        auto it = handlers_.find(std::string(name));
        return it == handlers_.end() ? nullptr : &it->second;
    }

    template <class T> static Entry Method(std::string name, void (T::*fn)(const std::string&)) {
        return {std::move(name), [fn](Component& c, const std::string& text) { (static_cast<T&>(c).*fn)(text); }};
    }
    template <class T> static Entry Method(std::string name, void (T::*fn)()) {
        return {std::move(name), [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); }};
    }

private:
    std::unordered_map<std::string, Handler> handlers_;
};

} // namespace Engine
