#pragma once
// A SKU "code-colour-size" split at its first two hyphens: the code before the first, the
// colour between the first and the second, the size the rest. A missing hyphen leaves the
// parts before it empty and gives the size what is left ("A-B": code A, size B).
#include <string>

namespace plataformas {

void SeparaSKU(const std::string& sku, std::string& codigo, std::string& cor, std::string& tam);

}  // namespace plataformas
