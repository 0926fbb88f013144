#pragma once

namespace magento {

// Registers every Magento SOAP binding with the SOAP runtime. Called once at program
// start, before any thread of the program's own starts; repeated calls do nothing.
void RegisterMagentoBindings();

}  // namespace magento
