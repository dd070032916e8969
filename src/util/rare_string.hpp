#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace velorin {

// Text that most values leave empty, held behind one pointer: 8 bytes where a
// std::string takes 32, for a field of every stored line that few lines use.
class RareString {
public:
    RareString() = default;
    RareString(std::string text) : text_(text.empty() ? nullptr : std::make_unique<std::string>(std::move(text))) {}
    RareString(const RareString& other) : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
    RareString(RareString&&) noexcept = default;
    RareString& operator=(const RareString& other) {
        if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
        return *this;
    }
    RareString& operator=(RareString&&) noexcept = default;

    [[nodiscard]] bool empty() const { return !text_; }
    [[nodiscard]] std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }

    friend bool operator==(const RareString& a, const RareString& b) { return a.view() == b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const RareString& s) { return out << s.view(); }

private:
    std::unique_ptr<std::string> text_;
};

}  // namespace velorin
