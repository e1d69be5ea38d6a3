/*
 * Ties each object to its life token, cleared on destruction.
 */
#include "Engine/Core/Object.h"

namespace Engine {

Object::Object() : life_(std::make_shared<LifeToken>(LifeToken{this})) {}

Object::~Object() { life_->target = nullptr; }

} // namespace Engine
