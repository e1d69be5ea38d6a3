#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

// Runs the library's request routines: they are stepped once per frame on this persistent
// object, so requests outlive the scene and the object of whoever asked for them.
class ApiRunner : public Engine::Component {
public:
    using Component::Component;

    void Run(Engine::Routine routine) { StartRoutine(std::move(routine)); }
};

} // namespace Tessaly::Varnelo::ApiClient::V1
