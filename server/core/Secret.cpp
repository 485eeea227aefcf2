/*
 * Holds a password in a std::string whose whole buffer is overwritten with explicit_bzero before
 * it is cleared. Each assignment wipes the old value first, each move wipes its source, and the
 * destructor wipes what remains.
 */
#include "server/core/Secret.h"

#include <string.h>

namespace zelvane::server {

void WipeBytes(void* data, std::size_t size) {
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void Secret::Wipe() {
    // The whole capacity: a shorter value may have replaced a longer one.
    WipeBytes(text_.data(), text_.capacity());
    text_.clear();
}

Secret& Secret::operator=(const Secret& other) {
    if (this != &other) {
        Wipe();
        text_ = other.text_;
    }
    return *this;
}

Secret::Secret(Secret&& other) noexcept : text_(other.text_) {
    other.Wipe();
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        Wipe();
        text_ = other.text_;
        other.Wipe();
    }
    return *this;
}

}  // namespace zelvane::server
