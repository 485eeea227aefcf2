#pragma once

// A password held in memory only as long as it is needed, and wiped when
// it goes. It has no way to be printed: code that wants its bytes asks for
// them by name.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvane::server {

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text) : text_(text) {}
    ~Secret() { Wipe(); }
    Secret(const Secret& other) : text_(other.text_) {}
    Secret& operator=(const Secret& other);
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;

    std::string_view Reveal() const { return text_; }
    bool Empty() const { return text_.empty(); }
    void Wipe();

private:
    std::string text_;
};

// Overwrites a buffer so that the compiler cannot drop the writes.
void WipeBytes(void* data, std::size_t size);

}  // namespace zelvane::server
