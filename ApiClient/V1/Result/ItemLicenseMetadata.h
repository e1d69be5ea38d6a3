#pragma once

namespace Tessaly::Varnelo::ApiClient::V1 {

// The licence of an item; a holder tells the kinds apart by their dynamic type
// (VrmLicenseMetadata or PexLicenseMetadata).
class ItemLicenseMetadata {
public:
    virtual ~ItemLicenseMetadata() = default;

protected:
    ItemLicenseMetadata() = default;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
