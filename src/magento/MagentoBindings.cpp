/*
 * Registers the four SOAP binding units with the runtime, each through its own Register function,
 * in a fixed order.
 */
#include "magento/MagentoBindings.h"

#include "untMagentoSOAPDravi.h"
#include "untMagentoSOAPFenwa.h"
#include "untMagentoSoap.h"
#include "untMagentoSoap_Tarsi.h"

namespace magento {

void RegisterMagentoBindings() {
  untMagentoSoap_Tarsi::Register();
  untMagentoSOAPFenwa::Register();
  untMagentoSoap::Register();
  untMagentoSOAPDravi::Register();
}

}  // namespace magento
