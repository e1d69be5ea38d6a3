#pragma once

namespace Vrm {
class IBlendShapeProxy;
}

namespace DorozarIvazAvatar {

class LipBlendShapeInitializer {
public:
    // Sets A, I, U, E, O to 0, in this order. Nothing when the proxy is absent.
    static void InitializeLipBlendShape(Vrm::IBlendShapeProxy* vbsp);
};

} // namespace DorozarIvazAvatar
