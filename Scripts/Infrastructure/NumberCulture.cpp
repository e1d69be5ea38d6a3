/*
 * Fetches the culture from the runtime's services; a new one takes the locale's separators, or the
 * invariant ones if that lookup fails.
 */
#include "Scripts/Infrastructure/NumberCulture.h"

#include "Engine/Core/Runtime.h"

NumberCulture& NumberCulture::Of(Engine::Runtime& runtime) { return runtime.Service<NumberCulture>(); }

NumberCulture::NumberCulture() : format_(NumberFormat::FromLocale("").value_or(NumberFormat::Invariant())) {}
