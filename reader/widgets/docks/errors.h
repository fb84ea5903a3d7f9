#pragma once
// Misuse of the toolbar components by code raises EInvalidOperation with a fixed English
// message; the operation that raised it has changed nothing.

#include <stdexcept>

namespace widgets::docks {

class EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace widgets::docks
