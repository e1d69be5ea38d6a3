#pragma once

#include <stdexcept>

namespace Vrm {

// A file that cannot be imported. The message says what is wrong with it, in words a person
// can act on ("file is truncated: ...", "unsupported compression: ...").
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Vrm
