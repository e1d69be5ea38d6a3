#pragma once

#include <stdexcept>

namespace Engine {

// A controller or clip file that cannot be used; the text names the file and what is wrong.
class AnimationAssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Engine
