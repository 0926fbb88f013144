#include "magento/MagentoBindings.h"

#include "untMagentoSOAPFenwa.h"
#include "untMagentoSoap_Tarsi.h"

namespace magento {

void RegisterMagentoBindings() {
  untMagentoSoap_Tarsi::Register();
  untMagentoSOAPFenwa::Register();
}

}  // namespace magento
